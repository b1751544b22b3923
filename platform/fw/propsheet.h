#pragma once
// Property sheets and pages: a tab control over pages made from dialog
// templates, with activation that the leaving page may refuse. A sheet may be
// a modal dialog, a modeless window or a child window of a view.
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"

namespace fw {

class CPropertySheet;

class CPropertyPage : public CDialog {
  FW_DECLARE_DYNAMIC(CPropertyPage)
 public:
  CPropertyPage();
  explicit CPropertyPage(UINT template_id, UINT caption_id = 0);
  // Becoming the active page; false refuses.
  virtual bool OnSetActive();
  // Leaving the active page; false keeps it (the default validates its data).
  virtual bool OnKillActive();
  void OnOK() override;
  void OnCancel() override;
  virtual bool OnApply();
  virtual void OnReset();
  virtual bool OnQueryCancel();
  void SetModified(bool changed = true);
  bool IsModified() const { return modified_; }
  CPropertySheet* GetSheet() const { return sheet_; }
  std::string m_strCaption;

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
  bool modified_ = false;
  UINT caption_id_ = 0;
};

constexpr UINT ID_APPLY_NOW = 0x3021, ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024;
constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;

class CPropertySheet : public CWnd {
  FW_DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT select_page = 0);
  explicit CPropertySheet(UINT caption_id, CWnd* parent = nullptr, UINT select_page = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(CPropertyPage* page) const;
  int GetActiveIndex() const;
  CPropertyPage* GetActivePage() const;
  // Activates a page: the active one may refuse to leave, the new one to come.
  bool SetActivePage(int index);
  bool SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  CTabCtrl* GetTabControl() const;
  void SetTitle(const char* title);
  void EnableStackedTabs(bool stacked) { stacked_ = stacked; }

  // Modeless: a top-level window, or a child of `parent` when `style` has WS_CHILD.
  virtual bool Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD ex_style = 0);
  virtual int DoModal();
  virtual bool OnInitDialog();
  bool OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe = nullptr) override;
  bool OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  bool PreTranslateMessage(MSG* msg) override;
  bool ContinueModal() override;
  void OnSize(UINT type, int cx, int cy) override;

  std::string m_strCaption;
  CWnd* m_pParentWnd = nullptr;
  UINT m_nCurPage = 0;
  bool IsModal() const { return modal_; }
  // OK, Cancel and Apply of a modal or top-level sheet.
  void PressOK();
  void PressCancel();
  bool PressApply();

 protected:
  bool CreateWindowAndPages(CWnd* parent, DWORD style, DWORD ex_style, bool modal);
  void LayoutPages();
  CRect PageRect() const;
  bool CreatePageWindow(CPropertyPage* page);

 private:
  std::vector<CPropertyPage*> pages_;
  int active_ = -1;
  bool modal_ = false;
  bool stacked_ = true;
  int result_ = IDCANCEL;
  bool ended_ = false;
  bool pending_leave_ = false;
};

}  // namespace fw
