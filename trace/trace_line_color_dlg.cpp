// The line colour and style dialog: opening, the colour choice, the kind and
// width lists' rule that broken kinds are thin, and OK.
#include "trace/trace_line_color_dlg.h"

#include <algorithm>

#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "resources/mqd9/ids.h"

using namespace fw;
using namespace mqd9;

namespace {
constexpr int kKinds = 5, kWidths = 6;
bool Broken(int kind) { return kind >= 1 && kind <= 4; }
}  // namespace

CTraceLineColorDlg::CTraceLineColorDlg(CWnd* parent, TRACE_LINE_STYLE* style)
    : CDialog(IDD_TRACE_LINE_STYLE, parent), m_pStyle(style) {
  if (style) {
    m_Color = static_cast<COLORREF>(style->colour);
    m_nKind = style->kind;
    m_nThickness = style->thickness;
  }
  MapControl(BN_CLICKED, IDC_LINE_STYLE_COLOR, [this] { OnColor(); });
  MapControl(CBN_SELCHANGE, IDC_LINE_STYLE_KIND, [this] { OnKindChanged(); });
  MapControl(CBN_SELCHANGE, IDC_LINE_STYLE_WIDTH, [this] { OnWidthChanged(); });
}

void CTraceLineColorDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_LINE_STYLE_COLOR, m_btnColor);
  DDX_Control(dx, IDC_LINE_STYLE_KIND, m_cmbKind);
  DDX_Control(dx, IDC_LINE_STYLE_WIDTH, m_cmbWidth);
}

// The dialog font's character height and 2 pixels.
int CTraceLineColorDlg::ItemHeight() {
  LOGFONT lf;
  if (CFont* font = GetFont(); font && font->GetLogFont(&lf)) return 2 - lf.lfHeight;
  return 14;
}

// The lists are measured when they are made, before they are bound.
void CTraceLineColorDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) {
  if (mis && (id == IDC_LINE_STYLE_KIND || id == IDC_LINE_STYLE_WIDTH)) {
    mis->itemHeight = static_cast<UINT>(std::max(1, ItemHeight()));
    return;
  }
  CDialog::OnMeasureItem(id, mis);
}

bool CTraceLineColorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btnColor.m_Color = m_Color;
  m_btnColor.Invalidate();
  // The lists' items: five empty ones for the kinds, six of one blank for the widths.
  for (int i = 0; i < kKinds; ++i) m_cmbKind.AddString("");
  for (int i = 0; i < kWidths; ++i) m_cmbWidth.AddString(" ");
  m_cmbKind.m_nItemHeight = m_cmbWidth.m_nItemHeight = ItemHeight();
  m_cmbKind.SetMode(2);
  m_cmbWidth.SetMode(1);
  m_cmbWidth.SetLineStyle(PS_SOLID);
  m_cmbKind.SetCurSel(Broken(m_nKind) ? m_nKind : 0);
  if (m_nKind <= 0) {
    m_nThickness = std::clamp(m_nThickness, 1, kWidths);
    m_cmbWidth.SetCurSel(m_nThickness - 1);
    EnableWidth(true);
  } else {
    // A broken kind, or one past the table (drawn solid, but thin all the same).
    m_nThickness = 1;
    m_cmbWidth.SetCurSel(0);
    EnableWidth(false);
  }
  return true;
}

void CTraceLineColorDlg::EnableWidth(bool solid) {
  if (CWnd* label = GetDlgItem(IDC_LINE_STYLE_WIDTH_LABEL)) label->EnableWindow(solid);
  m_cmbWidth.EnableWindow(solid);
}

void CTraceLineColorDlg::OnColor() {
  CColorDialog dlg(m_Color, 0, this);
  if (dlg.DoModal() != IDOK) return;
  m_Color = dlg.GetColor();
  m_btnColor.m_Color = m_Color;
  m_btnColor.Invalidate();
}

void CTraceLineColorDlg::OnKindChanged() {
  m_nKind = m_cmbKind.GetCurSel();
  if (Broken(m_nKind)) {
    m_cmbWidth.SetCurSel(0);
    EnableWidth(false);
  } else if (m_nKind == 0) {
    EnableWidth(true);
  }
}

void CTraceLineColorDlg::OnWidthChanged() {
  if (m_cmbWidth.GetCurSel() > 0 && Broken(m_cmbKind.GetCurSel())) m_cmbWidth.SetCurSel(0);
}

void CTraceLineColorDlg::OnOK() {
  m_nKind = m_cmbKind.GetCurSel();
  m_nThickness = m_cmbWidth.GetCurSel() + 1;
  if (m_pStyle) {
    m_pStyle->colour = static_cast<std::int32_t>(m_Color);
    m_pStyle->kind = m_nKind;
    m_pStyle->thickness = m_nThickness;
  }
  CDialog::OnOK();
}
