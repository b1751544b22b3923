// Every kind of window the model knows, and what a window's kind decides: its
// procedure, its part, its handler object, the class name that creates it.
#include <cctype>

#include "platform/fw/detail/kinds.h"
#include "platform/fw/detail/state.h"

namespace fw::detail {

namespace {

// Kinds without a part of their own: plain windows and what is built on them.
constinit const KindDescriptor kGenericKind{.kind = WndKind::kGeneric, .name = "Window", .class_name = nullptr, .proc = &GenericProc};
constinit const KindDescriptor kDialogKind{.kind = WndKind::kDialog, .name = "Dialog", .class_name = nullptr, .proc = &DialogProc};
constinit const KindDescriptor kFrameKind{.kind = WndKind::kFrame, .name = "Frame", .class_name = nullptr, .proc = &GenericProc};
constinit const KindDescriptor kMDIClientKind{.kind = WndKind::kMDIClient, .name = "MDIClient", .class_name = nullptr, .proc = &GenericProc};
constinit const KindDescriptor kViewKind{.kind = WndKind::kView, .name = "View", .class_name = nullptr, .proc = &GenericProc};
constinit const KindDescriptor kSplitterKind{.kind = WndKind::kSplitter, .name = "Splitter", .class_name = nullptr, .proc = &GenericProc};
constinit const KindDescriptor kStatusBarKind{.kind = WndKind::kStatusBar, .name = "StatusBar", .class_name = nullptr, .proc = &GenericProc};

// A new kind adds its descriptor here (and its WndKind).
const KindDescriptor* const kKinds[] = {
    &kGenericKind,   &kStaticKind,    &kButtonKind,   &kEditKind,     &kComboBoxKind,     &kListBoxKind,
    &kListViewKind,  &kTabControlKind, &kSpinKind,    &kSliderKind,   &kProgressKind,     &kScrollBarKind,
    &kAnimationKind, &kTreeViewKind,  &kOutsideKind,  &kDialogKind,   &kFrameKind,        &kMDIClientKind,
    &kViewKind,      &kSplitterKind,  &kStatusBarKind,
};

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

const KindDescriptor& KindOf(WndKind kind) {
  for (const KindDescriptor* k : kKinds)
    if (k->kind == kind) return *k;
  return kGenericKind;
}

const KindDescriptor* KindOfClass(const char* class_name) {
  if (!class_name) return nullptr;
  for (const KindDescriptor* k : kKinds)
    if (k->class_name && EqualNoCase(k->class_name, class_name)) return k;
  return nullptr;
}

LRESULT ClassProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) { return KindOf(ws->kind).proc(ws, msg, wp, lp); }

void InitControlPart(WindowState* ws) {
  if (auto make = KindOf(ws->kind).make_part) ws->part = make(ws);
}

std::unique_ptr<CWnd> NewObjectForKind(WndKind kind) {
  if (auto make = KindOf(kind).make_object) return make();
  return std::make_unique<CWnd>();
}

CWnd* MakeDefaultObject(WindowState* ws) {
  std::unique_ptr<CWnd> obj = NewObjectForKind(ws->kind);
  CWnd* raw = obj.get();
  raw->AttachState(ws);
  ws->owned_object = std::move(obj);
  return raw;
}

}  // namespace fw::detail

namespace fw {

const char* WndKindName(WndKind kind) { return detail::KindOf(kind).name; }

}  // namespace fw
