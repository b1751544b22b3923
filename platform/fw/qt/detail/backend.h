#pragma once
// The Qt presentation of the window model (inside the library; the public
// face is platform/fw/qt/qt.h and painters.h).
//
// The model holds every window's state and is the only authority on it. Each
// model window gets one widget; the model's notifications only mark the
// window dirty, and a flush brings the widgets up to date: when the loop is
// about to wait, after each piece of user input and when a test asks. So no
// widget is touched while model code runs, and model code never runs inside
// a widget's painting. A person's input is turned into the model's input
// (platform/fw/input.h) and the widgets follow the model afterwards.
#include <QAbstractEventDispatcher>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fw/backend.h"
#include "platform/fw/dc.h"
#include "platform/fw/presentation.h"
#include "platform/fw/wnd.h"

class QMenu;
class QMouseEvent;
class QKeyEvent;

namespace fw::qt {

class QtBackend;

// Dirty marks of a view.
enum Dirty : unsigned {
  kDirtyItems = 1u << 0,   // lists, tabs, columns: rebuild the items
  kDirtyProps = 1u << 1,   // everything cheap: text, style, state, value...
  kDirtyGeom = 1u << 2,
  kDirtyZ = 1u << 3,       // the order of the children
  kDirtyMenu = 1u << 4,
  kDirtyParent = 1u << 5,
  kDirtyAll = 0xFFFFu,
};

// What the presentation keeps of one model window.
struct View {
  HWND hwnd = 0;
  WndKind kind = WndKind::kGeneric;
  QPointer<QWidget> widget;
  HWND parent = 0;        // the model parent the widget sits in (0: top level)
  bool top = false;       // a window of its own on the screen
  unsigned dirty = kDirtyAll;
  bool paint_dirty = true;
  PaintResult paint;      // the window's last painting
  bool painted = false;
  std::vector<DrawOp> overlay;  // drawn outside of painting since (stays until the next painting)
  std::vector<HWND> order;  // the children's order last applied
  QPointer<QScrollBar> hbar, vbar;  // scroll bars of a plain window
  QPointer<QMenuBar> menubar;
  std::string menu_shape;  // what the bar shows (rebuilt when it changes)
  bool applying = false;   // the widget is being brought up to date
  int shown_state = -1;    // the show state last applied to a top-level window
  HWND mdi_max = 0;        // the maximised child frame whose buttons the menu bar shows
  QPointer<QWidget> corner;
};

class QtBackend : public QObject, public Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  // ---- Backend
  void WindowCreated(CWnd* wnd) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowChanged(CWnd* wnd, Change what) override;
  void FocusChanged(HWND old_focus, HWND new_focus) override;
  void ActiveChanged(HWND old_active, HWND new_active) override;
  void Invalidated(CWnd* wnd) override;
  void DrawnOutsidePaint(CWnd* wnd, const std::vector<DrawOp>& ops) override;
  void MenuChanged(CMenu* menu) override;
  void Wake() override;
  bool WaitForWork(std::optional<std::uint64_t> deadline_ms) override;
  void ModalLoopStarting(CWnd* wnd) override;
  void ModalLoopEnded(CWnd* wnd) override;
  int MessageBox(const MessageBoxRequest& request) override;
  UINT TrackPopupMenu(const MenuTrackRequest& request) override;
  int RunFileDialog(CFileDialog& dialog) override;
  bool ChooseColor(HWND owner, COLORREF& color) override;
  void Beep(UINT type) override;
  bool ShowHelpFile(HWND owner, const std::string& path, UINT command) override;
  void Print(const std::string& doc_name, const std::vector<std::vector<DrawOp>>& pages, const DeviceCaps& caps,
             bool preview) override;
  void SetCursor(int cursor_id) override;
  bool LeftButtonDownOver(HWND hwnd) override;
  bool KeyDownNow(UINT vk) override;
  bool KeyboardFocusIn(HWND hwnd) override;
  std::optional<win::ClipboardImage> CaptureWindow(HWND hwnd) override;
  CSize TextExtent(const LOGFONT& font, std::string_view text) override;
  CSize DialogBaseUnits(const LOGFONT& font) override;
  CSize ScreenSize() override;
  int ScreenDpi() override;

  void KeepLive() override;
  void DeliverQueuedInput() override;
  void DeliverInput() override;

