/*
 * Turns drawing calls into DrawOp records in device pixels instead of painting at once. A call
 * maps its logical coordinates through the current mapping mode, origins and extents, copies the
 * selected pen, brush or font data into the record and hands it to Push, so selecting something
 * else later does not alter what was recorded. Text is measured by the backend with the
 * device-sized font, and the result is scaled back to logical units. Printing collects the records
 * page by page between StartPage and EndPage. The stock objects, system colours, bitmaps, fonts
 * and image lists that drawing relies on are also here.
 */
#include "platform/fw/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/fw/backend.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"

namespace fw {

namespace {

struct Stock {
  CBrush white{RGB(255, 255, 255)}, ltgray{RGB(192, 192, 192)}, gray{RGB(128, 128, 128)}, dkgray{RGB(64, 64, 64)},
      black{RGB(0, 0, 0)}, null;
  CPen white_pen{PS_SOLID, 1, RGB(255, 255, 255)}, black_pen{PS_SOLID, 1, RGB(0, 0, 0)}, null_pen{PS_NULL, 0, 0};
  CFont gui;
  Stock() {
    // This brush is the one member without a colour in its initializer, so it has to be turned
    // into a null brush here.
    null.CreateNullBrush();
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfFaceName = "ＭＳ Ｐゴシック";
    gui.CreateFontIndirect(&lf);
  }
};

// The set is built on first use and never deleted, so pointers to its members stay valid until the
// process ends, even while other static objects are being destroyed.
Stock& S() {
  static Stock* s = new Stock;
  return *s;
}

}  // namespace

// The objects returned are shared by all callers and owned by the set above, so a caller must not
// delete them. Both font indexes give the same font, and an unknown index gives null.
CGdiObject* GetStockObject(int index) {
  Stock& s = S();
  switch (index) {
    case WHITE_BRUSH: return &s.white;
    case LTGRAY_BRUSH: return &s.ltgray;
    case GRAY_BRUSH: return &s.gray;
    case DKGRAY_BRUSH: return &s.dkgray;
    case BLACK_BRUSH: return &s.black;
    case NULL_BRUSH: return &s.null;
    case WHITE_PEN: return &s.white_pen;
    case BLACK_PEN: return &s.black_pen;
    case NULL_PEN: return &s.null_pen;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: return &s.gui;
    default: return nullptr;
  }
}

CFont* GetDefaultGuiFont() { return &S().gui; }

// The colours are fixed and do not follow the user's desktop theme. An index not in the list gives
// black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    default: return RGB(0, 0, 0);
  }
}

// Makes one brush per index on first request and hands out the same one afterwards. The lock
// covers both lookup and creation. The map holds pointers to the brushes, so a returned address
// stays good when other indexes are added; the map keeps ownership.
CBrush* GetSysColorBrush(int index) {
  static std::mutex mu;
  static auto* brushes = new std::map<int, std::unique_ptr<CBrush>>;
  std::lock_guard lock(mu);
  auto& b = (*brushes)[index];
  if (!b) b = std::make_unique<CBrush>(GetSysColor(index));
  return b.get();
}

bool CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

// ---- Bitmaps and fonts

bool CBitmap::LoadBitmap(UINT id) {
  const win::ResBitmap* r = FindBitmapResource(static_cast<int>(id));
  if (!r) return false;
  return CreateFromPixels(r->width, r->height, r->argb, static_cast<int>(id));
}

// The pixels are stored as 32-bit values whatever depth is passed, so bits must point to width *
// height such values. Without bits the bitmap starts opaque black, and a negative size counts as
// zero when the storage is sized.
bool CBitmap::CreateBitmap(int width, int height, UINT, UINT, const void* bits) {
  auto d = std::make_shared<BitmapData>();
  d->width = width;
  d->height = height;
  d->argb.assign(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), 0xFF000000u);
  if (bits) std::memcpy(d->argb.data(), bits, d->argb.size() * sizeof(std::uint32_t));
  data_ = std::move(d);
  valid_ = true;
  return true;
}

bool CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  // A target for drawing: its pixels are what gets drawn into a memory device context.
  auto d = std::make_shared<BitmapData>();
  // Only the size is set and argb stays empty. BitBlt and StretchBlt test for that emptiness to
  // tell a drawing target from a bitmap with pixels of its own.
  d->width = width;
  d->height = height;
  data_ = std::move(d);
  valid_ = true;
  return true;
}

// A null argb keeps the size but leaves the pixels empty. New data replaces the old block instead
// of overwriting it, so a DrawOp that still shares the old block keeps its picture.
bool CBitmap::CreateFromPixels(int width, int height, const std::uint32_t* argb, int resource_id) {
  auto d = std::make_shared<BitmapData>();
  d->width = width;
  d->height = height;
  d->resource_id = resource_id;
  if (argb) d->argb.assign(argb, argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  data_ = std::move(d);
  valid_ = true;
  return true;
}

// Returns 0 and leaves out untouched when there is no data. A row is four bytes per pixel, so a
// width of 10 gives 40.
int CBitmap::GetBitmap(BITMAP* out) const {
  if (!data_) return 0;
  out->bmWidth = data_->width;
  out->bmHeight = data_->height;
  out->bmWidthBytes = data_->width * 4;
  out->bmPlanes = 1;
  out->bmBitsPixel = 32;
  return static_cast<int>(sizeof(BITMAP));
}

bool CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision,
                       BYTE quality, BYTE pitch_and_family, const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic != 0;
  lf.lfUnderline = underline != 0;
  lf.lfStrikeOut = strike_out != 0;
  lf.lfCharSet = char_set;
  lf.lfOutPrecision = out_precision;
  lf.lfClipPrecision = clip_precision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitch_and_family;
  lf.lfFaceName = face ? face : "";
  return CreateFontIndirect(&lf);
}

