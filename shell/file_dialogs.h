#pragma once
// The small dialogs around opening document windows: the new-document list,
// the amplifier type and where a new editor's data comes from. Their windows
// come with the dialogs' own issue; until then DoModal fails (-1) as for a
// dialog whose template is missing, and the callers end the command.
#include "platform/fw/dialog.h"
#include "resources/mqd9/ids.h"

class CUieFileNewDlg : public fw::CDialog {
 public:
  explicit CUieFileNewDlg(fw::CWnd* parent = nullptr) : fw::CDialog(mqd9::IDD_UIE_FILE_NEW, parent) {}
  // The chosen kind: 0 ".V9P", 1 ".SYP", 2 ".V9S", 3 ".V9L", 4 ".V9R", 5 ".V9H",
  // 6 ".MN2", 7 ".V9B", 8 ".V9V"; -1 before a choice.
  int GetChoice() const { return choice_; }

 private:
  int choice_ = -1;
};

class CUieAmpSelDlg : public fw::CDialog {
 public:
  explicit CUieAmpSelDlg(fw::CWnd* parent = nullptr) : fw::CDialog(mqd9::IDD_UIE_AMP_SEL, parent) {}
  void AddDisabledTypes(unsigned mask) { disabled_ |= mask; }
  void SetPositioningOnly(bool on) { positioning_only_ = on; }
  // Runs the dialog only when the setup's model kind is 3 or [Amp] AlwaysQuery is set.
  int ShowIfNeeded();

 private:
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

 private:
  int choice_ = 2;
  bool allow_new_ = true;
};

// Disable mask of the amplifier-type dialog for a new positioning window.
constexpr unsigned kAmpSelPositioningMask = 202;
