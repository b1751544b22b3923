#pragma once
// The parameter information window: a modeless tool window that the main
// frame creates once and shows on request. It draws the heading, setting
// range, description and power-on note of one parameter of a set (and,
// with [PrmNewInfo] DisplayPicture, the parameter's small picture, a bitmap
// by name from the picture module) and scrolls them vertically by 12-pixel
// lines. The compare result window tells it which parameter to show. When the
// set it shows goes (its document closes), the window shows nothing.
//
// Threads: user-interface thread only.
#include <memory>
#include <string>

#include "editors/data_set_watch.h"
#include "editors/prm_data_set.h"
#include "platform/fw/dc.h"
#include "platform/fw/dialog.h"
#include "platform/win/module.h"

// The description as the window shows it: "\\\\" is a backslash, "\\k" a line
// feed, "\\t" a tab; a backslash before any other character is dropped with
// it; a backslash at the very end stays.
std::string UnescapeInfoText(const std::string& text);

class CPrmNewInfoDlg : public fw::CDialog, private CDataSetWatcher {
 public:
  static constexpr int kLineHeight = 12;  // pixels of one scroll position

  CPrmNewInfoDlg();
  ~CPrmNewInfoDlg() override;

  // The one window while its object exists (the compare result window asks);
  // null before and after.
  static CPrmNewInfoDlg* Current();

  // Creates the window on `owner` (hidden).
  bool Create(fw::CWnd* owner);
  // 1 stores the window's screen rectangle into [PrmNewInfo] of "Motiq.INI";
  // 0 restores it, or moves the window to (300, 100) when the stored one
  // would put it off the screen.
  void SaveLoadPosition(int store);
  // Parameter `number` (-1 keeps the shown one) of `set` (null keeps the
  // shown set); the bitmap follows, and a visible window repaints.
  void ShowParam(int number, CPrmNewDataSet* set = nullptr);

  int ShownNumber() const { return number_; }
  const CPrmNewDataSet* ShownSet() const { return set_; }
  bool HasBitmap() const { return bitmap_.Data() != nullptr; }
  const fw::CBitmap& Bitmap() const { return bitmap_; }
  int PageStep() const { return page_step_; }

  bool PreTranslateMessage(fw::MSG* msg) override;
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;

 private:
  void OnDataSetGone(const void* set) override;
  void Paint();
  // Stretches the bitmap into `rect` at its top-left corner, at most twice its size.
  void DrawPicture(fw::CDC& dc, const fw::CRect& rect);
  // Moves to `pos` (clamped to the bar's range) and repaints when it changed.
  void ScrollTo(int pos);
  bool OnKey(fw::UINT key);
  void OnScrollBar(fw::UINT code, int thumb);

  bool show_picture_ = false;
  CPrmNewDataSet* set_ = nullptr;
  int number_ = 0;
  int page_step_ = 1;
  fw::CBitmap bitmap_;
  win::ModuleHandle picture_module_ = 0;
  int last_painted_ = 0;  // the parameter of the last paint (its scroll position is kept)
};