bool CFont::CreatePointFont(int point_size_tenths, const char* face, CDC* dc) {
  LOGFONT lf;
  // The height field carries tenths of a point only until CreatePointFontIndirect converts it.
  lf.lfHeight = point_size_tenths;
  lf.lfFaceName = face ? face : "";
  return CreatePointFontIndirect(&lf, dc);
}

bool CFont::CreatePointFontIndirect(const LOGFONT* in, CDC* dc) {
  LOGFONT lf = *in;
  const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : GetBackend().ScreenDpi();
  // There are 72 points to an inch and the height is in tenths, hence 720: 90 (nine points) at 96
  // dpi gives 96 * 90 / 720 = 12 pixels.
  int device = dpi * lf.lfHeight / 720;
  if (dc) {
    // Dividing by the scale gives a logical height that DeviceFont multiplies back. In MM_TWIPS at
    // 96 dpi the scale is 1/15, so 12 pixels become 180 units and are 12 pixels again when drawn.
    const double s = std::abs(dc->ScaleY());
    if (s > 0) device = static_cast<int>(std::lround(device / s));
  }
  // A negative height asks for the character height rather than the cell height, so the sign is
  // forced whatever the caller passed.
  lf.lfHeight = -std::abs(device);
  return CreateFontIndirect(&lf);
}

// ---- CDC

struct CDC::Saved {
  int map_mode;
  CPoint window_org, viewport_org;
  CSize window_ext, viewport_ext;
  COLORREF text_color, bk_color;
  int bk_mode;
  UINT text_align;
  int char_extra;
  // These are borrowed pointers, so the objects must outlive the saved state that names them.
  CPen* pen;
  CBrush* brush;
  CFont* font;
  CBitmap* bitmap;
  std::optional<CRect> clip;
};

CDC::CDC()
    : pen_(static_cast<CPen*>(GetStockObject(BLACK_PEN))),
      brush_(static_cast<CBrush*>(GetStockObject(WHITE_BRUSH))),
      font_(GetDefaultGuiFont()) {
  const CSize s = GetBackend().ScreenSize();
  caps_.horz_res = s.cx;
  caps_.vert_res = s.cy;
  caps_.logpixels_x = caps_.logpixels_y = GetBackend().ScreenDpi();
  // Millimetres are pixels * 25.4 / dpi, with both sides multiplied by ten to stay in integers:
  // 1920 pixels at 96 dpi give 1920 * 254 / 960 = 508.
  caps_.horz_size_mm = s.cx * 254 / (caps_.logpixels_x * 10);
  caps_.vert_size_mm = s.cy * 254 / (caps_.logpixels_y * 10);
}

CDC::~CDC() = default;

// A memory context takes over the resolution of the given one but always reports itself as a
// display, even when made from a printer. With null it keeps the screen values set by the
// constructor.
bool CDC::CreateCompatibleDC(CDC* dc) {
  if (dc) {
    caps_ = dc->caps_;
    caps_.printer = false;
  }
  return true;
}

int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    case TECHNOLOGY: return caps_.printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE: return caps_.horz_size_mm;
    case VERTSIZE: return caps_.vert_size_mm;
    case HORZRES: return caps_.horz_res;
    case VERTRES: return caps_.vert_res;
    case BITSPIXEL: return caps_.bits_pixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800;
    case LOGPIXELSX: return caps_.logpixels_x;
    case LOGPIXELSY: return caps_.logpixels_y;
    // A zero physical size means none was set, so the drawable size is reported instead.
    case PHYSICALWIDTH: return caps_.physical_width ? caps_.physical_width : caps_.horz_res;
    case PHYSICALHEIGHT: return caps_.physical_height ? caps_.physical_height : caps_.vert_res;
    case PHYSICALOFFSETX: return caps_.physical_offset_x;
    case PHYSICALOFFSETY: return caps_.physical_offset_y;
    default: return 0;
  }
}

namespace {
// Logical units per inch for the modes with a fixed unit; MM_LOMETRIC counts tenths of a
// millimetre, so 254. The result 0 marks MM_TEXT and the two modes with free extents, and callers
// use it as a yes or no test.
int UnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}
}  // namespace

// Device pixels per logical unit across. Fixed-unit modes derive it from the dpi, the others from
// the ratio of viewport to window extent, and a zero window extent falls back to 1 to avoid a
// division by zero.
double CDC::ScaleX() const {
  if (map_mode_ == MM_TEXT) return 1.0;
  if (const int upi = UnitsPerInch(map_mode_)) return static_cast<double>(caps_.logpixels_x) / upi;
  if (window_ext_.cx == 0) return 1.0;
  double sx = static_cast<double>(viewport_ext_.cx) / window_ext_.cx;
  if (map_mode_ == MM_ISOTROPIC && window_ext_.cy != 0) {
    const double sy = static_cast<double>(viewport_ext_.cy) / window_ext_.cy;
    // Isotropic mode needs equal scales on both axes, so both take the smaller magnitude while
    // each keeps its own sign. A 200 by 100 viewport over a 100 by 100 window gives 2 and 1, so
    // both become 1.
    const double m = std::min(std::abs(sx), std::abs(sy));
    sx = sx < 0 ? -m : m;
  }
  return sx;
}

