// The progress bar: range, position, steps, and its class.
#include <algorithm>
#include <cstdint>

#include "platform/fw/ctrl_progress.h"
#include "platform/fw/detail/controls.h"

namespace fw::detail {

namespace {

// Holds the whole behaviour of the bar; the CProgressCtrl methods only pack their arguments into
// these messages. Setters return the previous value, and the position goes through Clamp at each
// change.
LRESULT ProgressProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  ProgressPart& c = PartOf<ProgressPart>(ws);
  switch (msg) {
    case PBM_SETRANGE: {
      // The old limits are packed into 16 bits each, so limits set by PBM_SETRANGE32 beyond that
      // size come back cut off; PBM_GETRANGE gives them whole.
      const LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.range_min), static_cast<unsigned>(c.range_max)));
      // LOWORD yields 0 to 65535; the cast to 16 signed bits brings negative limits back, so
      // 0xFFF6 becomes -10.
      c.range_min = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)));
      c.range_max = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp)));
      // The position must lie in the new range: at 80, a change to 0..50 moves it to 50.
      c.pos = c.Clamp(c.pos);
      Changed(ws, Change::kRange);
      return old;
    }
    case PBM_SETRANGE32: {
      const LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.range_min), static_cast<unsigned>(c.range_max)));
      c.range_min = static_cast<int>(static_cast<std::intptr_t>(wp));
      c.range_max = static_cast<int>(lp);
      c.pos = c.Clamp(c.pos);
      Changed(ws, Change::kRange);
      return old;
    }
    case PBM_GETRANGE: {
      // The struct behind lp is filled as two ints, minimum first. The return value is a single
      // limit, the minimum when wp is nonzero.
      if (lp) {
        auto* r = reinterpret_cast<int*>(lp);
        r[0] = c.range_min;
        r[1] = c.range_max;
      }
      return wp ? c.range_min : c.range_max;
    }
    case PBM_SETPOS: {
      const int old = c.pos;
      c.pos = c.Clamp(static_cast<int>(static_cast<std::intptr_t>(wp)));
      // Setting the same position again, or one clamped to it, reports no change.
      if (c.pos != old) Changed(ws, Change::kValue);
      return old;
    }
    case PBM_GETPOS: return c.pos;
    case PBM_DELTAPOS: {
      const int old = c.pos;
      c.pos = c.Clamp(c.pos + static_cast<int>(static_cast<std::intptr_t>(wp)));
      if (c.pos != old) Changed(ws, Change::kValue);
      return old;
    }
    case PBM_SETSTEP: {
      const int old = c.step;
      c.step = static_cast<int>(static_cast<std::intptr_t>(wp));
      return old;
    }
    case PBM_STEPIT: {
      const int old = c.pos;
      // With range 0..100, position 95 and step 10, 105 wraps to 5, while exactly 100 stays and
      // shows a full bar.
      int p = c.pos + c.step;
      // Past the end the bar starts again from the beginning.
      if (p > c.range_max) p = c.range_min + (p - c.range_max);
      // Catches what wrapping leaves outside: a negative step stops at the minimum, and 95 plus a
      // step of 250 wraps to 245 and ends at 100.
      c.pos = c.Clamp(p);
      Changed(ws, Change::kValue);
      return old;
    }
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

constinit const KindDescriptor kProgressKind{.kind = WndKind::kProgress, .name = "Progress",
                                             .class_name = "msctls_progress32", .proc = &ProgressProc,
                                             .make_part = &NewPart<ProgressPart>,
                                             .make_object = &NewObject<CProgressCtrl>};

}  // namespace fw::detail

namespace fw {

FW_IMPLEMENT_DYNCREATE(CProgressCtrl, CWnd)

bool CProgressCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kProgress, 0, "", style, rect, parent, id);
}
// Each limit travels as 16 bits; the procedure restores the sign.
void CProgressCtrl::SetRange(short lower, short upper) {
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<unsigned>(lower), static_cast<unsigned>(upper)));
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(static_cast<std::intptr_t>(lower)), upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // Starts at zero, so the caller gets defined values even if the message goes unanswered.
  int r[2] = {0, 0};
  const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, 1, reinterpret_cast<LPARAM>(r));
  lower = r[0];
  upper = r[1];
}
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<std::intptr_t>(pos)))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(static_cast<std::intptr_t>(delta)))); }
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(static_cast<std::intptr_t>(step)))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

}  // namespace fw
