#pragma once
// The safety loader's picture pane: the picture of the parameter selected in
// the form, drawn half-tone at the screen's pixels per inch / 120, scrolled
// by bars, the wheel and the keys. The form names the picture with the update
// hint 1 and its path (none clears it); the same path again, in any case,
// reloads nothing and keeps the scroll position, another one starts at the
// top left. A missing or unreadable file leaves the pane empty, silently.
//
// Threads: the user-interface thread.
#include <string>

#include "platform/fw/image.h"
#include "platform/fw/view.h"

// The update hint by which the form names the picture (the object a CImagePath).
constexpr fw::LPARAM kWardlokPictureHint = 1;

// The hint's object: the path of the picture, empty for none.
class CImagePath : public fw::CObject {
 public:
  explicit CImagePath(std::string p) : path(std::move(p)) {}
  std::string path;
};

class CImageView : public fw::CScrollView {
  FW_DECLARE_DYNCREATE(CImageView)
 public:
  static constexpr int kLine = 48;  // pixels of one line of scrolling

  CImageView();
  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* object) override;
  void OnDraw(fw::CDC* dc) override;
  bool OnMouseWheel(fw::UINT flags, short delta, fw::CPoint pt) override;
  void OnKeyDown(fw::UINT key, fw::UINT repeat, fw::UINT flags) override;

  // Shows the picture of `path` (null or empty: none).
  void LoadPicture(const char* path);

  const std::string& ImagePath() const { return imagePath; }
  const fw::CImage& Image() const { return image; }
  // The size the picture is drawn at on `dc` (0 x 0 without one).
  fw::CSize DrawnSize(fw::CDC* dc) const;

 private:
  fw::CImage image;
  std::string imagePath;
  int scrollReset = 0;
};
