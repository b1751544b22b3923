#pragma once
// The parameter window's lower pane: the picture of the parameter selected in
// the pages, a file in "RSC\ParamaterInfo\<language>\" of the program folder,
// loaded a quarter of a second after the last change of selection (so that
// quick selections load only the last picture) and scaled from its own
// resolution ([PrmInfo] ImageDPI) to the screen's ([PrmInfo] ScreenDPI, or
// the device's). A missing file, or one that is no picture, leaves the pane
// empty.
//
// Threads: user-interface thread only; the load runs on the pane's timer.
#include <string>

#include "platform/fw/image.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

class CPrmParamInfo : public fw::CScrollView, public IParamInfoPane {
  FW_DECLARE_DYNCREATE(CPrmParamInfo)
 public:
  static constexpr fw::UINT_PTR kLoadTimer = 1;
  static constexpr fw::UINT kLoadDelayMs = 250;

  // The picture's path for a name: a file name of the folder only; a name
  // with a folder separator, "." or ".." (or none) gives "".
  static std::string GetPicturePath(const char* name);

  void ClearPicture(int forget_name) override;
  void SetPictureFile(const char* name) override;

  const fw::CImage& Picture() const { return picture_; }

  void OnDraw(fw::CDC* dc) override;
  void OnInitialUpdate() override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnKeyDown(fw::UINT ch, fw::UINT rep, fw::UINT flags) override;
  bool OnMouseWheel(fw::UINT flags, short delta, fw::CPoint pt) override;
  void OnSize(fw::UINT type, int cx, int cy) override;
  void OnDestroy() override;

 private:
  void LoadPicture();

  fw::CImage picture_;
  std::string path_;
  bool scroll_home_ = false;
  fw::UINT_PTR timer_ = 0;
  int image_dpi_ = 120;
  int screen_dpi_ = 0;
};
