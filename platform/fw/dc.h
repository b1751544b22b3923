#pragma once
// The drawing surface: pens, brushes, fonts and bitmaps, mapping modes
// (twips included) and device capabilities. A device context records what is
// drawn, in device coordinates, as a list of operations: the headless backend
// keeps them for tests, the Qt backend replays them with QPainter, a printer
// device context keeps one list per page.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fw/messages.h"
#include "platform/fw/object.h"
#include "platform/fw/types.h"

namespace fw {

class CWnd;

// ---- GDI constants
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr int FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
              FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0, DEFAULT_QUALITY = 0, PROOF_QUALITY = 2;
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0x00, FF_ROMAN = 0x10,
               FF_SWISS = 0x20, FF_MODERN = 0x30;
// Device capabilities
constexpr int TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
              NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110,
              PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1, DT_RASPRINTER = 2;
// DrawText formats
constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
               DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
// Text alignment
constexpr UINT TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// ExtTextOut
constexpr UINT ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;
// Raster operations
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, PATCOPY = 0x00F00021,
                BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Edges
constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
               EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF, BF_ADJUST = 0x2000;
// Stock objects
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
              HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17;

struct LOGFONT {
  int lfHeight = 0;  // negative: character height; positive: cell height
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = FW_NORMAL;
  bool lfItalic = false;
  bool lfUnderline = false;
  bool lfStrikeOut = false;
  BYTE lfCharSet = SHIFTJIS_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  std::string lfFaceName;  // CP932
  friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};

struct TEXTMETRIC {
  int tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  int tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
};

struct BITMAP {
  int bmType = 0, bmWidth = 0, bmHeight = 0, bmWidthBytes = 0;
  WORD bmPlanes = 1, bmBitsPixel = 32;
};

// ---- GDI objects
class CGdiObject : public CObject {
 public:
  ~CGdiObject() override = default;
  virtual bool DeleteObject() { valid_ = false; return true; }
  bool IsValid() const { return valid_; }

 protected:
  bool valid_ = false;
};

struct PenInfo {
  int style = PS_SOLID;
  int width = 1;  // device pixels (0 and 1 both mean a one-pixel pen)
  COLORREF color = 0;
  friend bool operator==(const PenInfo&, const PenInfo&) = default;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  bool CreatePen(int style, int width, COLORREF color) {
    info_ = {style, width, color};
    valid_ = true;
    return true;
  }
  const PenInfo& Info() const { return info_; }

 private:
  PenInfo info_;
};

// The pixels of a bitmap, shared between copies.
struct BitmapData {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // row by row, 0xAARRGGBB
  int resource_id = 0;              // the bitmap resource it came from, 0 when made here
};

class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;
  // Loads bitmap resource `id` from the resources in force.
  bool LoadBitmap(UINT id);
  bool CreateBitmap(int width, int height, UINT planes = 1, UINT bits_per_pixel = 32, const void* bits = nullptr);
  bool CreateCompatibleBitmap(class CDC* dc, int width, int height);
  bool CreateFromPixels(int width, int height, const std::uint32_t* argb, int resource_id = 0);
  int GetBitmap(BITMAP* out) const;
  CSize GetBitmapDimension() const { return data_ ? CSize(data_->width, data_->height) : CSize(); }
  int ResourceId() const { return data_ ? data_->resource_id : 0; }
  std::shared_ptr<const BitmapData> Data() const { return data_; }
  bool DeleteObject() override {
    data_.reset();
    return CGdiObject::DeleteObject();
  }

 private:
  std::shared_ptr<BitmapData> data_;
};

enum class BrushKind { kSolid, kHatch, kPattern, kNull };
struct BrushInfo {
  BrushKind kind = BrushKind::kSolid;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<const BitmapData> pattern;
  friend bool operator==(const BrushInfo& a, const BrushInfo& b) {
    return a.kind == b.kind && a.color == b.color && a.hatch == b.hatch && a.pattern == b.pattern;
  }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  bool CreateSolidBrush(COLORREF color) {
    info_ = {BrushKind::kSolid, color, 0, nullptr};
    valid_ = true;
    return true;
  }
  bool CreateHatchBrush(int hatch, COLORREF color) {
    info_ = {BrushKind::kHatch, color, hatch, nullptr};
    valid_ = true;
    return true;
  }
  bool CreatePatternBrush(CBitmap* bitmap) {
    if (!bitmap || !bitmap->Data()) return false;
    info_ = {BrushKind::kPattern, 0, 0, bitmap->Data()};
    valid_ = true;
    return true;
  }
  bool CreateSysColorBrush(int index);
  bool CreateNullBrush() {
    info_ = {BrushKind::kNull, 0, 0, nullptr};
    valid_ = true;
    return true;
  }
  const BrushInfo& Info() const { return info_; }