double CDC::ScaleY() const {
  if (map_mode_ == MM_TEXT) return 1.0;
  // In the fixed-unit modes y grows upwards while device rows grow downwards, hence the minus
  // sign: MM_LOENGLISH at 96 dpi gives -0.96.
  if (const int upi = UnitsPerInch(map_mode_)) return -static_cast<double>(caps_.logpixels_y) / upi;
  if (window_ext_.cy == 0) return 1.0;
  double sy = static_cast<double>(viewport_ext_.cy) / window_ext_.cy;
  if (map_mode_ == MM_ISOTROPIC && window_ext_.cx != 0) {
    const double sx = static_cast<double>(viewport_ext_.cx) / window_ext_.cx;
    const double m = std::min(std::abs(sx), std::abs(sy));
    sy = sy < 0 ? -m : m;
  }
  return sy;
}

int CDC::SetMapMode(int mode) {
  // After the swap the parameter holds the previous mode, which is what gets returned.
  std::swap(mode, map_mode_);
  return mode;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  const CPoint old = window_org_;
  window_org_ = {x, y};
  return old;
}
CPoint CDC::SetViewportOrg(int x, int y) {
  const CPoint old = viewport_org_;
  viewport_org_ = {x, y};
  return old;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  const CPoint old = viewport_org_;
  viewport_org_.Offset(dx, dy);
  return old;
}
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  const CPoint old = window_org_;
  window_org_.Offset(dx, dy);
  return old;
}
// Extents can be changed only in the isotropic and anisotropic modes; in any other mode the call
// changes nothing and just reports the extent in force.
CSize CDC::SetWindowExt(int cx, int cy) {
  const CSize old = GetWindowExt();
  if (map_mode_ == MM_ISOTROPIC || map_mode_ == MM_ANISOTROPIC) window_ext_ = {cx, cy};
  return old;
}
CSize CDC::SetViewportExt(int cx, int cy) {
  const CSize old = GetViewportExt();
  if (map_mode_ == MM_ISOTROPIC || map_mode_ == MM_ANISOTROPIC) viewport_ext_ = {cx, cy};
  return old;
}
// The fixed-unit modes report units per inch here and dots per inch in GetViewportExt, so viewport
// over window gives the same ratio as ScaleX and ScaleY.
CSize CDC::GetWindowExt() const {
  if (const int upi = UnitsPerInch(map_mode_)) return {upi, upi};
  if (map_mode_ == MM_TEXT) return {1, 1};
  return window_ext_;
}
CSize CDC::GetViewportExt() const {
  if (UnitsPerInch(map_mode_)) return {caps_.logpixels_x, -caps_.logpixels_y};
  if (map_mode_ == MM_TEXT) return {1, 1};
  return viewport_ext_;
}

// Takes off the window origin, scales, rounds, then adds the viewport origin, which is already in
// pixels. In MM_LOENGLISH at 96 dpi with both origins at zero, (100, -50) becomes (96, 48).
CPoint CDC::ToDevice(int x, int y) const {
  return {static_cast<int>(std::lround((x - window_org_.x) * ScaleX())) + viewport_org_.x,
          static_cast<int>(std::lround((y - window_org_.y) * ScaleY())) + viewport_org_.y};
}

CRect CDC::ToDevice(int l, int t, int r, int b) const {
  const CPoint a = ToDevice(l, t), z = ToDevice(r, b);
  CRect rc(a.x, a.y, z.x, z.y);
  // A negative scale swaps the edges, so they are put back in order before the rectangle goes into
  // a record.
  rc.NormalizeRect();
  return rc;
}

void CDC::LPtoDP(CPoint* pts, int count) const {
  for (int i = 0; i < count; ++i) pts[i] = ToDevice(pts[i].x, pts[i].y);
}
void CDC::LPtoDP(CRect* r) const {
  // Unlike the rectangle form of ToDevice this does not reorder the edges, so with an upward y
  // axis the top can end up greater than the bottom.
  const CPoint a = ToDevice(r->left, r->top), z = ToDevice(r->right, r->bottom);
  *r = CRect(a.x, a.y, z.x, z.y);
}
// A size has no position, so the origins play no part, and the absolute scale keeps an upward axis
// from turning it negative.
void CDC::LPtoDP(CSize* s) const {
  s->cx = static_cast<int>(std::lround(s->cx * std::abs(ScaleX())));
  s->cy = static_cast<int>(std::lround(s->cy * std::abs(ScaleY())));
}
// The reverse of ToDevice, with the steps undone in the opposite order. Both directions round, so
// a round trip can lose detail: in MM_LOMETRIC at 96 dpi, x = 1 maps to pixel 0 and comes back as
// 0.
void CDC::DPtoLP(CPoint* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    pts[i].x = static_cast<int>(std::lround((pts[i].x - viewport_org_.x) / ScaleX())) + window_org_.x;
    pts[i].y = static_cast<int>(std::lround((pts[i].y - viewport_org_.y) / ScaleY())) + window_org_.y;
  }
}
void CDC::DPtoLP(CRect* r) const {
  CPoint p[2] = {r->TopLeft(), r->BottomRight()};
  DPtoLP(p, 2);
  *r = CRect(p[0].x, p[0].y, p[1].x, p[1].y);
}
void CDC::DPtoLP(CSize* s) const {
  s->cx = static_cast<int>(std::lround(s->cx / std::abs(ScaleX())));
  s->cy = static_cast<int>(std::lround(s->cy / std::abs(ScaleY())));
}

