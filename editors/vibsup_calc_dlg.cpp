/*
 * Runs a dialog of four stages with three linked edits each: a frequency, an inertia ratio and the
 * resonance that follows from the two. The accepted texts in m_text are the working state;
 * calculations read them, not the windows. An edit that loses the focus goes through Check, which
 * either stores the new text and updates its partner or hands over to Refuse. OnOK forces a last
 * check before it copies frequencies and ratios out for GetResult.
 */
#include "editors/vibsup_calc_dlg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editors/calculator_math.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/ddx.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

using namespace mqd9;

namespace {

// The columns of a stage: edit index 3i + column.
constexpr int kFa = 0, kRatio = 1, kFr = 2;
// A parameter number counted from 1, while Items counts from 0: stage 1 reads its frequency from
// Items[79] (number 80) and its ratio from Items[80] (number 81).
constexpr int kFirstFaParam = 78;

std::string Fixed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

CUieArfBaseDlg::CUieArfBaseDlg(fw::CWnd* parent, SPrdNewPara_Data* set, int column)
    : fw::CDialog(IDD_VIBSUP_CALC, parent), m_pSet(set), m_nColumn(column) {
  MapControlRange(fw::EN_KILLFOCUS, IDC_VIBSUP_FIRST, IDC_VIBSUP_LAST,
                  [this](fw::UINT id) { Check(static_cast<int>(id) - IDC_VIBSUP_FIRST); });
}

void CUieArfBaseDlg::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  for (int k = 0; k < kEdits; ++k) fw::DDX_Control(dx, IDC_VIBSUP_FIRST + k, m_edit[k]);
}

bool CUieArfBaseDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  for (int i = 0; i < kStages; ++i) {
    m_edit[3 * i + kFa].SetMaxDecimals(1);
    m_edit[3 * i + kRatio].SetMaxDecimals(0);
    m_edit[3 * i + kFr].SetMaxDecimals(3);
    double fa = kArfFaMax;
    int ratio = 0;
    if (m_pSet) {
      fa = m_pSet->Items[kFirstFaParam + 2 * i - 1].Value;
      ratio = static_cast<int>(m_pSet->Items[kFirstFaParam + 2 * i].Value);
    }
    Put(3 * i + kFa, Fixed("%.1f", fa));
    Put(3 * i + kRatio, std::to_string(ratio));
    Put(3 * i + kFr, Fixed("%.3f", ArfResonance(fa, ratio)));
  }
  m_nMessages = -1;
  return true;
}

// Keeps the stored text and the shown one in step; Refuse restores from the stored text.
void CUieArfBaseDlg::Put(int index, const std::string& text) {
  m_text[index] = text;
  SetDlgItemText(IDC_VIBSUP_FIRST + index, text);
}

double CUieArfBaseDlg::Value(int index) const { return std::atof(m_text[index].c_str()); }

void CUieArfBaseDlg::Refuse(int index) {
  if (m_nMessages != 0) {
    if (m_nMessages > 0) --m_nMessages;
    srvUieWarnBoxId(IDS_VIBSUP_OUT_OF_RANGE);
  }
  // The focus first: the edit it leaves checks itself and sets the flag.
  GetDlgItem(IDC_VIBSUP_FIRST + index)->SetFocus();
  m_bValid = false;
  SetDlgItemText(IDC_VIBSUP_FIRST + index, m_text[index]);
}

void CUieArfBaseDlg::Check(int index) {
  m_bValid = true;
  // Index 7, for example, is stage 2 with its edits at 6, 7 and 8, and 7 % 3 = 1 selects the ratio
  // case.
  const int stage = index / 3, fa_at = 3 * stage + kFa, ratio_at = 3 * stage + kRatio, fr_at = 3 * stage + kFr;
  const std::string text = GetDlgItemText(IDC_VIBSUP_FIRST + index);
  switch (index % 3) {
    case kFa: {
      const double fa = std::atof(text.c_str());
      // The negated form also refuses a NaN, for which both comparisons are false.
      if (!(fa >= kArfFaMin && fa <= kArfFaMax)) return Refuse(index);
      Put(fa_at, Fixed("%.1f", fa));
      Put(fr_at, Fixed("%.3f", ArfResonance(fa, Value(ratio_at))));
      break;
    }
    case kRatio: {
      const int ratio = std::atoi(text.c_str());
      if (ratio < kArfRatioMin || ratio > kArfRatioMax) return Refuse(index);
      Put(ratio_at, std::to_string(ratio));
      Put(fr_at, Fixed("%.3f", ArfResonance(Value(fa_at), ratio)));
      break;
    }
    default: {
      const double fr = std::atof(text.c_str());
      if (!(fr >= kArfFrMin && fr <= kArfFrMax)) return Refuse(index);
      double ratio = 0;
      // An in-range resonance is still refused when ArfRatio finds no ratio for the stage's
      // accepted frequency.
      if (!ArfRatio(Value(fa_at), fr, &ratio)) return Refuse(index);
      Put(ratio_at, Fixed("%.0f", ratio));
      Put(fr_at, Fixed("%.3f", fr));
      break;
    }
  }
}

void CUieArfBaseDlg::OnOK() {
  // Taking the focus makes the edit that had it check itself; a check that
  // failed just before (as the button took the focus) keeps the dialog too.
  const bool failed_before = !m_bValid;
  GetDlgItem(fw::IDOK)->SetFocus();
  if (failed_before || !m_bValid) return;
  // Leaves one range warning for any check that still runs while the dialog closes; Refuse then
  // counts down to 0 and stays silent.
  m_nMessages = 1;
  for (int i = 0; i < kStages; ++i) {
    m_dResult[i] = Value(3 * i + kFa);
    m_dResult[kStages + i] = Value(3 * i + kRatio);
  }
  EndDialog(fw::IDOK);
}

// Gives zeros until OnOK has accepted the edits.
void CUieArfBaseDlg::GetResult(double out[2 * kStages]) const {
  for (int k = 0; k < 2 * kStages; ++k) out[k] = m_dResult[k];
}
