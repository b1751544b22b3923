#pragma once
// The object monitor's window: the entries of its document as a tree of
// groups in the object grid (a group row's first cell folds and unfolds its
// objects, and the state is stored at once), the selected writable object's
// value edited in the one-row edit grid under it, and the two transfers
// behind the progress dialog: every object's value read (when the window
// opens and on request; a failed or cancelled first read closes the window)
// and the selected object written.
//
// The link: each transfer opens the trace users' link, checks that the
// amplifier is of the series and of interface kind 2 (-22, -74 else), holds
// bit 0x2000 of gwCommActivity while it runs and closes the link after.
// Object reads take their type from the answer; a Visible String ends at the
// answer's end or its first zero byte, whichever comes first.
//
// Threads: the window lives on the user-interface thread. The transfers' work
// (OpenLink to WriteEntry) runs on the progress dialog's worker while the
// user-interface thread waits in its modal loop; it touches the entries and
// the link only, and the grids are filled after it has ended.
#include <cstdint>
#include <string>

#include "monitor/omn_doc.h"
#include "platform/fw/view.h"
#include "uikit/editable_grid.h"

class CUieAmpJob;

class CObjectMonitorView : public fw::CFormView {
  FW_DECLARE_DYNCREATE(CObjectMonitorView)
 public:
  static constexpr int kObjectColumns = 9, kEditColumns = 4;
  static constexpr int kEditValueColumn = 3;
  static constexpr std::int32_t kSelectionBack = fw::RGB(0, 160, 250), kSelectionFore = fw::RGB(255, 255, 255);
  static constexpr std::int32_t kGroupBack = fw::RGB(221, 221, 221), kBlack = fw::RGB(0, 0, 0),
                                kWhite = fw::RGB(255, 255, 255);
  static constexpr std::int32_t kLockedFore = fw::RGB(128, 128, 128), kLockedBack = fw::RGB(224, 224, 224);
  static constexpr std::uint16_t kCommBit = 0x2000;  // gwCommActivity

  CObjectMonitorView();
  ~CObjectMonitorView() override;

  CEditableGrid m_wndObjectGrid;
  CEditableGrid m_wndEditGrid;

  int selectedRow = 0;  // grid row of the selected entry; 0 none
  std::int32_t savedFore = 0, savedBack = 0;
  bool valueEdited = false;
  bool writeRequested = false;
  bool cancelRequested = false;  // the running transfer was cancelled (worker side)
  bool toggleGuard = false;
  bool linkOpen = false;

  CObjectMonitorDoc* GetDocument() const;

  void OnInitialUpdate() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnSize(fw::UINT type, int cx, int cy) override;

  void LayoutControls(int cx, int cy);
  void SetupGrids();
  // One entry's row of the object grid, in its normal colours.
  void ShowRow(const CObjectMonitorData& e);
  void ShowInEditGrid(const CObjectMonitorData* e);
  void UpdateWriteButton(const CObjectMonitorData* e);
  // Folds or unfolds the group of a row clicked in column 0: whether it did.
  bool ToggleGroup(int col, int row);
  void OnSelChange();
  void OnGridClick();
  // The edit grid's text of the value checked against the entry's range.
  void ValidateEdit(int row, const std::string& text);

  void OnRead();
  void OnWrite();
  void OnCsv();

  // A transfer behind the progress dialog; its result (the error shown).
  int RunTransfer(bool write);
  // ---- On the worker
  int OpenLink();
  void CloseLink();
  int ReadAll(CUieAmpJob& job);
  int ReadEntry(CObjectMonitorData& e);
  int WriteSelected(CUieAmpJob& job);
  int WriteEntry(const CObjectMonitorData& e);

  // The entry of a grid row, or null.
  CObjectMonitorData* EntryOfRow(int row) const;
  // The entry the edit grid is for: the selected one, before any selection the first.
  CObjectMonitorData* CurrentEntry() const;

 private:
  // Colours of cells (row, first..last), keeping the grid's current cell and selection.
  void PaintCells(int row, int first, int last, std::int32_t fore, std::int32_t back);
  void PaintSelected();
  void WidenColumnsToTexts();
  static void EditCommit(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def);
  static void EditCancel(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CancelDefault def);
  bool GridsReady() const;

  int station_ = 0;
  int port_cookie_ = 0;
  bool painting_ = false;    // the view itself moves the grids' current cells
  std::string write_text_;   // the edit cell's text, taken for the write
};
