#pragma once
// The line colour and style dialog: the colour, kind and thickness of one
// graph line. Broken kinds (1..4) are always one pixel wide; the width list
// is then held at width 1 and disabled. On OK the caller's record (when one
// was given) takes the three values; on Cancel it keeps its own.
#include <cstdint>

#include "platform/fw/dialog.h"
#include "uikit/small_controls.h"

struct TRACE_LINE_STYLE {
  std::int32_t colour = 0;     // 0x00BBGGRR
  std::int32_t kind = 0;       // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  std::int32_t thickness = 1;  // 1..6
};

class CTraceLineColorDlg : public fw::CDialog {
 public:
  explicit CTraceLineColorDlg(fw::CWnd* parent = nullptr, TRACE_LINE_STYLE* style = nullptr);

  // The working values (the record's when one was given).
  fw::COLORREF m_Color = 0;
  std::int32_t m_nKind = 0;
  std::int32_t m_nThickness = 1;
  TRACE_LINE_STYLE* m_pStyle = nullptr;

  CColorButton m_btnColor;
  CComboBoxEn m_cmbKind;
  CComboBoxEn m_cmbWidth;

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnMeasureItem(int id, fw::LPMEASUREITEMSTRUCT mis) override;

 private:
  void OnColor();
  void OnKindChanged();
  void OnWidthChanged();
  // Width list and its label enabled (solid) or held at width 1 and disabled (broken).
  void EnableWidth(bool solid);
  int ItemHeight();
};