  // ---- The presentation
  // Brings every widget up to date with the model.
  void Flush();
  // Inside a request's wait (KeepLive): nothing may reach the model.
  bool KeepingLive() const { return keeping_live_ > 0; }
  // Runs `fn` from the loop, once Qt's event is done and not inside a
  // request's wait: what the presentation hands the model later goes here.
  void Later(std::function<void()> fn);
  View* Find(HWND hwnd);
  QWidget* WidgetOf(HWND hwnd);
  // The window a widget (or a part of one) stands for, 0 when none.
  HWND HwndOf(const QObject* object) const;
  // Runs the model's loop until `done` says so (boxes, menus and file dialogs
  // are modal to the person, not to the program: timers and posted messages
  // go on meanwhile, as on the platform).
  void RunNestedLoop(const std::function<bool()>& done);
  // The top-level widget a new window of `owner` should stay over.
  QWidget* OwnerWidget(HWND owner);
  // Called by tests: runs `fn` once a modal loop of the model has started.
  void SetModalObserver(std::function<void(CWnd*)> fn) { modal_observer_ = std::move(fn); }
  // The menu of a window's bar changed or is about to open.
  void RebuildMenuBar(View& v, const WindowView& ws);
  // A maximised child frame's buttons at the end of the main window's menu bar.
  void SyncMdiButtons(View& v, const WindowView& ws);
  void MarkDirty(HWND hwnd, unsigned what, bool paint = true);
  // Input from a person went to the model: show its effect now.
  void AfterInput();
  int InputDepth() const { return input_depth_; }
  bool InputAllowedFor(HWND hwnd) const { return InputAllowed(hwnd); }
  struct InputScope {
    explicit InputScope(QtBackend& b) : b_(b) { ++b_.input_depth_; }
    ~InputScope() {
      if (--b_.input_depth_ == 0) b_.AfterInput();
    }
    QtBackend& b_;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SyncWindow(HWND hwnd);
  bool EnsureWidget(View& v, const WindowView& ws);
  void RealizeTree(HWND top);
  void ApplyFocusAndActivation();
  bool Visible(const WindowView& ws) const;
  bool InputAllowed(HWND hwnd) const;
  bool HandleEvent(HWND hwnd, QObject* watched, QEvent* event);
  bool FilterWhileKeepingLive(HWND hwnd, QObject* watched, QEvent* event);
  // The loop's next turn runs what Later holds, unless it is armed already.
  void ArmLater();
  void RunLater();

  std::unordered_map<HWND, std::unique_ptr<View>> views_;
  std::set<HWND> dirty_;
  bool flushing_ = false;
  bool focus_dirty_ = false;
  bool active_dirty_ = false;
  bool menus_dirty_ = false;
  int input_depth_ = 0;
  int keeping_live_ = 0;
  bool delivering_ = false;
  std::vector<std::function<void()>> later_;
  bool later_armed_ = false;
  std::atomic<QAbstractEventDispatcher*> dispatcher_{nullptr};
  QTimer deadline_;
  std::function<void(CWnd*)> modal_observer_;
  std::atomic<int> screen_w_{1280}, screen_h_{1024}, dpi_{96};
  int wait_cursor_ = 0;
  // A child frame moved or sized by its caption or border, a splitter bar dragged.
  struct Drag {
    HWND hwnd = 0;
    int edges = 0;      // 1 left, 2 top, 4 right, 8 bottom; 0 with `move`
    bool move = false;
    int part = 0;       // a caption button pressed: 1 min, 2 max, 3 close
    int row = -1, col = -1;  // a splitter bar
    QPoint start;       // global
    CRect rect;         // the window's rectangle then
  } drag_;
  bool SurfaceMouse(HWND h, View& v, const WindowView& ws, QWidget* target, QMouseEvent* me);
  bool FrameMouse(HWND h, View& v, const WindowView& ws, const QPoint& wpt, QMouseEvent* me);
  bool SplitterMouse(HWND h, View& v, const WindowView& ws, const QPoint& wpt, QMouseEvent* me);
  bool HandleKey(HWND h, QWidget* target, QKeyEvent* ke, bool press);
  // Whether a key event is its key's repeat: the keyboard's auto-repeat
  // gives a release and a press with one time stamp before each repeat,
  // which Qt marks only when the press is in its queue already (often not so
  // on a busy machine); the key is up once the X server has it up.
  bool RepeatsItsKey(const QKeyEvent* ke, bool press);
  // The last key release seen (its X key code and time stamp), whose press
  // to come with the same stamp is the key's repeat.
  quint32 release_code_ = 0;
  quint64 release_time_ = 0;
  // The X key code each virtual key last went down with, for asking the X
  // server whether it is still down.
  std::array<quint32, 256> key_codes_{};
  // The top-level window of `h` answers Alt and a letter itself (it shows no
  // menu bar): the dialog manager's access keys.
  bool OwnsAccessKeys(HWND h);
  // A top-level widget of the program was shown.
  void WindowShown(QWidget* w);
  void ActivateChildFrameOf(HWND h);
};

QtBackend* Instance();

}  // namespace fw::qt
