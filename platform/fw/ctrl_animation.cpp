// The animation control: opening a clip (a resource or a file), playing on
// the model's clock, stopping, seeking, and its class.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fw/clip.h"
#include "platform/fw/clock.h"
#include "platform/fw/ctrl_animation.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"

namespace fw::detail {

// Plays clips without storing a moving position: the part keeps a range, a repeat count and a
// start time, and the frame shown is worked out from the clock whenever someone asks. Open fills
// the part through a shared list of decoded clips, Play stamps the start, Stop and Seek leave a
// fixed frame, and Close lets the clip go. The control's methods past Create run inside OnUi and
// look the part up first, so a control without one answers false, 0 or empty.
constinit const KindDescriptor kAnimationKind{.kind = WndKind::kAnimation, .name = "Animation",
                                              .class_name = "SysAnimate32", .proc = &GenericProc,
                                              .make_part = &NewPart<AnimationPart>,
                                              .make_object = &NewObject<CAnimateCtrl>};

}  // namespace fw::detail

namespace fw {

namespace {

// The frames of a play: [first, last] of the clip.
bool PlayRange(const AnimationPart& a, int& first, int& last) {
  if (!a.clip || a.clip->frames.empty()) return false;
  const int n = a.clip->FrameCount();
  // With 10 frames, a start of 12 becomes 9, so a range past the end still names a real frame.
  first = std::clamp(a.from, 0, n - 1);
  // A negative end means the last frame. An end before the start is raised to it: from 4 to 2
  // plays frame 4 alone.
  last = a.to < 0 ? n - 1 : std::clamp(a.to, first, n - 1);
  return true;
}

// Frames played since the play began.
std::uint64_t Elapsed(const AnimationPart& a, std::uint64_t now_ms) {
  // A clock at or before the start counts as 0, since the unsigned difference would wrap. At
  // 100000 us a frame, 250 ms gives 250 * 1000 / 100000 = 2 whole frames. Callers run PlayRange
  // first, because the clip is used here unchecked.
  return now_ms <= a.started_ms ? 0 : (now_ms - a.started_ms) * 1000 / a.clip->frame_us;
}

// The clips that controls hold, by the bytes they were read from: the dialogs
// a main frame makes at its start open the same files several times, and a
// clip is decoded once for all of them. A clip no control holds is dropped.
struct HeldClip {
  std::string bytes;
  // Weak, so the list itself never keeps a clip alive.
  std::weak_ptr<const Clip> clip;
};
// Guards the list, and stays locked while a clip is decoded, so two threads cannot decode the same
// bytes side by side.
std::mutex g_held_mu;
std::vector<HeldClip>& HeldClips() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static auto* held = new std::vector<HeldClip>;
  return *held;
}

std::shared_ptr<const Clip> ClipOf(std::string_view bytes) {
  std::lock_guard lock(g_held_mu);
  std::vector<HeldClip>& held = HeldClips();
  std::erase_if(held, [](const HeldClip& h) { return h.clip.expired(); });
  // The last owner may let a clip go on another thread after the sweep above; lock() then gives
  // null and the clip is decoded again.
  for (const HeldClip& h : held)
    if (h.bytes == bytes)
      if (std::shared_ptr<const Clip> clip = h.clip.lock()) return clip;
  std::shared_ptr<const Clip> clip = ReadClip(bytes);
  // Only a good decode is kept; bytes that fail are read again on the next call.
  if (clip) held.push_back({std::string(bytes), clip});
  return clip;
}

}  // namespace

