#pragma once
// The positioning windows' initialise and file-information dialogs: the
// parameter window's dialogs over a positioning data set of either layout.
//
// Threads: user-interface thread only.
#include "editors/prm_dialogs.h"

class CPldDataSetBase;
namespace fw {
class CView;
}

// Initialise: the amplifier's positioning data (both layouts: kind 3) through
// the online command manager, or every point of the edited set back to its
// initial value. A refused question about the edited data keeps the dialog.
class CUieLRTInitDlg : public CUieInit2Dlg {
 public:
  CUieLRTInitDlg(fw::CWnd* parent, CPldDataSetBase* set);
  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  CPldDataSetBase* pld_set_ = nullptr;
};

class CUieLRTTqInitDlg : public CUieLRTInitDlg {
 public:
  using CUieLRTInitDlg::CUieLRTInitDlg;
};

// File information: the set's identity texts of codes 1, 2, 4, 8, 3, 5, 9 and
// its comment; OK stores a changed comment for the next save.
class CUieLRTPropertyDlg : public CUiePropertyDlg {
 public:
  CUieLRTPropertyDlg(fw::CView* view, CPldDataSetBase* set);
  void FillProperties() override;

 protected:
  bool HasEditedSet() const override;
  int StoreComment(const char* text) override;

  CPldDataSetBase* pld_set_ = nullptr;
};

class CUieLRTTqPropertyDlg : public CUieLRTPropertyDlg {
 public:
  using CUieLRTPropertyDlg::CUieLRTPropertyDlg;
};
