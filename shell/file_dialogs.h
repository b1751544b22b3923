#pragma once
// The small modal dialogs around opening and closing document windows: the
// new-document list, the amplifier type (stored in the setup file), where a
// new editor's data comes from, and what to do with a modified document that
// closes.
//
// Threads: user-interface thread only.
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/dialog.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"

// The kinds a new document can be, by the index the new-document list gives.
constexpr int kFileNewKindCount = 9;
extern const char* const kFileNewKinds[kFileNewKindCount];  // ".V9P" ... ".V9V"

class CUieFileNewDlg : public fw::CDialog {
 public:
  explicit CUieFileNewDlg(fw::CWnd* parent = nullptr);
  // The chosen kind: 0 ".V9P", 1 ".SYP", 2 ".V9S", 3 ".V9L", 4 ".V9R", 5 ".V9H",
  // 6 ".MN2", 7 ".V9B", 8 ".V9V"; -1 before a choice.
  int GetChoice() const { return choice_; }

  // Which kinds the setup's model kind offers: 0 never, 1 only while no
  // document of the kind is open, 2 always.
  static int Offer(int kind_index, int model_kind);

  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;

  fw::CTabCtrl m_Tab;
  fw::CListCtrl m_List;

 private:
  void Fill();
  void OnItemChanged(fw::NMHDR* hdr, fw::LRESULT* result);
  void OnDoubleClick(fw::NMHDR* hdr, fw::LRESULT* result);

  fw::CImageList images_;
  int model_kind_ = 0;
  int choice_ = -1;
};

// Disable bits of the amplifier type's radio buttons.
constexpr unsigned kAmpSelTq = 0x001, kAmpSelTw = 0x002, kAmpSelTx = 0x004, kAmpSelHidden1 = 0x008,
                   kAmpSelHidden3 = 0x010, kAmpSelHidden2 = 0x020, kAmpSelTk = 0x040, kAmpSelTy = 0x080,
                   kAmpSelTz = 0x100;
// What the callers disable for a new positioning window (101, 106 and 2398, and the hidden 103).
constexpr unsigned kAmpSelPositioningMask = 0x0CA;

class CUieAmpSelDlg : public fw::CDialog {
 public:
  // Reads the setup record's model kind.
  explicit CUieAmpSelDlg(fw::CWnd* parent = nullptr);
  void AddDisabledTypes(unsigned mask) { disabled_ |= mask; }
  void SetPositioningOnly(bool on) { positioning_only_ = on; }
  unsigned DisabledTypes() const { return disabled_; }
  // Runs the dialog only when the setup's model kind is 3 or [Amp] AlwaysQuery is set.
  int ShowIfNeeded();

  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnOK() override;

  fw::CComboBox m_Motor;
  fw::CComboBox m_Encoder;

 private:
  void FillEncoders();
  void FillMotors();
  void OnTypeClicked(fw::UINT id);

  int model_kind_ = 0;
  unsigned disabled_ = 0;
  bool positioning_only_ = false;
};

class CUieFileAmpDlg : public fw::CDialog {
 public:
  explicit CUieFileAmpDlg(fw::CWnd* parent = nullptr) : fw::CDialog(mqd9::IDD_UIE_FILE_AMP, parent) {}
  void AllowNew(bool allow) { allow_new_ = allow; }
  // 0 new, 1 from a file, 2 from the amplifier.
  int GetChoice() const { return choice_; }
  void SetChoice(int choice) { choice_ = choice; }

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int choice_ = 2;
  bool allow_new_ = true;
};

// The caller sets the name and the two flags, runs the dialog and reads them
// back: IDCANCEL keeps the document open; IDOK closes it after sending its
// changes while m_bAmpNotSent is still set and saving it while
// m_bFileModified is.
class CUieFileCloseDlg : public fw::CDialog {
 public:
  explicit CUieFileCloseDlg(fw::CWnd* parent = nullptr);

  std::string m_strName;         // the document's name
  bool m_bFileModified = false;  // changed since it was saved
  bool m_bAmpNotSent = false;    // changes the amplifier has not had

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnNo();
};

// The close dialog as the application's service to the editors: runs it over
// the main window with the choice's name and boxes; IDOK with the boxes read
// back, IDCANCEL to keep the document open.
int RunFileCloseDlg(UieFileCloseChoice& choice);