CPen* CDC::SelectObject(CPen* pen) {
  CPen* old = pen_;
  // Null leaves the current pen in place, because the drawing calls use pen_ without testing it.
  // The brush and font overloads do the same. The context does not own what is selected, so the
  // object must live as long as it stays selected.
  if (pen) pen_ = pen;
  return old;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* old = brush_;
  if (brush) brush_ = brush;
  return old;
}
CFont* CDC::SelectObject(CFont* font) {
  CFont* old = font_;
  if (font) font_ = font;
  return old;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  CBitmap* old = bitmap_;
  // Null is accepted here and deselects the bitmap, so readers of bitmap_ test it first.
  bitmap_ = bitmap;
  return old;
}
CGdiObject* CDC::SelectStockObject(int index) {
  CGdiObject* o = GetStockObject(index);
  // The run-time type of the object picks the overload. An unknown index yields null, which fails
  // all three casts and returns null.
  if (auto* b = dynamic_cast<CBrush*>(o)) return SelectObject(b);
  if (auto* p = dynamic_cast<CPen*>(o)) return SelectObject(p);
  if (auto* f = dynamic_cast<CFont*>(o)) return SelectObject(f);
  return nullptr;
}

int CDC::SaveDC() {
  saved_.push_back(std::make_unique<Saved>(Saved{map_mode_, window_org_, viewport_org_, window_ext_, viewport_ext_,
                                                 text_color_, bk_color_, bk_mode_, text_align_, char_extra_, pen_,
                                                 brush_, font_, bitmap_, clip_}));
  // The new depth doubles as the level number to pass to RestoreDC, counting from 1.
  return static_cast<int>(saved_.size());
}

bool CDC::RestoreDC(int saved) {
  if (saved_.empty()) return false;
  // A negative argument counts back from the latest save and a positive one names a level. With
  // three saved, -1 gives index 2 and 2 gives index 1. An argument of 0, or -5 with three saved,
  // wraps to a huge unsigned value and is refused by the next test.
  std::size_t keep = saved < 0 ? saved_.size() - static_cast<std::size_t>(-saved) : static_cast<std::size_t>(saved - 1);
  if (keep >= saved_.size()) return false;
  // The state is copied first because the resize destroys it along with the levels saved after it.
  const Saved s = *saved_[keep];
  saved_.resize(keep);
  map_mode_ = s.map_mode;
  window_org_ = s.window_org;
  viewport_org_ = s.viewport_org;
  window_ext_ = s.window_ext;
  viewport_ext_ = s.viewport_ext;
  text_color_ = s.text_color;
  bk_color_ = s.bk_color;
  bk_mode_ = s.bk_mode;
  text_align_ = s.text_align;
  char_extra_ = s.char_extra;
  pen_ = s.pen;
  brush_ = s.brush;
  font_ = s.font;
  bitmap_ = s.bitmap;
  clip_ = s.clip;
  return true;
}

// The clip is kept in device pixels, so changing the mapping later does not move it. The first
// call sets it and further calls can only narrow it; RestoreDC brings a wider one back. The result
// is 1 for an empty clip and 2 otherwise.
int CDC::IntersectClipRect(int l, int t, int r, int b) {
  const CRect d = ToDevice(l, t, r, b);
  if (clip_) {
    CRect x;
    x.IntersectRect(*clip_, d);
    clip_ = x;
  } else {
    clip_ = d;
  }
  return clip_->IsRectEmpty() ? 1 : 2;
}

// The width follows the horizontal scale and never falls below one pixel, so thin pens stay
// visible. A width of 10 in MM_LOMETRIC at 96 dpi is 3.78, which rounds to 4.
int CDC::PenWidthDevice() const {
  const PenInfo& p = pen_->Info();
  if (p.width <= 1 && map_mode_ == MM_TEXT) return std::max(p.width, 1);
  const int w = static_cast<int>(std::lround(p.width * std::abs(ScaleX())));
  return std::max(w, 1);
}

CPoint CDC::MoveTo(int x, int y) {
  const CPoint old = cur_pos_;
  // The position is kept in logical units and nothing is recorded; LineTo maps it with whatever
  // mapping is in force when the line is drawn.
  cur_pos_ = {x, y};
  return old;
}

bool CDC::LineTo(int x, int y) {
  DrawOp op;
  op.kind = DrawKind::kLine;
  op.points = {ToDevice(cur_pos_.x, cur_pos_.y), ToDevice(x, y)};
  op.pen = pen_->Info();
  op.pen.width = PenWidthDevice();
  Push(std::move(op));
  // The end point becomes the start of the next line, so a run of LineTo calls draws a connected
  // path. Polyline and Polygon leave this position alone.
  cur_pos_ = {x, y};
  return true;
}

bool CDC::Polyline(const CPoint* pts, int count) {
  if (count < 2) return false;
  DrawOp op;
  op.kind = DrawKind::kPolyline;
  for (int i = 0; i < count; ++i) op.points.push_back(ToDevice(pts[i].x, pts[i].y));
  op.pen = pen_->Info();
  op.pen.width = PenWidthDevice();
  Push(std::move(op));
  return true;
}

