#pragma once
// The positioning windows' compare dialog and result window: the parameter
// window's dialogs over a positioning data set of either layout. The other
// side (the amplifier, or a file of the layout's extension) is read into a
// temporary set and every point is compared item by item, unused points
// included: row (p-1) x items + i holds item i of point p, 792 rows for the
// first layout and 310 for the second, listed together without groups. The
// sides carry no station labels, and a chosen row shows nothing elsewhere.
//
// Threads: user-interface thread only; the amplifier read runs on the
// progress dialog's worker while this thread waits in that modal dialog.
#include <string>

#include "editors/prm_compare.h"

class CPldDataSetBase;

class CUieLRTCmpExecDlg : public CUieNewCmpExecDlg {
 public:
  explicit CUieLRTCmpExecDlg(fw::CWnd* parent);

  // Stores the sources (the edited set, the file or none for the amplifier,
  // the station), names the two sides and runs the comparison; whether it
  // completed.
  bool StartCompare(CPldDataSetBase* set, const char* path, int station);
  bool ExecCompare() override;
  void ShowResult() override;
  void OnResultSelected(int number) override;
  bool OnInitDialog() override;
  void OnDataSetGone(const void* set) override;

  CPldDataSetBase* EditedPldSet() const { return pld_set_; }

 protected:
  // No station labels on either side.
  std::optional<std::string> EditedSideName() const override;
  std::string AmplifierSideName() const override;

 private:
  CPldDataSetBase* pld_set_ = nullptr;
};

class CUieLRTTqCmpExecDlg : public CUieLRTCmpExecDlg {
 public:
  using CUieLRTCmpExecDlg::CUieLRTCmpExecDlg;
};

class CUieCmpLRTDlg : public CUieCmpDlg {
 public:
  CUieCmpLRTDlg(fw::CWnd* parent, fw::CDocument* document, CPldDataSetBase* set);

  bool OnInitDialog() override;
  void CompareWithAmp() override;
  void CompareWithFile() override;
  // Only files of the set's layout are offered.
  int GetFileImage(const std::string& extension) override;
  CUieLRTCmpExecDlg* GetExecDlg() override;

 protected:
  CUieNewCmpExecDlg* NewExecDlg(fw::CWnd* parent) override;

  CPldDataSetBase* pld_set_ = nullptr;
};

class CUieCmpLRTTqDlg : public CUieCmpLRTDlg {
 public:
  using CUieCmpLRTDlg::CUieCmpLRTDlg;
  CUieLRTTqCmpExecDlg* GetExecDlg() override;

 protected:
  CUieNewCmpExecDlg* NewExecDlg(fw::CWnd* parent) override;
};
