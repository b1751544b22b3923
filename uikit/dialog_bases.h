#pragma once
// Dialog bases of the plug-in: resizable dialogs and pages that move or
// stretch their controls by anchor codes, a one-button page that posts a
// command to the active view, the trace views' print dialog with a time
// range, and file dialogs that refuse too long paths and keep the file
// name's extension in step with the chosen file type.
#include <array>
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/propsheet.h"
#include "resources/mqd9/ids.h"

// Anchor codes: low nibble horizontal, high nibble vertical.
constexpr std::uint8_t kAnchorFixed = 0x00;
constexpr std::uint8_t kAnchorStretchRight = 0x04;  // right edge follows
constexpr std::uint8_t kAnchorMoveRight = 0x05;     // both edges follow the right
constexpr std::uint8_t kAnchorHalfStretch = 0x06;   // left follows the middle, right the right
constexpr std::uint8_t kAnchorStretchMiddle = 0x08; // right edge follows the middle
constexpr std::uint8_t kAnchorMoveMiddle = 0x0A;    // both edges follow the middle
constexpr std::uint8_t kAnchorStretchBottom = 0x40;
constexpr std::uint8_t kAnchorMoveBottom = 0x50;

// Moves the rectangle of a control by an anchor code for a change of the dialog's size.
fw::CRect ApplyAnchor(fw::CRect rect, std::uint8_t code, int dx, int dy);

class CUieScalableDlg : public fw::CDialog {
  FW_DECLARE_DYNAMIC(CUieScalableDlg)
 public:
  CUieScalableDlg() = default;
  explicit CUieScalableDlg(fw::UINT template_id, fw::CWnd* parent = nullptr) : CDialog(template_id, parent) {}
  std::int32_t m_nPrevWidth = 0, m_nPrevHeight = 0;
  std::int32_t m_nWidth = 0, m_nHeight = 0;
  fw::CRect m_rcWindow;

  // After each resize while the dialog has child windows: call MoveDlgItem for each control that moves.
  virtual void OnSizeItems() {}
  // After a resize while the dialog has no child window yet (true).
  virtual void OnAfterSizeItems(bool no_child) {}
  void MoveDlgItem(int id, std::uint8_t anchor);
  void OnSize(fw::UINT type, int cx, int cy) override;
};

class CUieScalablePage : public fw::CPropertyPage {
  FW_DECLARE_DYNCREATE(CUieScalablePage)
 public:
  CUieScalablePage() = default;
  explicit CUieScalablePage(fw::UINT template_id, fw::UINT caption_id = 0) : CPropertyPage(template_id, caption_id) {}
  std::int32_t m_nPrevWidth = 0, m_nPrevHeight = 0;
  std::int32_t m_nWidth = 0, m_nHeight = 0;
  fw::CRect m_rcWindow;
  static constexpr int kMinWidth = 600, kMinHeight = 300;

  virtual void OnSizeItems() {}
  void MoveDlgItem(int id, std::uint8_t anchor);
  void OnSize(fw::UINT type, int cx, int cy) override;
};

// A page with one button that posts its command to the active view.
class COkCancelPage : public fw::CDialog {
 public:
  static constexpr fw::UINT IDD = mqd9::IDD_OKCANCEL_PAGE;
  COkCancelPage(std::uint16_t value, std::uint16_t text_id, fw::CWnd* parent = nullptr);
  std::uint16_t m_nTextId;
  std::uint16_t m_nValue;  // the owner's tab caption id (not used here)
  fw::CButton m_btnRun;
  std::string m_strText;
  std::uint32_t m_nCommand = 0;
  void SetCommand(std::uint32_t id) { m_nCommand = id; }
  bool OnInitDialog() override;
  void OnCancel() override;
  void DoDataExchange(fw::CDataExchange* dx) override;

 private:
  void OnRun();
};

// What the print dialog reads and writes of its trace view (the real-time
// and historical trace views implement it).
class ITracePrintData {
 public:
  virtual ~ITracePrintData() = default;
  // The trace's two sample counts; the larger is its length in samples.
  virtual void GetTraceSampleCounts(int& first, int& second) = 0;
  // The sampling interval in milliseconds (a fraction for the historical trace).
  virtual double GetTraceSamplingMs() = 0;
  // The print range in ms and its mode (0 all, 1 selected range, 2 displayed part).
  virtual void SetPrintRange(std::int32_t start, std::int32_t end, std::int32_t mode) = 0;
  virtual std::int32_t GetPrintPageCount() = 0;
  virtual void SetPrintPageCount(std::int32_t pages) = 0;
  // The graph's displayed start and span in ms.
  virtual double GetDisplayedStartMs() = 0;
  virtual double GetDisplayedSpanMs() = 0;
  // The view's window (the print preview command goes there).
  virtual fw::CWnd* GetTraceViewWnd() = 0;
};

class CMyPrintDialog : public fw::CPrintDialog {
  FW_DECLARE_DYNAMIC(CMyPrintDialog)
 public:
  static constexpr fw::UINT kTemplate = mqd9::IDD_PRINT_RANGE;
  enum TraceKind : std::int32_t { kHistorical = 0, kRealTime = 1 };

  CMyPrintDialog(std::int32_t trace_kind, bool print_setup_only, fw::DWORD flags, fw::CWnd* parent = nullptr);
  std::int32_t m_nTraceKind;
  std::int32_t m_nTraceLength = 0;  // ms
  // The trace view to print (taken from the parent when it is one).
  void SetTraceView(ITracePrintData* view) { view_ = view; }

  bool OnCmdMsg(fw::UINT id, int code, void* extra, fw::CmdProbe* probe = nullptr) override;
  void OnOK() override;
  void PreInitDialog() override;
  // The range check of OK and preview; false keeps the dialog open.
  bool CheckRange();

 private:
  ITracePrintData* View();
  void OnPreview();
  ITracePrintData* view_ = nullptr;
};

// The file dialog with its own 261-character buffer that refuses a path too long to use.
class CUiePathLenFileDialog : public fw::CFileDialog {
 public:
  CUiePathLenFileDialog(bool open, const char* default_ext = nullptr, const char* file_name = nullptr,
                        fw::DWORD flags = fw::OFN_HIDEREADONLY | fw::OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                        fw::CWnd* parent = nullptr);
  char m_szPath[261] = {};
  bool OnFileNameOK() override;
};

// The save dialog whose file name follows the chosen type's extension.
class CUieFileDialog : public CUiePathLenFileDialog {
 public:
  using CUiePathLenFileDialog::CUiePathLenFileDialog;
  void OnTypeChange() override;
  // The application's extension table, by filter number 1 to 9 (entries keep at most 9 bytes).
  static void SetExtension(int filter_index, const std::string& ext);
  static std::string GetExtension(int filter_index);
  static void ClearExtensions();
};