 private:
  BrushInfo info_;
};

class CDC;
class CFont : public CGdiObject {
 public:
  bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision, BYTE quality,
                  BYTE pitch_and_family, const char* face);
  bool CreateFontIndirect(const LOGFONT* lf) {
    lf_ = *lf;
    valid_ = true;
    return true;
  }
  // Point size in tenths of a point; with a device context, its vertical resolution.
  bool CreatePointFont(int point_size_tenths, const char* face, CDC* dc = nullptr);
  bool CreatePointFontIndirect(const LOGFONT* lf, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* out) const {
    *out = lf_;
    return 1;
  }
  const LOGFONT& Info() const { return lf_; }

 private:
  LOGFONT lf_;
};

// ---- Recorded drawing
enum class DrawKind {
  kLine,       // points[0] -> points[1]
  kPolyline,
  kPolygon,
  kRectangle,  // outline with the pen, filled with the brush
  kEllipse,
  kFillRect,   // filled with the brush, no outline
  kEdge,       // a 3-D edge: edge and flags
  kFocusRect,
  kText,
  kBitmap,     // bitmap (part src) into rect
  kPixel,
};

struct DrawOp {
  DrawKind kind = DrawKind::kLine;
  std::vector<CPoint> points;
  CRect rect;
  PenInfo pen;
  BrushInfo brush;
  // Text
  std::string text;  // CP932
  LOGFONT font;      // lfHeight in device pixels
  COLORREF text_color = 0;
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  UINT format = 0;  // DrawText format, or TA_* alignment for TextOut
  bool in_rect = false;  // text placed in `rect` (DrawText, ExtTextOut with a rectangle)
  int char_extra = 0;
  // Bitmap
  std::shared_ptr<const BitmapData> bitmap;
  CRect src;
  DWORD rop = SRCCOPY;
  // Edge
  UINT edge = 0, edge_flags = 0;
};

struct DeviceCaps {
  bool printer = false;
  int horz_res = 1280, vert_res = 1024;  // pixels
  int logpixels_x = 96, logpixels_y = 96;
  int horz_size_mm = 338, vert_size_mm = 270;
  int physical_width = 0, physical_height = 0, physical_offset_x = 0, physical_offset_y = 0;
  int bits_pixel = 32;
};

class CDC : public CObject {
 public:
  CDC();
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // ---- Device
  void SetDeviceCaps(const DeviceCaps& caps) { caps_ = caps; }
  const DeviceCaps& GetDeviceCapsInfo() const { return caps_; }
  int GetDeviceCaps(int index) const;
  bool IsPrinting() const { return printing_; }
  void SetPrinting(bool printing) { printing_ = printing; }
  bool CreateCompatibleDC(CDC* dc);
  bool DeleteDC() { return true; }
  CWnd* GetWindow() const { return window_; }
  void SetWindow(CWnd* wnd) { window_ = wnd; }

  // ---- Mapping
  int SetMapMode(int mode);
  int GetMapMode() const { return map_mode_; }
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(CPoint p) { return SetWindowOrg(p.x, p.y); }
  CPoint GetWindowOrg() const { return window_org_; }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(CPoint p) { return SetViewportOrg(p.x, p.y); }
  CPoint GetViewportOrg() const { return viewport_org_; }
  CPoint OffsetViewportOrg(int dx, int dy);
  CPoint OffsetWindowOrg(int dx, int dy);
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(CSize s) { return SetWindowExt(s.cx, s.cy); }
  CSize GetWindowExt() const;
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(CSize s) { return SetViewportExt(s.cx, s.cy); }
  CSize GetViewportExt() const;
  void LPtoDP(CPoint* pts, int count = 1) const;
  void LPtoDP(CRect* rect) const;
  void LPtoDP(CSize* size) const;
  void DPtoLP(CPoint* pts, int count = 1) const;
  void DPtoLP(CRect* rect) const;
  void DPtoLP(CSize* size) const;

