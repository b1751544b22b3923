#pragma once
// The animation control (clips are not played as video here; see the presentations).
#include <string>

#include "platform/fw/wnd.h"

namespace fw {

struct AnimationPart : ControlPart {
  std::string source;  // the clip opened: "#<resource>" or a path
  bool open = false;
  bool playing = false;
  int from = 0, to = -1, repeat = 0, frame = 0;
};

class CAnimateCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CAnimateCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // Opens a clip: a resource of kind "AVI" by number ("#123" or "123") or a file path.
  bool Open(const char* file_or_resource);
  bool Open(UINT resource_id);
  bool Play(UINT from, UINT to, UINT repeat);  // repeat -1: endless; to -1: last frame
  bool Stop();
  bool Close();
  bool Seek(UINT frame);
  bool IsOpen() const;
  bool IsPlaying() const;
  std::string GetSource() const;
  int GetFrame() const;
  int GetRepeat() const;
};

}  // namespace fw
