#pragma once
// The plug-in's window class for a graph control: the typed accessors the
// trace, FFT and printing windows use over the control's dispatch interface
// (platform/ocx/graph_ids.h). It keeps nothing of its own.
//
// A view binds it to the graph its template places (DDX_Control), or
// CGrpMtq1::Create makes one by the control's class id. Either way the
// control is told to draw nothing new while the trace engine moves its
// arrays in a bank switch (0x1000 in the trigger status), so a paint during
// the switch shows the previous frame again.
//
// Memory the control draws by address stays the caller's: it keeps it alive
// and in place while a property holds its address and writes 0 (SetAddress
// with null) before freeing it. The events (mouse down, move and up, ids
// -605..-607) reach the owner's sinks by the control id. User-interface thread.
#include <cstdint>
#include <string>

#include "platform/fw/dispatch.h"
#include "platform/fw/wnd.h"
#include "platform/ocx/graph_ids.h"

class CGrpMtq1 : public fw::CWnd {
  FW_DECLARE_DYNCREATE(CGrpMtq1)
 public:
  CGrpMtq1() = default;
  ~CGrpMtq1() override = default;

  // Creates the control as a child window by its class id, with no initial properties.
  bool Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context = nullptr) override;
  bool Create(const char* window_name, fw::DWORD style, const fw::CRect& rect, fw::CWnd* parent, fw::UINT id) {
    return Create(nullptr, window_name, style, rect, parent, id);
  }

  // ---- Methods
  std::int32_t Refresh(std::int32_t changed);                 // 450
  std::int32_t ScrollBy(std::int32_t steps);                  // 454: 2 at either end of the data
  std::int32_t ScrollFreqBy(std::int32_t position);           // 463

  // ---- Memory by address (an address property's id; null: none)
  void SetAddress(fw::DISPID id, const void* address);
  void SetDigitalData1(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[0], bits); }
  void SetDigitalData2(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[1], bits); }
  void SetDigitalData3(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[2], bits); }
  void SetDigitalData4(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[3], bits); }
  void SetDigitalData5(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[4], bits); }
  void SetDigitalData6(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[5], bits); }
  void SetDigitalData7(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[6], bits); }
  void SetDigitalData8(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalData[7], bits); }
  void SetDigitalGlitch1(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[0], bits); }
  void SetDigitalGlitch2(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[1], bits); }
  void SetDigitalGlitch3(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[2], bits); }
  void SetDigitalGlitch4(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[3], bits); }
  void SetDigitalGlitch5(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[4], bits); }
  void SetDigitalGlitch6(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[5], bits); }
  void SetDigitalGlitch7(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[6], bits); }
  void SetDigitalGlitch8(const std::uint8_t* bits) { SetAddress(ocx::graph::kDigitalGlitch[7], bits); }

  // ---- Cursors (X in X units, Y 0..500)
  float GetCursorAX() { return Float(ocx::graph::kVCursorXA); }
  float GetCursorBX() { return Float(ocx::graph::kVCursorXB); }
  void SetCursorBX(float x) { SetProperty(ocx::graph::kVCursorXB, fw::Variant(x)); }
  std::int32_t GetCursorAY() { return Long(ocx::graph::kHCursorPosA); }
  std::int32_t GetCursorBY() { return Long(ocx::graph::kHCursorPosB); }
  void SetCursorBY(std::int32_t y) { SetProperty(ocx::graph::kHCursorPosB, fw::Variant(y)); }
  // Physical values of channels 1..5 at the horizontal cursors.
  float GetCh1CursorAValue() { return Float(ocx::graph::kValueAtHCursorA[0]); }
  float GetCh2CursorAValue() { return Float(ocx::graph::kValueAtHCursorA[1]); }
  float GetCh3CursorAValue() { return Float(ocx::graph::kValueAtHCursorA[2]); }
  float GetCh4CursorAValue() { return Float(ocx::graph::kValueAtHCursorA[3]); }
  float GetCh5CursorAValue() { return Float(ocx::graph::kValueAtHCursorA[4]); }
  float GetCh1CursorBValue() { return Float(ocx::graph::kValueAtHCursorB[0]); }
  float GetCh2CursorBValue() { return Float(ocx::graph::kValueAtHCursorB[1]); }
  float GetCh3CursorBValue() { return Float(ocx::graph::kValueAtHCursorB[2]); }
  float GetCh4CursorBValue() { return Float(ocx::graph::kValueAtHCursorB[3]); }
  float GetCh5CursorBValue() { return Float(ocx::graph::kValueAtHCursorB[4]); }
  // The cursors' times per channel, and the reference trace's.
  std::int32_t GetCh1CursorATime() { return Long(ocx::graph::kCursorTimeA[0]); }
  std::int32_t GetCh2CursorATime() { return Long(ocx::graph::kCursorTimeA[1]); }
  std::int32_t GetCh3CursorATime() { return Long(ocx::graph::kCursorTimeA[2]); }
  std::int32_t GetCh4CursorATime() { return Long(ocx::graph::kCursorTimeA[3]); }
  std::int32_t GetCh5CursorATime() { return Long(ocx::graph::kCursorTimeA[4]); }
  std::int32_t GetCh1CursorBTime() { return Long(ocx::graph::kCursorTimeB[0]); }
  std::int32_t GetCh2CursorBTime() { return Long(ocx::graph::kCursorTimeB[1]); }
  std::int32_t GetCh3CursorBTime() { return Long(ocx::graph::kCursorTimeB[2]); }
  std::int32_t GetCh4CursorBTime() { return Long(ocx::graph::kCursorTimeB[3]); }
  std::int32_t GetCh5CursorBTime() { return Long(ocx::graph::kCursorTimeB[4]); }
  std::int32_t GetCh1RefCursorATime() { return Long(ocx::graph::kRefCursorTimeA[0]); }
  std::int32_t GetCh2RefCursorATime() { return Long(ocx::graph::kRefCursorTimeA[1]); }
  std::int32_t GetCh3RefCursorATime() { return Long(ocx::graph::kRefCursorTimeA[2]); }
  std::int32_t GetCh4RefCursorATime() { return Long(ocx::graph::kRefCursorTimeA[3]); }
  std::int32_t GetCh1RefCursorBTime() { return Long(ocx::graph::kRefCursorTimeB[0]); }
  std::int32_t GetCh2RefCursorBTime() { return Long(ocx::graph::kRefCursorTimeB[1]); }
  std::int32_t GetCh3RefCursorBTime() { return Long(ocx::graph::kRefCursorTimeB[2]); }
  std::int32_t GetCh4RefCursorBTime() { return Long(ocx::graph::kRefCursorTimeB[3]); }

  // ---- Trigger mark
  void SetTriggerPosition(std::int32_t sample) { SetProperty(ocx::graph::kTriggerPosition, fw::Variant(sample)); }
  void SetTriggerChannel(std::int32_t channel) { SetProperty(ocx::graph::kTriggerChannel, fw::Variant(channel)); }

  // ---- Channel settings read back
  std::int32_t GetCh1Div() { return Long(ocx::graph::kDiv[0]); }
  std::int32_t GetCh2Div() { return Long(ocx::graph::kDiv[1]); }
  std::int32_t GetCh3Div() { return Long(ocx::graph::kDiv[2]); }
  std::int32_t GetCh4Div() { return Long(ocx::graph::kDiv[3]); }
  std::int32_t GetCh5Div() { return Long(ocx::graph::kDiv[4]); }
  std::int32_t GetCh9Position() { return Long(ocx::graph::kPosition[8]); }
  std::int32_t GetCh10Position() { return Long(ocx::graph::kPosition[9]); }
  std::int32_t GetCh9Unit() { return Long(ocx::graph::kUnitIndex[8]); }
  std::int32_t GetCh10Unit() { return Long(ocx::graph::kUnitIndex[9]); }
  std::string GetFontName() { return GetProperty(ocx::graph::kFontName).ToString(); }

 protected:
  void PreSubclassWindow() override;

 private:
  std::int32_t Long(fw::DISPID id) { return GetProperty(id).ToLong(); }
  float Float(fw::DISPID id) { return static_cast<float>(GetProperty(id).ToDouble()); }
  void GateOnBankSwitch();
};