bool CDC::Polygon(const CPoint* pts, int count) {
  if (count < 2) return false;
  DrawOp op;
  op.kind = DrawKind::kPolygon;
  for (int i = 0; i < count; ++i) op.points.push_back(ToDevice(pts[i].x, pts[i].y));
  OutlineAndFill(op);
  Push(std::move(op));
  return true;
}

// Shared by the closed shapes. The pen and brush data are copied into the record, with the pen
// width already turned into pixels.
void CDC::OutlineAndFill(DrawOp& op) const {
  op.pen = pen_->Info();
  op.pen.width = PenWidthDevice();
  op.brush = brush_->Info();
}

bool CDC::Rectangle(int l, int t, int r, int b) {
  DrawOp op;
  op.kind = DrawKind::kRectangle;
  op.rect = ToDevice(l, t, r, b);
  OutlineAndFill(op);
  Push(std::move(op));
  return true;
}

bool CDC::Ellipse(int l, int t, int r, int b) {
  DrawOp op;
  op.kind = DrawKind::kEllipse;
  op.rect = ToDevice(l, t, r, b);
  OutlineAndFill(op);
  Push(std::move(op));
  return true;
}

void CDC::FillRect(const CRect* rect, CBrush* brush) {
  if (!rect || !brush) return;
  DrawOp op;
  op.kind = DrawKind::kFillRect;
  op.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  op.brush = brush->Info();
  Push(std::move(op));
}

void CDC::FillSolidRect(const CRect* rect, COLORREF color) {
  if (!rect) return;
  // As the platform's: the background colour stays set to the fill colour.
  bk_color_ = color;
  DrawOp op;
  op.kind = DrawKind::kFillRect;
  op.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  op.brush = {BrushKind::kSolid, color, 0, nullptr};
  Push(std::move(op));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  CRect r(x, y, x + cx, y + cy);
  // A negative width or height extends left or up from the starting point, which Draw3dRect relies
  // on for its right and bottom edges.
  r.NormalizeRect();
  FillSolidRect(&r, color);
}

void CDC::FrameRect(const CRect* rect, CBrush* brush) {
  if (!rect || !brush) return;
  DrawOp op;
  op.kind = DrawKind::kRectangle;
  op.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  // The frame is a rectangle with a one-pixel pen in the brush's colour. The null brush leaves the
  // inside untouched, and the width is not scaled by the mapping.
  op.pen = {PS_SOLID, 1, brush->Info().color};
  op.brush = {BrushKind::kNull, 0, 0, nullptr};
  Push(std::move(op));
}

void CDC::Draw3dRect(const CRect* rect, COLORREF top_left, COLORREF bottom_right) {
  Draw3dRect(rect->left, rect->top, rect->Width(), rect->Height(), top_left, bottom_right);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
  // Top and left edges in the first colour, right and bottom in the second.
  FillSolidRect(x, y, cx - 1, 1, top_left);
  FillSolidRect(x, y, 1, cy - 1, top_left);
  // The width of -1 reaches back from x + cx to cover the last column. For a 10 by 10 box at the
  // origin the top and left lines cover positions 0 to 8, while the right line fills column 9 and
  // the bottom line row 9 in full, so the corners they share with the first colour's lines belong
  // to the second.
  FillSolidRect(x + cx, y, -1, cy, bottom_right);
  FillSolidRect(x, y + cy, cx, -1, bottom_right);
}

bool CDC::DrawEdge(CRect* rect, UINT edge, UINT flags) {
  if (!rect) return false;
  DrawOp op;
  op.kind = DrawKind::kEdge;
  op.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  op.edge = edge;
  op.edge_flags = flags;
  Push(std::move(op));
  if (flags & BF_ADJUST) {
    // Each of the outer and inner borders present takes one unit, so an edge with both shrinks the
    // rectangle by 2, and only on the sides named in the flags. The record was made before this
    // and keeps the full rectangle.
    const int w = ((edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) ? 1 : 0) + ((edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) ? 1 : 0);
    if (flags & BF_LEFT) rect->left += w;
    if (flags & BF_TOP) rect->top += w;
    if (flags & BF_RIGHT) rect->right -= w;
    if (flags & BF_BOTTOM) rect->bottom -= w;
  }
  return true;
}

void CDC::DrawFocusRect(const CRect* rect) {
  if (!rect) return;
  DrawOp op;
  op.kind = DrawKind::kFocusRect;
  op.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  Push(std::move(op));
}

// Gives the selected font with its sizes in device pixels. Only the magnitude of the scale is
// applied, so the sign of the height, which carries meaning, is preserved.
LOGFONT CDC::DeviceFont() const {
  LOGFONT lf = font_->Info();
  if (lf.lfHeight == 0) lf.lfHeight = -12;
  lf.lfHeight = static_cast<int>(std::lround(lf.lfHeight * std::abs(ScaleY())));
  // A small height can round to zero, which would then be read as a request for the default
  // height, so it is held at one pixel.
  if (lf.lfHeight == 0) lf.lfHeight = -1;
  lf.lfWidth = static_cast<int>(std::lround(lf.lfWidth * std::abs(ScaleX())));
  return lf;
}

