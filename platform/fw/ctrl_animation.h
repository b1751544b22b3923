#pragma once
// The animation control: it opens a clip (clip.h) from a resource or a file
// and plays a range of its frames on the model's clock; presentations paint
// the frame the part names for the time they paint.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fw/clip.h"
#include "platform/fw/wnd.h"

namespace fw {

struct AnimationPart : ControlPart {
  std::string source;  // the clip opened: "#<resource>" or a path
  bool open = false;
  bool playing = false;
  std::shared_ptr<const Clip> clip;
  int from = 0, to = -1, repeat = 0;
  int frame = 0;                // the frame shown while not playing
  std::uint64_t started_ms = 0; // when playing began (model clock)
  // The frame shown at `now_ms`; -1 when no clip is open.
  int FrameAt(std::uint64_t now_ms) const;
  // Whether the frames still move at `now_ms` (a counted play ends).
  bool PlayingAt(std::uint64_t now_ms) const;
};

class CAnimateCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CAnimateCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // Opens a clip: a resource of kind "AVI" by number ("#123" or "123") or a
  // file path. False, and nothing shown, when it is missing or no clip.
  bool Open(const char* file_or_resource);
  bool Open(UINT resource_id);
  bool Play(UINT from, UINT to, UINT repeat);  // repeat -1: endless; to -1: last frame
  bool Stop();
  bool Close();
  bool Seek(UINT frame);
  bool IsOpen() const;
  bool IsPlaying() const;
  std::string GetSource() const;
  int GetFrame() const;  // the frame shown now
  int GetRepeat() const;
  std::shared_ptr<const Clip> GetClip() const;
};

}  // namespace fw