int AnimationPart::FrameAt(std::uint64_t now_ms) const {
  int first = 0, last = 0;
  if (!open || !PlayRange(*this, first, last)) return -1;
  // Seek and Play store the frame unchecked, so it is limited here: frame 50 of a 10-frame clip
  // shows 9.
  if (!playing) return std::clamp(frame, 0, clip->FrameCount() - 1);
  const std::uint64_t round = static_cast<std::uint64_t>(last - first + 1);
  const std::uint64_t done = Elapsed(*this, now_ms);
  // A repeat of 0 counts as one round, a negative one never ends. For frames 2 to 5 played twice,
  // a round is 4, so from 8 elapsed frames on the answer stays 5; at 6 it is 2 + 6 % 4 = 4.
  if (repeat >= 0 && done >= round * static_cast<std::uint64_t>(std::max(repeat, 1))) return last;
  return first + static_cast<int>(done % round);
}

bool AnimationPart::PlayingAt(std::uint64_t now_ms) const {
  int first = 0, last = 0;
  if (!open || !playing || !PlayRange(*this, first, last)) return false;
  if (repeat < 0) return true;
  // The same limit as in FrameAt, so movement ends just when the last frame settles. The playing
  // flag stays set after a counted play runs out, which is why the time must be checked.
  return Elapsed(*this, now_ms) < static_cast<std::uint64_t>(last - first + 1) * std::max(repeat, 1);
}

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
    // Null is taken as an empty name, which opens nothing but still resets the part below.
    const std::string name = file_or_resource ? file_or_resource : "";
    std::shared_ptr<const Clip> clip;
    if (!name.empty()) {
      const std::string digits = name[0] == '#' ? name.substr(1) : name;
      // At most nine digits, so std::stoi cannot overflow an int.
      const bool number = digits.size() < 10 && !digits.empty() &&
                          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (number)
        if (const win::ResBinary* r = FindBinaryResource(std::stoi(digits), "AVI"); r && r->data && r->size > 0)
          clip = ClipOf(std::string_view(reinterpret_cast<const char*>(r->data), static_cast<std::size_t>(r->size)));
      std::string bytes;
      // A name that gave no clip as a resource is tried as a file, under its full spelling.
      if (!clip && win::FileExists(name) && win::ReadFile(name, bytes)) clip = ClipOf(bytes);
    }
    // Must be taken before the clip is moved into the part.
    const bool ok = clip != nullptr;
    c->source = ok ? name : std::string();
    c->clip = std::move(clip);
    c->open = ok;
    c->playing = false;
    c->frame = 0;
    detail::Changed(ws, Change::kAnimation);
    // The -1 values become a negative end and repeat: the whole clip, endlessly.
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
    c->started_ms = GetTickCount64();
    c->playing = true;
    detail::Changed(ws, Change::kAnimation);
    // Sent after the state is set, so a parent asking from its handler finds the play begun.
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
    // Must come before the flag is cleared, as FrameAt would otherwise return the old stored
    // frame.
    if (was) c->frame = std::max(c->FrameAt(GetTickCount64()), 0);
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
    // Gives up only this control's share; other holders keep the decoded frames.
    c->clip.reset();
    detail::Changed(ws, Change::kAnimation);
    return true;
  });
}
bool CAnimateCtrl::Seek(UINT frame) {
  return OnUi([&] {
    WindowState* ws = State();
    AnimationPart* c = detail::PartIf<AnimationPart>(ws);
    if (!c || !c->open) return false;
    // Ends a running play without sending ACN_STOP.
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
    return c && c->PlayingAt(GetTickCount64());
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
    // The -1 for no clip becomes 0, so 0 alone does not tell whether a clip is open.
    return c ? std::max(c->FrameAt(GetTickCount64()), 0) : 0;
  });
}
std::shared_ptr<const Clip> CAnimateCtrl::GetClip() const {
  return OnUi([&]() -> std::shared_ptr<const Clip> {
    const AnimationPart* c = detail::PartIf<AnimationPart>(State());
    // The caller shares ownership, so the clip outlives a later Close.
    return c ? c->clip : nullptr;
  });
}
int CAnimateCtrl::GetRepeat() const {
  return OnUi([&]() -> int {
    const AnimationPart* c = detail::PartIf<AnimationPart>(State());
    return c ? c->repeat : 0;
  });
}

}  // namespace fw