bool CDC::TextOut(int x, int y, const char* text, int count) {
  DrawOp op;
  op.kind = DrawKind::kText;
  op.points = {ToDevice(x, y)};
  // Null text or a negative count gives an empty string instead of a huge length after the cast.
  op.text.assign(text ? text : "", text ? static_cast<std::size_t>(std::max(count, 0)) : 0);
  op.font = DeviceFont();
  op.text_color = text_color_;
  op.bk_color = bk_color_;
  op.bk_mode = bk_mode_;
  op.format = text_align_;
  op.char_extra = char_extra_;
  Push(std::move(op));
  return true;
}

// A stop every eight characters, as the platform's static text keeps them.
std::string CDC::ExpandTabs(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    // The body runs before the test, so a tab that already stands on a stop still moves on by
    // eight. In "ab\tc" six blanks are added and c lands in column 8. Columns are counted in
    // bytes, so a double-byte character takes two.
    do out += ' ';
    while (out.size() % 8 != 0);
  }
  return out;
}

// The pieces of one line that fit `width`: broken after a blank, or between
// characters where a word is wider than the line (a double-byte character is
// a word of its own, as Japanese text breaks).
std::vector<std::string> CDC::WrapLine(const std::string& line, int width) const {
  std::vector<std::string> pieces;
  // One piece always comes back, so DrawText counts an empty line as a line too.
  if (width <= 0 || line.empty()) return {line};
  // begin is where the current piece starts, x is its width up to i, and last_break is the latest
  // place at which it may be cut.
  std::size_t begin = 0, last_break = std::string::npos;
  int x = 0;
  for (std::size_t i = 0; i < line.size();) {
    const bool dbcs = win::IsDbcsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size();
    const std::size_t n = dbcs ? 2 : 1;
    const int w = GetTextExtent(line.c_str() + i, static_cast<int>(n)).cx;
    // Requiring i > begin lets a piece take at least one character even when that is wider than
    // the line; without it the loop would never advance.
    if (x + w > width && i > begin) {
      // With 6 pixels per character and a width of 24, "aa bb" overflows at the second b. The cut
      // falls at 3, after the blank, giving "aa " and then "bb".
      const std::size_t cut = last_break != std::string::npos && last_break > begin ? last_break : i;
      pieces.push_back(line.substr(begin, cut - begin));
      begin = cut;
      while (begin < line.size() && line[begin] == ' ') ++begin;  // a blank at the break is not shown
      last_break = std::string::npos;
      // The characters between the cut and i already belong to the new piece, so their width is
      // measured again; in the example that is the first b, 6 pixels. The continue then tests the
      // character at i against the new piece.
      x = begin < i ? GetTextExtent(line.c_str() + begin, static_cast<int>(i - begin)).cx : 0;
      // Skipping blanks can carry begin past i, so i has to catch up before the loop goes on.
      if (begin > i) i = begin;
      continue;
    }
    x += w;
    i += n;
    // A cut is allowed after a blank, after a double-byte character, and just before one that
    // follows single-byte text.
    if (dbcs || line[i - 1] == ' ') last_break = i;
    else if (i < line.size() && win::IsDbcsLeadByte(static_cast<unsigned char>(line[i]))) last_break = i;
  }
  pieces.push_back(line.substr(begin));
  return pieces;
}

