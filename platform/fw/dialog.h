#pragma once
// Dialogs, modal and modeless, built from the resource module's dialog
// templates, with the dialog manager's keys (Tab, Enter, Escape, arrows) and
// dialog data exchange.
#include <exception>
#include <memory>
#include <string>

#include "platform/fw/wnd.h"
#include "platform/win/resource.h"

namespace fw {

// Ends a data exchange that failed (after the user was told why).
class CUserException : public std::exception {
 public:
  const char* what() const noexcept override { return "data exchange failed"; }
};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, bool save_and_validate) : m_pDlgWnd(dialog), m_bSaveAndValidate(save_and_validate) {}
  CWnd* m_pDlgWnd;
  bool m_bSaveAndValidate;
  // The control being exchanged (the focus goes to it when the exchange fails).
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Gives the focus to the last control prepared and ends the exchange.
  [[noreturn]] void Fail();
  HWND m_idLastControl = 0;
  bool m_bEditLastControl = false;
};

class CDialog : public CWnd {
  FW_DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  ~CDialog() override;

  UINT m_nIDTemplate = 0;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

  // Runs the dialog modally; the result of EndDialog, or -1 when it could not be made.
  virtual int DoModal();
  // Creates the dialog modeless (shown unless its template says hidden).
  virtual bool Create(UINT template_id, CWnd* parent = nullptr);
  bool CreateIndirect(const win::ResDialog* tmpl, CWnd* parent);
  virtual bool OnInitDialog();
  virtual void PreInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  bool IsModal() const { return modal_; }
  int GetModalResult() const { return result_; }

  void NextDlgCtrl();
  void PrevDlgCtrl();
  void GotoDlgCtrl(CWnd* ctl);
  void SetDefID(UINT id);
  DWORD GetDefID();
  // Dialog units to pixels with this dialog's font.
  void MapDialogRect(CRect* rect) const;
  const win::ResDialog* GetTemplate() const { return template_; }

  bool PreTranslateMessage(MSG* msg) override;
  bool OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe = nullptr) override;
  bool OnWndMsg(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

  // Builds `wnd` (a dialog, page or form) from a template: the window, its
  // controls, WM_INITDIALOG. `child` makes it a child of `parent` whatever the
  // template says. False when the template is missing or a step fails.
  static bool CreateFromTemplate(CWnd* wnd, const win::ResDialog* tmpl, CWnd* parent, bool child, bool modal,
                                 bool hidden = false);

 protected:
  const win::ResDialog* template_ = nullptr;
  bool modal_ = false;
  bool end_requested_ = false;
  int result_ = 0;
};

// Template units to pixels with the framework's dialog font.
CRect DialogUnitsToPixels(int x, int y, int cx, int cy);
// Template units to pixels with given base units.
CRect DialogUnitsToPixels(CSize base_units, int x, int y, int cx, int cy);
// The base units of a template's font (the framework's dialog font when it names none).
CSize TemplateBaseUnits(const win::ResDialog* tmpl);

}  // namespace fw
