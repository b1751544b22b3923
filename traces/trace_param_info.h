#pragma once
// The parameter settings stored with a trace window's current trace, read
// only: parameters 1-50 in the left list, 51-99 in the right one. Each
// window's twin gives its template and its trace state, whose shown entries
// the lists take. User-interface thread only.
#include "platform/fw/ctrl_listview.h"
#include "traces/trace_file.h"
#include "uikit/dialog_bases.h"

struct STrace_Data;

class CTraceParamInfo : public CUieScalableDlg {
 public:
  CTraceParamInfo(fw::UINT template_id, STrace_Data& trace, fw::CWnd* parent);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnSizeItems() override { ArrangeControls(); }
  // The close button centred at the bottom, the two groups with their lists side by side.
  void ArrangeControls();
  // Whether an entry is listed: its show flag, or with the Scp option any entry with a number.
  static bool Listed(const TRACE_PARAM_ENTRY& entry, bool scp);
  // Empties what the page of `trace` shows (never the header a save writes).
  static void ClearEntries(STrace_Data& trace);

  fw::CListCtrl m_lstLeft, m_lstRight;

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;

 private:
  STrace_Data& trace_;
};
