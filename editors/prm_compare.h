#pragma once
// The parameter window's compare dialogs: the modal compare dialog, in which
// the user chooses the other side (the connected amplifier, or a file picked
// in a folder tree and a file list), and the modeless result window that
// reads the other side into a temporary set, compares it with the document's
// edited set, lists one group's rows at a time, copies the list as
// tab-separated text and compares again. The result window outlives the
// compare dialog and deletes itself when its window goes.
//
// Both are the bases of the positioning-data twins, which replace only these
// virtual hooks and keep everything else:
//   CUieCmpDlg         OnInitDialog (the text of IDC_CMP_WHAT), CompareWithAmp,
//                      CompareWithFile (through GetTargetPath), GetFileImage
//                      (which files the list offers; the document template's
//                      extension by default), NewExecDlg (the twin's result
//                      window) with a covariant GetExecDlg;
//   CUieNewCmpExecDlg  OnInitDialog (the group buttons), StartCompare and
//                      ExecCompare (the twin's set: store path_ and station_,
//                      label the sides with ShowSides, call RunCompare; fill
//                      rows_ and row_count_ up to kUieCmpResultRows),
//                      ShowResult (which rows are listed: ListRow adds one),
//                      OnResultSelected (what a chosen row does), and
//                      OnDataSetGone (a twin lets go of its own set there and
//                      calls ReleaseSet).
//
// Threads: user-interface thread only; the amplifier read runs on the
// progress dialog's worker while this thread waits in that modal dialog.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/data_set_watch.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/dialog.h"
#include "uikit/dialog_bases.h"

class CPrmNewDataSet;
namespace fw {
class CDocument;
}

// Texts the compare dialog writes just before it starts its result window and
// the window reads: the selected station's label (" (局番：NN  名称：name)"),
// the active window's amplifier name, and the station label of the file last
// read for a comparison (empty when it had none or could not be read). They
// grow with the station names (no fixed buffers).
extern std::string gszCmpTargetText;
extern std::string gszCmpAmpName;
extern std::string gszCmpFileStation;

// " (局番：NN  名称：name)" of a station; without a name the name part is left out.
std::string CmpTargetText(int station, const std::string& name);
// The label of a set's station below its path: a line break, 23 blanks, "(",
// 局番：, the last two characters of the station text, "  名称：name" when
// there is a name, ")"; empty when the station text is no non-zero number.
std::string CmpStationLabel(const std::string& station_text, const std::string& name);

// One compared item: 0 not compared (unused), 1 equal, 2 different, and the
// display line, whose cells are separated by tabs.
struct SUieCmpResult_Data {
  int result = 0;
  std::string line;
  std::string copy_line;  // the compare-line function's second text; not shown
};
// Rows of a result window: the 693 parameters, or a twin's 792 or 310 items.
constexpr int kUieCmpResultRows = 810;

class CUieNewCmpExecDlg : public fw::CDialog, public CDataSetWatcher {
 public:
  explicit CUieNewCmpExecDlg(fw::CWnd* parent);
  ~CUieNewCmpExecDlg() override;

  // Stores the sources (the edited set, the file or none for the amplifier,
  // the station), names the two sides and runs the comparison; whether it
  // completed.
  virtual bool StartCompare(CPrmNewDataSet* set, const char* path, int station);
  // Reads the other side into a temporary set and compares it with `set`.
  virtual bool CompareParam(const char* path, CPrmNewDataSet* set);
  // The comparison of the stored sources.
  virtual bool ExecCompare();
  // Lists the rows of the group shown.
  virtual void ShowResult();
  // A row was chosen in the list: `number` is its item data (the parameter
  // number of the edited set).
  virtual void OnResultSelected(int number);

  // Creates the window from its template (hidden until shown).
  bool Create(fw::CWnd* parent);
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void PostNcDestroy() override;
  void OnDataSetGone(const void* set) override;

  // The title and state texts around ExecCompare, the list and buttons after
  // it; ExecCompare's result. A comparison that fails leaves the state text
  // saying what the list shows: the last completed comparison, or nothing.
  bool RunCompare();
  void SetGroup(int group);
  // The shown rows with a header line on the clipboard (Copy).
  void CopyResult();
  // The clipboard text of the rows shown.
  std::string ResultText();

  int Group() const { return group_; }
  int RowCount() const { return row_count_; }
  const SUieCmpResult_Data& Row(int i) const { return rows_[static_cast<std::size_t>(i)]; }
  CPrmNewDataSet* EditedSet() const { return set_; }