  // ---- Attributes
  COLORREF SetTextColor(COLORREF c) { std::swap(c, text_color_); return c; }
  COLORREF GetTextColor() const { return text_color_; }
  COLORREF SetBkColor(COLORREF c) { std::swap(c, bk_color_); return c; }
  COLORREF GetBkColor() const { return bk_color_; }
  int SetBkMode(int mode) { std::swap(mode, bk_mode_); return mode; }
  int GetBkMode() const { return bk_mode_; }
  UINT SetTextAlign(UINT flags) { std::swap(flags, text_align_); return flags; }
  UINT GetTextAlign() const { return text_align_; }
  int SetTextCharacterExtra(int extra) { std::swap(extra, char_extra_); return extra; }
  int GetTextCharacterExtra() const { return char_extra_; }
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const { return pen_; }
  CBrush* GetCurrentBrush() const { return brush_; }
  CFont* GetCurrentFont() const { return font_; }
  CBitmap* GetCurrentBitmap() const { return bitmap_; }
  int SaveDC();
  bool RestoreDC(int saved);
  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(const CRect* rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int GetClipBox(CRect* rect) const;

  // ---- Drawing (logical coordinates)
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
  bool LineTo(int x, int y);
  bool LineTo(CPoint p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const { return cur_pos_; }
  bool Polyline(const CPoint* pts, int count);
  bool Polygon(const CPoint* pts, int count);
  bool Rectangle(int l, int t, int r, int b);
  bool Rectangle(const CRect* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  bool Ellipse(int l, int t, int r, int b);
  bool Ellipse(const CRect* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
  void FillRect(const CRect* rect, CBrush* brush);
  void FillSolidRect(const CRect* rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(const CRect* rect, CBrush* brush);
  void Draw3dRect(const CRect* rect, COLORREF top_left, COLORREF bottom_right);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right);
  bool DrawEdge(CRect* rect, UINT edge, UINT flags);
  void DrawFocusRect(const CRect* rect);
  bool TextOut(int x, int y, const char* text, int count);
  bool TextOut(int x, int y, const std::string& text) { return TextOut(x, y, text.c_str(), static_cast<int>(text.size())); }
  int DrawText(const char* text, int count, CRect* rect, UINT format);
  int DrawText(const std::string& text, CRect* rect, UINT format) {
    return DrawText(text.c_str(), static_cast<int>(text.size()), rect, format);
  }
  bool ExtTextOut(int x, int y, UINT options, const CRect* rect, const char* text, int count, const int* dx = nullptr);
  bool ExtTextOut(int x, int y, UINT options, const CRect* rect, const std::string& text) {
    return ExtTextOut(x, y, options, rect, text.c_str(), static_cast<int>(text.size()));
  }
  COLORREF SetPixel(int x, int y, COLORREF color);
  bool BitBlt(int x, int y, int width, int height, CDC* src, int xsrc, int ysrc, DWORD rop);
  bool StretchBlt(int x, int y, int width, int height, CDC* src, int xsrc, int ysrc, int src_width, int src_height,
                  DWORD rop);
  // A bitmap (or part of it) into a logical rectangle.
  void DrawBitmap(const CRect& dest, const std::shared_ptr<const BitmapData>& bitmap, const CRect& src, DWORD rop = SRCCOPY);

  // ---- Measures (logical units)
  CSize GetTextExtent(const char* text, int count) const;
  CSize GetTextExtent(const std::string& text) const { return GetTextExtent(text.c_str(), static_cast<int>(text.size())); }
  bool GetTextMetrics(TEXTMETRIC* tm) const;
  // The font in force in device pixels.
  LOGFONT DeviceFont() const;

  // ---- Printing
  int StartDoc(const char* doc_name);
  int EndDoc();
  int AbortDoc();
  int StartPage();
  int EndPage();
  const std::vector<std::vector<DrawOp>>& Pages() const { return pages_; }
  const std::string& DocName() const { return doc_name_; }

  // ---- The record
  const std::vector<DrawOp>& Ops() const { return ops_; }
  std::vector<DrawOp> TakeOps() { return std::move(ops_); }
  void AppendOps(std::vector<DrawOp> ops);
  void ClearOps() { ops_.clear(); }

  // Device scale of the mapping in force.
  double ScaleX() const;
  double ScaleY() const;

 private:
  static std::string ExpandTabs(const std::string& line);
  std::vector<std::string> WrapLine(const std::string& line, int width) const;
  CPoint ToDevice(int x, int y) const;
  CRect ToDevice(int l, int t, int r, int b) const;
  int PenWidthDevice() const;
  void Push(DrawOp op) { ops_.push_back(std::move(op)); }
  // A closed shape takes the selected pen (at device width) and brush.
  void OutlineAndFill(DrawOp& op) const;

  struct Saved;
  DeviceCaps caps_;
  bool printing_ = false;
  CWnd* window_ = nullptr;
  int map_mode_ = MM_TEXT;
  CPoint window_org_, viewport_org_;
  CSize window_ext_{1, 1}, viewport_ext_{1, 1};
  COLORREF text_color_ = RGB(0, 0, 0);
  COLORREF bk_color_ = RGB(255, 255, 255);
  int bk_mode_ = OPAQUE;
  UINT text_align_ = TA_LEFT | TA_TOP;
  int char_extra_ = 0;
  CPen* pen_;
  CBrush* brush_;
  CFont* font_;
  CBitmap* bitmap_ = nullptr;
  CPoint cur_pos_;
  std::optional<CRect> clip_;
  std::vector<std::unique_ptr<Saved>> saved_;
  std::vector<DrawOp> ops_;
  std::vector<std::vector<DrawOp>> pages_;
  std::string doc_name_;
  bool in_page_ = false;
};

// Drawing inside WM_PAINT: what it draws becomes the window's painting.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  struct {
    CRect rcPaint;
    bool fErase = false;
  } m_ps;

 private:
  CWnd* wnd_;
};

// Drawing into a window's client area outside of painting.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  // What was drawn goes to the backend.
  ~CClientDC() override;
};

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
};

