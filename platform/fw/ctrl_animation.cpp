// The animation control: opening a clip (a resource or a file), playing,
// stopping, seeking, and its class.
#include <algorithm>
#include <string>

#include "platform/fw/ctrl_animation.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"

namespace fw::detail {

constinit const KindDescriptor kAnimationKind{.kind = WndKind::kAnimation, .name = "Animation",
                                              .class_name = "SysAnimate32", .proc = &GenericProc,
                                              .make_part = &NewPart<AnimationPart>,
                                              .make_object = &NewObject<CAnimateCtrl>};

}  // namespace fw::detail

namespace fw {

using detail::OnUi;
using detail::WindowState;

FW_IMPLEMENT_DYNCREATE(CAnimateCtrl, CWnd)

bool CAnimateCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kAnimation, 0, "", style, rect, parent, id);
}
bool CAnimateCtrl::Open(const char* file_or_resource) {
  return OnUi([&] {
    WindowState* ws = State();
    AnimationPart* c = detail::PartIf<AnimationPart>(ws);
    if (!c) return false;
    const std::string name = file_or_resource ? file_or_resource : "";
    bool ok = false;
    if (!name.empty()) {
      const std::string digits = name[0] == '#' ? name.substr(1) : name;
      const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (number) ok = FindBinaryResource(std::stoi(digits), "AVI") != nullptr;
      if (!ok) ok = win::FileExists(name);
    }
    c->source = ok ? name : std::string();
    c->open = ok;
    c->playing = false;
    c->frame = 0;
    detail::Changed(ws, Change::kAnimation);
    if (ok && (ws->style & ACS_AUTOPLAY)) Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
    return ok;
  });
}
bool CAnimateCtrl::Open(UINT resource_id) { return Open(("#" + std::to_string(resource_id)).c_str()); }
bool CAnimateCtrl::Play(UINT from, UINT to, UINT repeat) {
  return OnUi([&] {
    WindowState* ws = State();
    AnimationPart* c = detail::PartIf<AnimationPart>(ws);
    if (!c || !c->open) return false;
    c->from = static_cast<int>(from);
    c->to = static_cast<int>(to);
    c->repeat = static_cast<int>(repeat);
    c->frame = static_cast<int>(from);
    c->playing = true;
    detail::Changed(ws, Change::kAnimation);
    detail::NotifyParent(ws, ACN_START);
    return true;
  });
}
bool CAnimateCtrl::Stop() {
  return OnUi([&] {
    WindowState* ws = State();
    AnimationPart* c = detail::PartIf<AnimationPart>(ws);
    if (!c) return false;
    const bool was = c->playing;
    c->playing = false;
    detail::Changed(ws, Change::kAnimation);
    if (was) detail::NotifyParent(ws, ACN_STOP);
    return true;
  });
}
bool CAnimateCtrl::Close() {
  return OnUi([&] {
    WindowState* ws = State();
    AnimationPart* c = detail::PartIf<AnimationPart>(ws);
    if (!c) return false;
    c->open = false;
    c->playing = false;
    c->source.clear();
    detail::Changed(ws, Change::kAnimation);
    return true;
  });
}
bool CAnimateCtrl::Seek(UINT frame) {
  return OnUi([&] {
    WindowState* ws = State();
    AnimationPart* c = detail::PartIf<AnimationPart>(ws);
    if (!c || !c->open) return false;
    c->playing = false;
    c->frame = static_cast<int>(frame);
    detail::Changed(ws, Change::kAnimation);
    return true;
  });
}
bool CAnimateCtrl::IsOpen() const {
  return OnUi([&]() -> bool {
    const AnimationPart* c = detail::PartIf<AnimationPart>(State());
    return c && c->open;
  });
}
bool CAnimateCtrl::IsPlaying() const {
  return OnUi([&]() -> bool {
    const AnimationPart* c = detail::PartIf<AnimationPart>(State());
    return c && c->playing;
  });
}
std::string CAnimateCtrl::GetSource() const {
  return OnUi([&]() -> std::string {
    const AnimationPart* c = detail::PartIf<AnimationPart>(State());
    return c ? c->source : std::string();
  });
}
int CAnimateCtrl::GetFrame() const {
  return OnUi([&]() -> int {
    const AnimationPart* c = detail::PartIf<AnimationPart>(State());
    return c ? c->frame : 0;
  });
}
int CAnimateCtrl::GetRepeat() const {
  return OnUi([&]() -> int {
    const AnimationPart* c = detail::PartIf<AnimationPart>(State());
    return c ? c->repeat : 0;
  });
}

}  // namespace fw