int CDC::DrawText(const char* text, int count, CRect* rect, UINT format) {
  if (!rect) return 0;
  // A negative count means the text runs up to its terminating zero.
  std::string t(text ? text : "", text ? static_cast<std::size_t>(count < 0 ? std::strlen(text) : static_cast<std::size_t>(count)) : 0);
  // Lines: the text's own line breaks (single-line text keeps one line).
  int lines = 1;
  CSize widest;
  if (format & DT_SINGLELINE) {
    widest = GetTextExtent(t);
  } else {
    std::size_t start = 0;
    lines = 0;
    const int width = std::abs(rect->right - rect->left);
    while (true) {
      const std::size_t nl = t.find('\n', start);
      std::string line = t.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      // Lines end at the newline, so for a CR LF pair the CR would otherwise be measured as a
      // character.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (format & DT_EXPANDTABS) line = ExpandTabs(line);
      for (const std::string& piece : (format & DT_WORDBREAK) ? WrapLine(line, width) : std::vector<std::string>{line}) {
        const CSize e = GetTextExtent(piece);
        widest.cx = std::max(widest.cx, e.cx);
        widest.cy = std::max(widest.cy, e.cy);
        ++lines;
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  // All lines are given the height of the tallest, so three lines of 12 units make 36.
  const int height = widest.cy * lines;
  // This mode only measures: the rectangle is resized and nothing is recorded. With an upward y
  // axis the bottom lies at a smaller value, so a top of 0 and a height of 36 give a bottom of
  // -36.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest.cx;
    rect->bottom = rect->top + (ScaleY() < 0 ? -height : height);
    return height;
  }
  DrawOp op;
  op.kind = DrawKind::kText;
  op.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  op.in_rect = true;
  // The record holds the whole text and the format flags; the lines split above serve only to
  // measure.
  op.text = std::move(t);
  op.font = DeviceFont();
  op.text_color = text_color_;
  op.bk_color = bk_color_;
  op.bk_mode = bk_mode_;
  op.format = format;
  op.char_extra = char_extra_;
  Push(std::move(op));
  return height;
}

bool CDC::ExtTextOut(int x, int y, UINT options, const CRect* rect, const char* text, int count, const int*) {
  // The background is pushed before the text so that the text lies over it. It is filled even when
  // there is no text, so a call with an empty string can serve to paint a rectangle.
  if ((options & ETO_OPAQUE) && rect) {
    DrawOp fill;
    fill.kind = DrawKind::kFillRect;
    fill.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
    fill.brush = {BrushKind::kSolid, bk_color_, 0, nullptr};
    Push(std::move(fill));
  }
  if (!text || count <= 0) return true;
  DrawOp op;
  op.kind = DrawKind::kText;
  op.points = {ToDevice(x, y)};
  // The rectangle goes into the text record only when clipping was asked for; the position still
  // comes from the point.
  if (rect && (options & ETO_CLIPPED)) {
    op.rect = ToDevice(rect->left, rect->top, rect->right, rect->bottom);
  }
  op.text.assign(text, static_cast<std::size_t>(count));
  op.font = DeviceFont();
  op.text_color = text_color_;
  op.bk_color = bk_color_;
  op.bk_mode = (options & ETO_OPAQUE) ? OPAQUE : bk_mode_;
  op.format = text_align_;
  op.char_extra = char_extra_;
  Push(std::move(op));
  return true;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  DrawOp op;
  op.kind = DrawKind::kPixel;
  op.points = {ToDevice(x, y)};
  // The pixel's colour travels in the pen. The return value is the colour asked for, not one read
  // back from a surface.
  op.pen = {PS_SOLID, 1, color};
  Push(std::move(op));
  return color;
}

// The record shares the pixels instead of copying them. dest is in logical units, while src is in
// the bitmap's own pixels and is not mapped.
void CDC::DrawBitmap(const CRect& dest, const std::shared_ptr<const BitmapData>& bitmap, const CRect& src, DWORD rop) {
  DrawOp op;
  op.kind = DrawKind::kBitmap;
  op.rect = ToDevice(dest.left, dest.top, dest.right, dest.bottom);
  op.bitmap = bitmap;
  op.src = src;
  op.rop = rop;
  Push(std::move(op));
}

namespace {
void Translate(DrawOp& op, int dx, int dy) {
  for (CPoint& p : op.points) p.Offset(dx, dy);
  op.rect.OffsetRect(dx, dy);
}
}  // namespace

bool CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xsrc, int ysrc, DWORD rop) {
  // These three operations need no source, so they come before the test for a null src and become
  // plain fills.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
    DrawOp op;
    op.kind = DrawKind::kFillRect;
    op.rect = ToDevice(x, y, x + width, y + height);
    op.brush = rop == PATCOPY ? brush_->Info()
                              : BrushInfo{BrushKind::kSolid, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255), 0, nullptr};
    Push(std::move(op));
    return true;
  }
  if (!src) return false;
  const CPoint d = ToDevice(x, y);
  const CPoint s = src->ToDevice(xsrc, ysrc);
  CBitmap* b = src->bitmap_;
  if (b && b->Data() && !b->Data()->argb.empty()) {
    DrawOp op;
    op.kind = DrawKind::kBitmap;
    op.rect = ToDevice(x, y, x + width, y + height);
    op.bitmap = b->Data();
    // The source area gets the size of the mapped destination, so pixels are copied one to one
    // without stretching.
    op.src = CRect(s.x, s.y, s.x + op.rect.Width(), s.y + op.rect.Height());
    op.rop = rop;
    Push(std::move(op));
    return true;
  }
  // A memory surface drawn into: its drawing moves over.
  for (DrawOp op : src->ops_) {
    // Each record is a copy, so the source keeps its drawing and can be copied from again. The
    // shift is the difference between the two device points: from (10, 0) to (50, 20) everything
    // moves by (40, 20).
    Translate(op, d.x - s.x, d.y - s.y);
    Push(std::move(op));
  }
  return true;
}

bool CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xsrc, int ysrc, int src_width,
                     int src_height, DWORD rop) {
  if (!src) return false;
  CBitmap* b = src->bitmap_;
  if (b && b->Data() && !b->Data()->argb.empty()) {
    DrawOp op;
    op.kind = DrawKind::kBitmap;
    op.rect = ToDevice(x, y, x + width, y + height);
    op.bitmap = b->Data();
    // The source keeps its own width and height here, so a difference from the destination's size
    // stretches the picture.
    op.src = CRect(xsrc, ysrc, xsrc + src_width, ysrc + src_height);
    op.rop = rop;
    Push(std::move(op));
    return true;
  }
  return BitBlt(x, y, width, height, src, xsrc, ysrc, rop);
}

// Measures with the font in device pixels, then divides by the scale so that the result fits the
// caller's logical units. The extra spacing is added once per byte, before that division.
CSize CDC::GetTextExtent(const char* text, int count) const {
  const std::string_view t(text ? text : "", text ? static_cast<std::size_t>(std::max(count, 0)) : 0);
  CSize s = GetBackend().TextExtent(DeviceFont(), t);
  s.cx += char_extra_ * static_cast<int>(t.size());
  const double sx = std::abs(ScaleX()), sy = std::abs(ScaleY());
  return {static_cast<int>(std::lround(s.cx / sx)), static_cast<int>(std::lround(s.cy / sy))};
}

