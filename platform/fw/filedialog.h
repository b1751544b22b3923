#pragma once
// The common dialogs: file open/save, print, colour. The file dialog has no
// window in the model: the backend runs it and acts on it through the
// operations below, so the dialog's own checks (OnFileNameOK, OnTypeChange)
// run as they would on the platform.
#include <string>
#include <utility>
#include <vector>

#include "platform/fw/dialog.h"
#include "platform/win/module.h"

namespace fw {

constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                OFN_SHOWHELP = 0x10, OFN_ENABLEHOOK = 0x20, OFN_NOVALIDATE = 0x100, OFN_ALLOWMULTISELECT = 0x200,
                OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000,
                OFN_NOREADONLYRETURN = 0x8000, OFN_EXPLORER = 0x80000, OFN_ENABLESIZING = 0x800000;
constexpr int edt1 = 0x0480, cmb1 = 0x0470, stc3 = 0x0442;

class CFileDialog : public CCmdTarget {
 public:
  // `filter`: "name|pattern|name|pattern||".
  CFileDialog(bool open, const char* default_ext = nullptr, const char* file_name = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr, CWnd* parent = nullptr);
  ~CFileDialog() override;

  struct OpenFileName {
    DWORD Flags = 0;
    char* lpstrFile = nullptr;  // the result buffer
    DWORD nMaxFile = 0;         // its size in bytes, the terminator included
    DWORD nFilterIndex = 1;     // 1-based
    std::string lpstrInitialDir;
    std::string lpstrTitle;
    std::string lpstrDefExt;
  } m_ofn;

  virtual int DoModal();
  std::string GetPathName() const;
  std::string GetFileName() const;
  std::string GetFileExt() const;
  std::string GetFileTitle() const;
  std::string GetFolderPath() const;
  bool IsOpenDialog() const { return open_; }
  CWnd* GetParent() const { return parent_; }

  // ---- What the backend (or a test) does with the dialog
  const std::vector<std::pair<std::string, std::string>>& Filters() const { return filters_; }
  // The file-name box.
  std::string GetFileNameBox() const { return name_box_; }
  // The folder the dialog opens in: the one the caller names
  // (m_ofn.lpstrInitialDir), else the folder of the name it proposes, else
  // the folder of the file last chosen in a dialog of the same kind (the same
  // default extension and patterns) in this run, else the user's data folder.
  std::string InitialFolder() const;
  void SetControlText(int id, const char* text);
  // The user picks filter `index` (1-based): OnTypeChange runs.
  void SelectFilter(DWORD index);
  // The user accepts `path` (or the file-name box when empty): the name goes
  // into the result buffer and OnFileNameOK and the overwrite question run.
  // A name without an extension takes the chosen type's (ChosenExtension)
  // when the dialog has a default extension. False when the dialog refuses
  // and stays open.
  bool Accept(const std::string& path = {});
  // The extension of the chosen filter's first pattern ("*.CSV": "CSV"), or
  // the default extension when that pattern names none ("*.*").
  std::string ChosenExtension() const;

  // Forgets the folders of the kinds (tests).
  static void ForgetFolders();

  // Overrides: true from OnFileNameOK refuses the name.
  virtual bool OnFileNameOK();
  virtual void OnTypeChange();

 protected:
  bool open_;
  CWnd* parent_;
  std::vector<std::pair<std::string, std::string>> filters_;
  std::string name_box_;
  std::string buffer_;
  std::string result_;

 private:
  std::string KindKey() const;
};

constexpr DWORD PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4,
                PD_NOPAGENUMS = 0x8, PD_COLLATE = 0x10, PD_PRINTTOFILE = 0x20, PD_PRINTSETUP = 0x40,
                PD_RETURNDC = 0x100, PD_RETURNDEFAULT = 0x400, PD_ENABLEPRINTTEMPLATE = 0x4000,
                PD_USEDEVMODECOPIES = 0x40000, PD_USEDEVMODECOPIESANDCOLLATE = 0x40000, PD_HIDEPRINTTOFILE = 0x100000;
constexpr int DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;
constexpr int DMPAPER_A4 = 9;

// The print dialog; with PD_ENABLEPRINTTEMPLATE it is laid out from a dialog
// template (of `hInstance`, or the resources in force) and runs as a modal dialog.
class CPrintDialog : public CDialog {
  FW_DECLARE_DYNAMIC(CPrintDialog)
 public:
  CPrintDialog(bool print_setup_only, DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
               CWnd* parent = nullptr);
  struct PrintDlg {
    DWORD Flags = 0;
    WORD nFromPage = 1, nToPage = 1, nMinPage = 1, nMaxPage = 1, nCopies = 1;
    win::ModuleHandle hInstance = 0;
    UINT lpPrintTemplateName = 0;  // template number
  } m_pd;
  struct DevMode {
    int dmOrientation = DMORIENT_PORTRAIT;
    int dmPaperSize = DMPAPER_A4;
    std::string dmDeviceName;
  } m_devmode;

  int DoModal() override;
  bool GetDefaults();
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  bool PrintAll() const { return (m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)) == 0; }
  bool PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  bool PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  bool PrintSetupOnly() const { return setup_only_; }
  // A device context for the chosen printer (the backend's capabilities).
  CDC* CreatePrinterDC();
  std::string GetDeviceName() const { return m_devmode.dmDeviceName; }

 private:
  bool setup_only_;
};

class CColorDialog : public CDialog {
 public:
  explicit CColorDialog(COLORREF init = 0, DWORD flags = 0, CWnd* parent = nullptr) : color_(init), parent_(parent) {}
  int DoModal() override;
  COLORREF GetColor() const { return color_; }
  void SetCurrentColor(COLORREF c) { color_ = c; }

 private:
  COLORREF color_;
  CWnd* parent_;
};

}  // namespace fw
