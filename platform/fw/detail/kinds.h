#pragma once
// The kinds of window the model knows, one descriptor each: its name, the
// class name that creates it, its default behaviour (window procedure), its
// part (ctrl_*.h) and the framework's own handler object. A control kind's
// descriptor lives in the kind's file (ctrl_button.cpp ...); kinds.cpp lists
// them all. Framework use only.
#include <memory>

#include "platform/fw/messages.h"
#include "platform/fw/wnd.h"

namespace fw::detail {

struct WindowState;
using WindowProc = LRESULT (*)(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);

struct KindDescriptor {
  WndKind kind;
  const char* name;        // for diagnostics and tests ("Button")
  const char* class_name;  // the class CWnd::Create takes ("BUTTON"), null when none
  WindowProc proc;
  // The kind's part with its defaults for a new window (it may adjust the new
  // state: a combo box's height); null when the kind keeps none.
  std::unique_ptr<ControlPart> (*make_part)(WindowState* ws) = nullptr;
  // The framework's handler object for a window made without one; null: CWnd.
  std::unique_ptr<CWnd> (*make_object)() = nullptr;
};

template <class P>
std::unique_ptr<ControlPart> NewPart(WindowState*) {
  return std::make_unique<P>();
}
template <class T>
std::unique_ptr<CWnd> NewObject() {
  return std::make_unique<T>();
}

// The descriptor of a kind (plain windows' for a kind nobody described).
const KindDescriptor& KindOf(WndKind kind);
// The kind a class name creates (compared without regard to case), or null.
const KindDescriptor* KindOfClass(const char* class_name);

extern const KindDescriptor kStaticKind, kButtonKind, kEditKind, kComboBoxKind, kListBoxKind, kSpinKind, kSliderKind,
    kProgressKind, kScrollBarKind, kTabControlKind, kListViewKind, kAnimationKind, kTreeViewKind, kOutsideKind;

// The procedures other kinds build on (window_proc.cpp).
LRESULT GenericProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT DialogProc(WindowState* ws, UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace fw::detail
