#pragma once
// Views: a window onto a document, with drawing, updates and printing; the
// scroll view and the form view (a view laid out from a dialog template).
#include <memory>

#include "platform/fw/dc.h"
#include "platform/fw/wnd.h"
#include "platform/win/resource.h"

namespace fw {

class CDocument;
class CFrameWnd;
class CPrintDialog;

class CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  void SetMinPage(UINT page) { m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_nMaxPage = page; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage; }
  UINT GetToPage() const { return m_nToPage; }
  UINT m_nMinPage = 1, m_nMaxPage = 0xFFFF;
  UINT m_nFromPage = 1, m_nToPage = 0xFFFF;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  bool m_bPreview = false;
  bool m_bDirect = false;
  bool m_bContinuePrinting = true;
  void* m_lpUserData = nullptr;
  CRect m_rectDraw;
  std::string m_strPageDesc;
  // The print dialog of this job; views may replace it with their own (deleted with the info).
  CPrintDialog* m_pPD = nullptr;
  bool owns_pd = true;
};

class CView : public CWnd {
  FW_DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnDraw(CDC* dc);
  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hint_object);
  virtual void OnActivateView(bool activate, CView* activate_view, CView* deactive_view);
  virtual void OnActivateFrame(UINT state, CFrameWnd* frame);
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
  virtual bool OnPreparePrinting(CPrintInfo* info);
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
  // Runs the print dialog of the job (unless printing directly); false on cancel.
  bool DoPreparePrinting(CPrintInfo* info);
  void OnFilePrint();
  void OnFilePrintDirect();
  void OnFilePrintPreview();

  bool OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe = nullptr) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnPaint() override;
  void OnSetFocus(CWnd* old) override;
  void PostNcDestroy() override;
  bool PreCreateWindow(CREATESTRUCT& cs) override;

  CDocument* m_pDocument = nullptr;

 private:
  void RunPrintJob(bool direct, bool preview);
};

class CScrollView : public CView {
  FW_DECLARE_DYNAMIC(CScrollView)
 public:
  // Scroll sizes in logical units of `map_mode`; page and line sizes default to a tenth and a hundredth.
  void SetScrollSizes(int map_mode, CSize total, CSize page = {0, 0}, CSize line = {0, 0});
  CSize GetTotalSize() const { return total_log_; }
  CPoint GetScrollPosition() const;          // logical units
  CPoint GetDeviceScrollPosition() const;    // pixels
  void ScrollToPosition(CPoint pt);          // logical units
  void GetDeviceScrollSizes(int& map_mode, CSize& total, CSize& page, CSize& line) const;
  void ResizeParentToFit(bool shrink_only = true);
  void FillOutsideRect(CDC* dc, CBrush* brush);
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  bool OnMouseWheel(UINT flags, short delta, CPoint pt) override;

 protected:
  void UpdateBars();
  void ScrollBy(int bar, UINT code, UINT pos);
  int map_mode_ = MM_TEXT;
  CSize total_log_, total_dev_, page_dev_, line_dev_;
};

class CFormView : public CScrollView {
  FW_DECLARE_DYNAMIC(CFormView)
 public:
  explicit CFormView(UINT template_id);
  UINT m_nIDTemplate;
  bool Create(const char* class_name, const char* window_name, DWORD style, const CRect& rect, CWnd* parent,
              UINT id, CCreateContext* context = nullptr) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;
  bool PreTranslateMessage(MSG* msg) override;
  const win::ResDialog* GetTemplate() const { return template_; }

 private:
  const win::ResDialog* template_ = nullptr;
};

}  // namespace fw