// The figures are estimated from the font height, not read from a font. For 12 pixels at scale 1
// the ascent is 10.32, rounded to 10, and the average width is 6.
bool CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  const LOGFONT lf = DeviceFont();
  const int h = std::abs(lf.lfHeight);
  const double sy = std::abs(ScaleY()), sx = std::abs(ScaleX());
  tm->tmHeight = static_cast<int>(std::lround(h / sy));
  tm->tmAscent = static_cast<int>(std::lround(h * 0.86 / sy));
  // Taken as the remainder, so ascent and descent always add up to the height despite rounding.
  tm->tmDescent = tm->tmHeight - tm->tmAscent;
  tm->tmInternalLeading = 0;
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = static_cast<int>(std::lround((h / 2) / sx));
  tm->tmMaxCharWidth = static_cast<int>(std::lround(h / sx));
  tm->tmWeight = lf.lfWeight;
  return true;
}

int CDC::StartDoc(const char* doc_name) {
  doc_name_ = doc_name ? doc_name : "";
  pages_.clear();
  printing_ = true;
  return 1;
}
int CDC::EndDoc() {
  // A page still open is closed first, so its drawing is not lost from the document.
  if (in_page_) EndPage();
  return 1;
}
int CDC::AbortDoc() {
  ops_.clear();
  in_page_ = false;
  return 1;
}
int CDC::StartPage() {
  // Whatever was drawn before the page started is dropped and does not appear on it.
  ops_.clear();
  in_page_ = true;
  return 1;
}
int CDC::EndPage() {
  // The records gathered since StartPage become one entry in pages_, so the entries stand in
  // printing order.
  pages_.push_back(TakeOps());
  ops_.clear();
  in_page_ = false;
  return 1;
}

void CDC::AppendOps(std::vector<DrawOp> ops) {
  // These go straight into ops_ without passing through Push or the mapping, so they must already
  // be in device pixels.
  for (auto& op : ops) ops_.push_back(std::move(op));
}

// ---- Image lists

bool CImageList::Create(int cx, int cy, UINT, int, int) {
  cx_ = cx;
  cy_ = cy;
  images_.clear();
  // A size of zero or less is reported as failure, though the size has been stored and the old
  // images are gone by then.
  return cx > 0 && cy > 0;
}

bool CImageList::Create(UINT bitmap_id, int cx, int, COLORREF mask) {
  CBitmap b;
  if (!b.LoadBitmap(bitmap_id)) return false;
  cx_ = cx;
  // The bitmap is a horizontal strip: its full height becomes the image height, and Add cuts it
  // into pieces cx wide.
  cy_ = b.GetBitmapDimension().cy;
  images_.clear();
  return Add(&b, mask) >= 0;
}

// Cuts the bitmap into images cx_ wide and returns the index of the first one added. A strip 64
// wide with cx_ of 16 adds four; if three were there already, the result is 3. Columns left over
// at the right are ignored, and a strip narrower than one image gives -1.
int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  if (!bitmap || !bitmap->Data() || cx_ <= 0) return -1;
  const BitmapData& d = *bitmap->Data();
  const int first = static_cast<int>(images_.size());
  const int n = d.width / cx_;
  // The mask colour in the pixels' layout (0xRRGGBB of a COLORREF 0xBBGGRR).
  const std::uint32_t key = 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(mask)) << 16) |
                            (static_cast<std::uint32_t>(GetGValue(mask)) << 8) | GetBValue(mask);
  for (int i = 0; i < n; ++i) {
    auto img = std::make_shared<BitmapData>();
    img->width = cx_;
    img->height = std::min(cy_, d.height);
    img->resource_id = d.resource_id;
    img->argb.resize(static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height));
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        std::uint32_t px = d.argb.empty() ? 0 : d.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) + static_cast<std::size_t>(i * cx_ + x)];
        // The alpha bits are set before comparing, so only the colour decides the match. A
        // matching pixel becomes 0, which is fully transparent.
        if (mask != CLR_NONE && (px | 0xFF000000u) == key) px = 0;
        img->argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(img->width) + static_cast<std::size_t>(x)] = px;
      }
    images_.push_back(std::move(img));
  }
  return n > 0 ? first : -1;
}

// The second bitmap is not read, and CLR_NONE means that no colour is made transparent.
int CImageList::Add(CBitmap* bitmap, CBitmap*) { return Add(bitmap, CLR_NONE); }

bool CImageList::Draw(CDC* dc, int index, CPoint pt, UINT) {
  if (!dc || index < 0 || index >= GetImageCount()) return false;
  dc->DrawBitmap(CRect(pt, CSize(cx_, cy_)), images_[static_cast<std::size_t>(index)], CRect(0, 0, cx_, cy_));
  return true;
}

// The shared pointer keeps the image alive even if the list is cleared afterwards. An index out of
// range gives null.
std::shared_ptr<const BitmapData> CImageList::Image(int index) const {
  if (index < 0 || index >= GetImageCount()) return nullptr;
  return images_[static_cast<std::size_t>(index)];
}

// ---- Default text measure of the backend base

CSize Backend::TextExtent(const LOGFONT& font, std::string_view text) {
  // A fallback estimate that needs no real font: a double-byte character is as wide as the height
  // and any other byte half of that, rounded up. At height 12, one of each gives 12 + 6 = 18.
  // Empty text still has the full height.
  const int h = font.lfHeight ? std::abs(font.lfHeight) : 12;
  int w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lead byte at the very end has no partner, so it counts as a single-byte character and
    // nothing is read past the text.
    if (win::IsDbcsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      w += h;
      ++i;
    } else {
      w += (h + 1) / 2;
    }
  }
  return {w, h};
}

}  // namespace fw
