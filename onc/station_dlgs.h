#pragma once
// The three modeless station dialogs: the station selection, the station
// search and the station naming (the frame makes each once and shows it
// again; the naming dialog goes when closed). What they share is in
// onc/station_state.h; each dialog's `Instance` is the one object the
// frame made (null while it has none).
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "uikit/ocx_grid.h"

// The station selection: stations 1-31 with the last search's mark and their
// names; choosing one makes it the selected station of the link.
class CUieAmpIDSelDlg : public fw::CDialog {
 public:
  explicit CUieAmpIDSelDlg(fw::CWnd* parent = nullptr);
  ~CUieAmpIDSelDlg() override;
  static CUieAmpIDSelDlg* Instance();

  // Sets or clears `bit` of the lock mask; refreshes the shown dialog.
  static void SetLock(std::uint8_t bit, bool on);
  // Told the station after every change of the selected station (the frame
  // rewrites the test-run dialogs' captions).
  static std::function<void(int)>& StationChanged();

  // Refills the list (after a search or a naming change); `store` writes the
  // search states into the connection file. Then selects and applies
  // `station` (1-31; anything else: the first entry).
  void Refill(bool store, int station);
  void RefreshLock();

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnShowWindow(bool show, fw::UINT status) override;

 private:
  void Fill();
  void SelectAndApply(int station);
  void ApplySelection();

  fw::CComboBox list_;
};

// The station search: asks the stations of the chosen ranges for their status,
// one per tick of timer 1, and lists which answered.
class CUieAmpSearchDlg : public fw::CDialog {
 public:
  static constexpr fw::UINT_PTR kTimer = 1;
  static constexpr fw::UINT kPeriodMs = 100;

  explicit CUieAmpSearchDlg(fw::CWnd* parent = nullptr);
  ~CUieAmpSearchDlg() override;
  static CUieAmpSearchDlg* Instance();
  static void SetLock(std::uint8_t bit, bool on);
  void RefreshLock();

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnShowWindow(bool show, fw::UINT status) override;

  // The buttons.
  void OnStart();
  void OnStop();
  void OnClose();
  void OnClearDisplay();

 private:
  void EnableControls();
  void AddLine(const std::string& text);
  void Finish(int text_id);

  fw::CListBox list_;
  int saved_station_ = 1;
};

// The station naming: a grid of stations 1-31 and their names, kept in
// naming files and applied to the other dialogs and the captions.
class CUieAmpNameDlg : public fw::CDialog {
 public:
  explicit CUieAmpNameDlg(fw::CWnd* parent = nullptr);
  ~CUieAmpNameDlg() override;
  static CUieAmpNameDlg* Instance();
  static void SetLock(std::uint8_t bit, bool on);
  void RefreshLock();
  // Shows the applied names again (the frame, before showing the dialog).
  void Reload();

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnShowWindow(bool show, fw::UINT status) override;
  void PostNcDestroy() override;

  // The buttons.
  void OnNew();
  void OnOpen();
  void OnSave();
  void OnApply();
  void OnClose();
  void OnNextRow();

  COcxGrid& Grid() { return grid_; }

 private:
  void EnableControls();
  void ShowNames(const char (*names)[100]);
  void SetTitle();
  void MirrorCell();
  void OnEditChange();
  void OnGridKey(fw::DispArgs& args);
  void Mark(int row);
  bool GridMatchesEdited();
  void GridToEdited();

  COcxGrid grid_;
  fw::CEdit edit_;
  bool syncing_ = false;
  bool closing_ = false;
};

// A naming file: line 1 its own name, lines 2-32 the names of stations 1-31.
// Reading fills `names` (missing lines give empty names, a name is cut to 99
// bytes); false when the file cannot be read or written.
bool ReadAmpNameFile(const std::string& path, char (*names)[100]);
bool WriteAmpNameFile(const std::string& path, const char (*names)[100]);

// The same bit on all three.
void SetAmpDlgLock(std::uint8_t bit, bool on);