 protected:
  // Adds row `row` to the list, its line cut at its tabs into the columns.
  void ListRow(int row);
  // Stores the sources (the file or none for the amplifier, the station),
  // names the two sides and runs the comparison: StartCompare of either twin,
  // once it has stored its set. False without an edited set.
  bool BeginCompare(const char* path, int station);
  // The sides' names: the edited set's (nothing without a set), the
  // amplifier's; a set's file, or the unsaved-data text without one.
  virtual std::optional<std::string> EditedSideName() const;
  virtual std::string AmplifierSideName() const;
  std::string FileSideName(const std::string& file) const;
  // Box IDC_CMP_SIDES names the two sides.
  void ShowSides(const std::string& edited, const std::string& other);
  // Lets go of the edited set: nothing is listed, Copy and compare again go.
  void ReleaseSet();

  fw::CListCtrl list_;
  fw::CProgressCtrl progress_;
  fw::CImageList images_;
  std::unique_ptr<SUieCmpResult_Data[]> rows_;
  int row_count_ = 0;
  int group_ = 0;
  bool filling_ = true;  // selections while the list is rebuilt are not the user's
  bool compared_ = false;  // a comparison has completed: the list shows its result
  std::string path_;     // the compared file; empty for the amplifier
  bool with_file_ = false;
  int station_ = 0;
  CPrmNewDataSet* set_ = nullptr;
  std::string sides_;    // the box's text as StartCompare wrote it

 private:
  void OnListItemChanged(fw::NMHDR* hdr, fw::LRESULT* result);
};

class CUieCmpDlg : public CUieScalableDlg {
 public:
  CUieCmpDlg(fw::CWnd* parent, fw::CDocument* document, CPrmNewDataSet* set);
  ~CUieCmpDlg() override;

  virtual void CompareWithAmp();
  virtual void CompareWithFile();
  // The image of a file with this extension (".V9P"), -1 to leave it out.
  virtual int GetFileImage(const std::string& extension);
  virtual void DisableFileSelection();
  virtual void EnableFileSelection();
  // The result window of this dialog, made and shown on the first call; none
  // when it cannot be made (the next call tries again).
  virtual CUieNewCmpExecDlg* GetExecDlg();

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnShowWindow(bool show, fw::UINT status) override;

  // What the file-name box names, with the tree's folder: a file (and its
  // full path), a folder or a drive's root, or nothing (the system beep).
  enum class Target { kNothing, kFolder, kFile };
  Target GetTargetPath(std::string& full_path);
  // Opens the tree down to `path` and selects its last folder.
  void SelectFolder(const std::string& path);
  // The path of a tree item from its drive down, without a trailing separator.
  std::string GetItemPath(fw::HTREEITEM item) const;

  CUieNewCmpExecDlg* ExecWindow() const { return exec_; }
  fw::CTreeCtrl& Tree() { return tree_; }
  const std::string& DrivePart() const { return drive_; }
  const std::string& FolderPart() const { return folder_; }
  const std::string& Extension() const { return extension_; }

 protected:
  // A new, not yet created result window of this dialog's kind.
  virtual CUieNewCmpExecDlg* NewExecDlg(fw::CWnd* parent);

  fw::CDocument* document_ = nullptr;
  CPrmNewDataSet* set_ = nullptr;
  CUieNewCmpExecDlg* exec_ = nullptr;  // deletes itself
  std::string drive_;
  std::string folder_ = "\\";
  std::string extension_;
  fw::CTreeCtrl tree_;
  fw::CListCtrl files_;
  fw::CImageList images_;
  bool shown_ = false;

 private:
  void OnItemExpanding(fw::NMHDR* hdr, fw::LRESULT* result);
  void OnTreeDoubleClick(fw::NMHDR* hdr, fw::LRESULT* result);
  void OnFolderChanged(fw::NMHDR* hdr, fw::LRESULT* result);
  void OnFileChanged(fw::NMHDR* hdr, fw::LRESULT* result);
  // Adds the missing subfolders of `item`'s folder and drops the gone ones.
  void FillChildren(fw::HTREEITEM item);
  // Gives each child of `item` its first subfolder, so that it shows as expandable.
  void MarkExpandable(fw::HTREEITEM item);
  struct Child {
    fw::HTREEITEM item;
    std::string text;
  };
  // The children of a tree item in their order (one walk: the tree's sibling
  // steps are not free).
  std::vector<Child> Children(fw::HTREEITEM item) const;
  bool IsDrive(fw::HTREEITEM item) const;
  void ListFiles();
};
