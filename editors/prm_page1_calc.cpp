// Page 1's calculators: the electronic gear into PA1_06, PA1_07 and PA2_01,
// the vibration suppression into PA1_78 to PA1_85, and the gear button's
// enabling by the limit of PA1_07.
#include <algorithm>

#include "editors/prm_pages.h"
#include "editors/vibsup_calc_dlg.h"
#include "link/parameters/parameter_edit.h"
#include "uikit/uie_settings.h"

namespace {

constexpr int kNumerator = 6, kDenominator = 7;  // PA1_06, PA1_07
constexpr int kStepCode = 100;                   // PA2_01, the decimal position of the command unit
constexpr int kFirstVibSup = 78;                 // PA1_78: stage 0's frequency, then its ratio

// A calculator's writes run with the page deaf to its own controls and the
// grid's redraw off; both come back whatever happens.
class CalculatorWrites {
 public:
  explicit CalculatorWrites(CPrmChartEditPageBase& page) : page_(page) {
    page_.ready = 0;
    page_.m_grid.SetRedraw(false);
  }
  ~CalculatorWrites() {
    page_.m_grid.SetRedraw(true);
    page_.ready = 1;
  }
  CalculatorWrites(const CalculatorWrites&) = delete;
  CalculatorWrites& operator=(const CalculatorWrites&) = delete;

 private:
  CPrmChartEditPageBase& page_;
};

}  // namespace

CPrmChartEditPage1::~CPrmChartEditPage1() = default;

bool CPrmChartEditPage1::OnInitDialog() {
  CPrmChartEditPageBase::OnInitDialog();
  // Made once, so that a recreated window keeps what the user described.
  if (m_calculators.empty())
    for (int i = 0; i < std::max(m_nSetCount, SetCount()); ++i)
      m_calculators.push_back(std::make_unique<CUieAbBaseDlg>(this));
  return true;
}

void CPrmChartEditPage1::RefreshGrid() {
  if (fw::CWnd* gear = GetDlgItem(mqd9::IDC_PRM_GEAR)) {
    const SPrdParaItem_Data* denominator = Record(kDenominator, currentSet);
    gear->EnableWindow(denominator && denominator->Max != 0);
  }
  CPrmChartEditPageBase::RefreshGrid();
}

bool CPrmChartEditPage1::WriteCalculatorValue(int number, double value) {
  const int row = FindRow(number);
  if (!row) return false;
  currentRow = editRow = row;
  editSet = currentSet;
  editValue = value;
  ShowEditValue(true);
  return CommitPendingEdit();
}

void CPrmChartEditPage1::ElectronicGear() {
  CPrmNewDataSet* set = DataSet(currentSet);
  if (!set || currentSet < 0) return;
  // A column whose set came after the page was made gets its calculator now.
  while (static_cast<int>(m_calculators.size()) <= currentSet) m_calculators.push_back(std::make_unique<CUieAbBaseDlg>(this));
  if (m_calculators[static_cast<std::size_t>(currentSet)]->DoModal() != fw::IDOK) return;
  SUieAbResult_Data result;
  m_calculators[static_cast<std::size_t>(currentSet)]->GetResult(&result);
  IPrmPageDocument* doc = GetDoc();
  if (!doc) return;
  const CalculatorWrites writes(*this);
  const int row = currentRow;
  if (!CommitPendingEdit() || !WriteCalculatorValue(kNumerator, result.numerator) ||
      !WriteCalculatorValue(kDenominator, result.denominator))
    return;
  // The step code is an edit like the two terms: through the document, so
  // that a send of the changes carries it and closing asks about it.
  if (const int rc = doc->ChangeValue(kStepCode, result.step, currentSet, kPrmHintBaseGroupPage); rc != 0) {
    srvUieErrorBox(rc);
    return;
  }
  set->GetParam(kStepCode).Flag = 1;
  srvPrd_NewPara_Syousuh_Chg(set, 1, 1, nullptr, 0);
  currentRow = editRow = row;
  RefreshGrid();
  m_grid.SetTopRow(FindRow(kNumerator));
}

void CPrmChartEditPage1::VibrationSuppression() {
  CPrmNewDataSet* set = DataSet(currentSet);
  if (!set) return;
  double result[2 * CUieArfBaseDlg::kStages];
  {
    CUieArfBaseDlg dlg(this, set, currentSet);
    if (dlg.DoModal() != fw::IDOK) return;
    dlg.GetResult(result);
  }
  const CalculatorWrites writes(*this);
  const int row = currentRow;
  if (!CommitPendingEdit()) return;
  for (int i = 0; i < CUieArfBaseDlg::kStages; ++i)
    if (!WriteCalculatorValue(kFirstVibSup + 2 * i, result[i]) ||
        !WriteCalculatorValue(kFirstVibSup + 2 * i + 1, result[CUieArfBaseDlg::kStages + i]))
      return;
  currentRow = editRow = row;
  RefreshGrid();
  m_grid.SetTopRow(FindRow(kFirstVibSup));
}
