// The graph wrapper's methods and its draw gate on the trace engine's status.
#include "trace/grp_mtq1.h"

#include "platform/ocx/graph.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

using namespace fw;
namespace g = ocx::graph;

FW_IMPLEMENT_DYNCREATE(CGrpMtq1, CWnd)

bool CGrpMtq1::Create(const char*, const char* window_name, DWORD style, const CRect& rect, CWnd* parent, UINT id,
                      CCreateContext*) {
  if (!CreateControl(g::kClassId, window_name, style, rect, parent, id)) return false;
  GateOnBankSwitch();
  return true;
}

void CGrpMtq1::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  GateOnBankSwitch();
}

// The status word is an atomic the trace thread stores after the samples and
// counters; reading it takes no lock.
void CGrpMtq1::GateOnBankSwitch() {
  if (auto* graph = dynamic_cast<ocx::GraphControl*>(GetOutsideControl()))
    graph->SetDrawGate([] { return (getTrgStatus(nullptr, nullptr) & kTrgShifting) != 0; });
}

std::int32_t CGrpMtq1::Refresh(std::int32_t changed) {
  return InvokeHelper(g::kRefresh, DISPATCH_METHOD, {Variant(changed)}).ToLong();
}

std::int32_t CGrpMtq1::ScrollBy(std::int32_t steps) {
  return InvokeHelper(g::kScrollBy, DISPATCH_METHOD, {Variant(steps), Variant(std::int32_t{1})}).ToLong();
}

std::int32_t CGrpMtq1::ScrollFreqBy(std::int32_t position) {
  return InvokeHelper(g::kScrollFrequency, DISPATCH_METHOD, {Variant(position), Variant(std::int32_t{1})}).ToLong();
}

void CGrpMtq1::SetAddress(DISPID id, const void* address) {
  SetProperty(id, Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(address))));
}
