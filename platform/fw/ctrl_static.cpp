// The static control: its picture, its notifications when it has SS_NOTIFY,
// owner drawing, and its class.
#include "platform/fw/ctrl_static.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"

namespace fw::detail {

namespace {

// Answers the static's messages on its StaticPart. The picture is held as a bare pointer: it is
// neither copied nor deleted here, so it must outlive its use by the control.
LRESULT StaticProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  StaticPart& part = PartOf<StaticPart>(ws);
  switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
      const void* old = part.image;
      // The two messages differ in layout: STM_SETICON has the picture in wp, while STM_SETIMAGE
      // has the type in wp and the picture in lp. The old pointer goes back to the caller, who can
      // then dispose of it.
      part.image = reinterpret_cast<const void*>(msg == STM_SETICON ? wp : lp);
      part.image_type = msg == STM_SETICON ? IMAGE_ICON : static_cast<int>(wp);
      Changed(ws, Change::kImage);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return reinterpret_cast<LRESULT>(part.image);
    case WM_LBUTTONUP:
      if (ws->style & SS_NOTIFY) NotifyParent(ws, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (ws->style & SS_NOTIFY) NotifyParent(ws, STN_DBLCLK);
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Without SS_NOTIFY the answer is -1, the platform's HTTRANSPARENT, so the mouse reaches the
    // window beneath.
    case WM_NCHITTEST: return (ws->style & SS_NOTIFY) ? HTCLIENT : -1;
    case WM_PAINT:
      // The static types are numbers in the low style bits and not separate flags, so they must be
      // masked and compared for equality.
      if ((ws->style & SS_TYPEMASK) == SS_OWNERDRAW) {
        const CRect c = ClientRectOf(ws);
        OwnerDraw(ws, ODT_STATIC, 0, IsDisabled(ws) ? ODS_DISABLED : 0, CRect(0, 0, c.Width(), c.Height()), 0);
      } else {
        QueryCtlColor(ws, WM_CTLCOLORSTATIC);
        MarkNativePaint(ws->hwnd);
      }
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

// StaticProc relies on make_part producing a StaticPart.
constinit const KindDescriptor kStaticKind{.kind = WndKind::kStatic, .name = "Static", .class_name = "STATIC",
                                           .proc = &StaticProc, .make_part = &NewPart<StaticPart>,
                                           .make_object = &NewObject<CStatic>};

}  // namespace fw::detail

namespace fw {

using detail::OnUi;

FW_IMPLEMENT_DYNCREATE(CStatic, CWnd)

bool CStatic::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kStatic, 0, text, style, rect, parent, id);
}
CBitmap* CStatic::SetBitmap(CBitmap* bitmap) {
  return reinterpret_cast<CBitmap*>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
// The image type sent is not looked at: GetBitmap and GetIcon return the same stored pointer,
// whichever setter put it there.
CBitmap* CStatic::GetBitmap() const {
  return reinterpret_cast<CBitmap*>(const_cast<CStatic*>(this)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}
CBitmap* CStatic::SetIcon(CBitmap* icon) {
  return reinterpret_cast<CBitmap*>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}
CBitmap* CStatic::GetIcon() const { return reinterpret_cast<CBitmap*>(const_cast<CStatic*>(this)->SendMessage(STM_GETICON)); }
// Setting a bitmap or icon leaves image_id alone, so this goes on giving the template's number
// after the picture is replaced.
int CStatic::GetPictureId() const {
  return OnUi([&] {
    const StaticPart* c = detail::PartIf<StaticPart>(State());
    return c ? c->image_id : 0;
  });
}
// Empty so that a derived class can draw an SS_OWNERDRAW static by overriding it.
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
// Hands a draw request sent to the parent back to this object's DrawItem. The null last argument
// means a static has no measuring callback. Whatever is not taken here goes on to CWnd.
bool CStatic::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (ReflectDrawMeasure(this, msg, lp, result, [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CStatic*>(w)->DrawItem(d); }, nullptr))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

}  // namespace fw
