#pragma once
// The safety loader's form above the picture pane, on template 101: the
// safety parameters in three grids (the settings with their definitions,
// confirmation 1 read back after Change, confirmation 2 read after Save), the
// in-place editor of the setting column, the six UI states that decide which
// controls are enabled and which exchanges the command guard lets through,
// Import, Export, Basic settings and Exit; and the amplifier operations
// (start-up read, login, Read, Change, Save) over the pipe sender, the long
// ones on the shared job runner behind its progress dialog.
//
// UI states (the document's uiState): 0 before the first read, 1 read and not
// logged in, 2 logged in with something to write, 3 logged in with nothing to
// write or something flagged, 4 written (Save allowed), 5 saved.
//
// Threads: the user-interface thread, except the transfer workers, which run
// on the shared job runner (uikit/amp_job.h) and use the document's
// GetEntries and UpdateEntry, the sender and their context, and the command
// guard, which runs on the thread that sends. A refusal of the guard comes
// back as the exchange's result (kWdlGuardRefused) on that thread; the
// operation then ends the program.
#include <atomic>
#include <cstdint>
#include <string>

#include "link/amplifier/transfer_progress.h"
#include "platform/fw/view.h"
#include "safety/com_sender.h"
#include "safety/param_entry.h"
#include "uikit/editable_grid.h"
#include "uikit/small_controls.h"

class CWardlokDoc;
class CWardlokView;

struct SfTransferContext;
// A transfer worker: kWdlOk, or the failed exchange's code after it has shown its message.
using SfTransferProc = int (*)(SfTransferContext& context);

// What a transfer worker works on, for the time the progress dialog runs.
struct SfTransferContext {
  CWardlokDoc& document;
  CWDLComSender& sender;
  PrdTransferProgress& progress;  // the job's cells
  int mode = 0;                   // 0: reads into `current`, read-backs into `confirm1`; 1: reads into `confirm2`
  bool quiet = false;             // a failure shows no message: the caller tells what it means
};

// The workers.
int ReadParametersProc(SfTransferContext& context);
int WriteChangedParametersProc(SfTransferContext& context);
int ReadBackParametersProc(SfTransferContext& context);
int ChangeParametersProc(SfTransferContext& context);
// The message of a failed exchange: 440 (sequence), 439 (CRC), `refused`
// for a refusal (0: 436), none after the guard's refusal (it showed 435), 436
// for the rest.
int SfFailureMessage(int code, int refused = 0);

class CWardlokView : public fw::CFormView {
  FW_DECLARE_DYNCREATE(CWardlokView)
 public:
  // Posted at the end of the initial update; its handler reads the parameters.
  static constexpr fw::UINT kStartReadMessage = 0x1000;
  // Colours (red in the low byte).
  static constexpr std::int32_t kSelectedText = 0xFFFFFF, kSelectedBack = 0xFAA000, kFlaggedText = 0x0000FF,
                                kNormalText = 0x000000;
  static constexpr std::int32_t kSettingsFrame = 0x60A0A0, kConfirm1Frame = 0x6060C0, kConfirm2Frame = 0xC06060;
  static constexpr int kFrameWidth = 8;
  static constexpr int kSettingColumn = 5;

  CWardlokView();
  ~CWardlokView() override;
  CWardlokDoc* GetDocument() const;

  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnInitialUpdate() override;
  void OnDraw(fw::CDC* dc) override;
  bool PreTranslateMessage(fw::MSG* msg) override;

  // Fills the document's entries from the installed definition table.
  bool LoadParameterTable();

  // ---- States and the command guard
  void SetUiState(int state);
  // Whether the exchange may go out now; moves exchangePhase as the state's row says.
  bool IsCommandAllowed(std::uint8_t command, std::uint8_t b);
  static bool OnCommandExchanged(void* view, CWDLComSender* sender, std::uint8_t command, std::uint8_t b,
                                 std::uint8_t c);
  // The ten controls the state enables, in the order of the enable table.
  static const int kStateControls[10];
  static bool ControlEnabledInState(int control, int state);
  void AbortApplication();
  void OnExit();

  // ---- Grids
  void SetupGrids();
  void FillGrids();
  void FillGridRow(const SfParamEntry& entry);
  int RefreshGridValues();
  void RecolourSettings(int entry_index);
  void SetGridsRedraw(bool on);
  void SetGridCell(CEditableGrid& grid, int row, int col, const std::string& text, std::int32_t colour);
  void SelectRow(int row);
  void PaintSelectedRow(bool on);
  void ShowParameterPicture(int row);
  void OnGridCellChanged();
  void ArrangeControls();
  // The state after an edit, an import or a Read: 2 or 3.
  int StateAfterEdit() const;

  // ---- Editing the setting column
  static bool IsEditKeyHook(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::EditKeyDefault def, short key,
                            short shift);
  static bool GetEditorHook(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::EditorDefault def,
                            fw::CWnd** editor);
  static bool PrepareEditorHook(CEditableGrid* grid, fw::UINT_PTR data, fw::CWnd* editor,
                                CUnsignedSpinButtonCtrl* spin);
  static bool GetEditorTextHook(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::EditorTextDefault def,
                                fw::CString* text);
  static void CommitHook(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def);
  void OnSettingEdited(int column, int row, const std::string& text);
  void OnEditorKillFocus();

  // ---- Commands
  void OnImport();
  void OnExport();
  void OnBasicSettings();
  static std::string BuildFileFilter();

  // ---- Amplifier operations
  bool RunWithProgress(int mode, SfTransferProc proc, bool quiet = false);
  bool ReadAllFromAmp(int state);
  void OnStartRead();
  void OnPasswordEntered();
  void OnRead();
  void OnChange();
  void OnSave();
  void LogSavedParameters();
  // After a store that did not answer as done (`code`): reads what the
  // amplifier holds and tells the user whether it is the new settings.
  void TellWhatTheFailedStoreLeft(int code);
  // Whether every entry's value read after the store (`confirm2`) is its setting.
  bool AmplifierHoldsTheSettings() const;

  CEditableGrid m_grdSettings, m_grdConfirm1, m_grdConfirm2;
  CNumericEdit m_edtPassword, m_edtCell;
  CWDLComSender sender;
  std::string pendingEditText;
  int selectedRow = 0;
  int gridEventsEnabled = 0;
  std::atomic<int> exchangePhase{0};
  int loggedIn = 0;

 private:
  // Clears every entry's confirmations (and `mismatch`); `last_written` too when asked.
  void ClearConfirmations(bool last_written);
  void FocusSettingsRow2();
  fw::CWnd* Item(int id) const { return GetDlgItem(id); }
  bool gridsReady_ = false;
};
