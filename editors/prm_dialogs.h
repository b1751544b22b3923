#pragma once
// The parameter window's modal dialogs on its document's edited data set:
// initialising the amplifier's or the edited parameters, and the file
// information with the file comment. The positioning twins derive from these.
//
// Threads: user-interface thread only.
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"

class CPrmNewDataSet;
namespace fw {
class CDocument;
}

// Initialise: the amplifier's parameters through the online command manager,
// or every parameter of the edited set back to its initial value. Execute
// ends with IDOK either way (the caller redraws its pages).
class CUieInit2Dlg : public fw::CDialog {
 public:
  CUieInit2Dlg(fw::CDocument* document, fw::CWnd* parent, CPrmNewDataSet* set);
  // For the twins, which have no parameter set.
  CUieInit2Dlg(fw::CWnd* parent, CPrmNewDataSet* set);
  ~CUieInit2Dlg() override;

  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  CPrmNewDataSet* set_ = nullptr;
};

// File information: the set's identity texts and its file comment, which OK
// puts into the set's header for the next save.
class CUiePropertyDlg : public fw::CDialog {
 public:
  static constexpr int kCommentMaxChars = 500;

  CUiePropertyDlg(fw::CWnd* parent, fw::CDocument* document);
  ~CUiePropertyDlg() override;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;
  virtual void FillProperties();

  const std::string& Comment() const { return comment_; }

 protected:
  // The document's first set; none without a parameter document.
  CPrmNewDataSet* EditedSet() const;
  // The set OK stores a changed comment in (a twin's own set): whether there
  // is one, and the store with its status.
  virtual bool HasEditedSet() const;
  virtual int StoreComment(const char* text);

  fw::CDocument* document_ = nullptr;
  fw::CListBox list_;
  std::string comment_;
  std::string shown_comment_;  // as read, to tell whether OK changed it
};

// Item codes of the identity texts, in the order the list shows them.
extern const int kUiePropertyItems[7];