// A system colour (COLOR_*), and its brush (owned by the framework).
COLORREF GetSysColor(int index);
CBrush* GetSysColorBrush(int index);
CGdiObject* GetStockObject(int index);
// The framework's dialog font (template font when one is given).
CFont* GetDefaultGuiFont();

// ---- Painting a window (backends and tests)
struct PaintResult {
  std::vector<DrawOp> ops;      // what the window's own code drew
  bool native = false;          // the window asked for the standard look of its kind
  // What the parent answered to the control-colour request, when the window asked.
  bool has_ctl_color = false;
  COLORREF text_color = 0;
  COLORREF bk_color = 0;
  int bk_mode = OPAQUE;
  std::optional<BrushInfo> ctl_brush;
};
// Paints the window now: erase, then WM_PAINT (owner-drawn controls ask their
// owner to draw; controls ask their parent for colours). Clears the invalid mark.
PaintResult PaintWindow(CWnd* wnd, const DeviceCaps* caps = nullptr);

// A list of images of one size, as list views, tab controls and tree views use.
class CImageList : public CObject {
 public:
  bool Create(int cx, int cy, UINT flags, int initial, int grow);
  // Images cut from bitmap resource `bitmap_id`, each `cx` wide; `mask` is the transparent colour.
  bool Create(UINT bitmap_id, int cx, int grow, COLORREF mask);
  int Add(CBitmap* bitmap, COLORREF mask);
  int Add(CBitmap* bitmap, CBitmap* mask);
  int GetImageCount() const { return static_cast<int>(images_.size()); }
  CSize GetImageSize() const { return {cx_, cy_}; }
  bool Draw(CDC* dc, int index, CPoint pt, UINT style);
  COLORREF SetBkColor(COLORREF c) { std::swap(c, bk_); return c; }
  bool DeleteImageList() {
    images_.clear();
    return true;
  }
  std::shared_ptr<const BitmapData> Image(int index) const;

 private:
  int cx_ = 0, cy_ = 0;
  COLORREF bk_ = 0xFFFFFFFF;
  std::vector<std::shared_ptr<BitmapData>> images_;
};
constexpr UINT ILC_MASK = 0x1, ILC_COLOR = 0x0, ILC_COLOR24 = 0x18, ILC_COLOR32 = 0x20;
constexpr UINT ILD_NORMAL = 0, ILD_TRANSPARENT = 1;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF, CLR_DEFAULT = 0xFF000000;

}  // namespace fw
