#pragma once
// The no-move diagnosis' logic: the state of one diagnosis window, the
// decoders that turn the amplifier's answers into that state and into the
// texts of the form, which controls are suspect, and the advice. It reads and
// writes only its own members; the window (monitor/nmv_view.h) polls the
// answers, calls the decoders after each good read and shows the texts.
//
// An answer is the bytes the link hands over from STR1 on (STR1, STR2, then
// the data); sixteen-bit words in the data are big-endian, the monitor values
// 32-bit little-endian. The decoders cannot fail: a byte past the end of a
// short answer reads as 0.
//
// Texts come from the language module; the monitor items' scales are
// process-wide (every form's set-up takes them again).
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "link/core/commands.h"

struct SUieMonTable_Data;

// The state of one diagnosis window. operation is -999 until the form is set up.
struct SDgnNmvState_Data {
  std::int32_t ampType = 0;       // system condition byte 3: 0, 1, 2, other
  std::int32_t ifKind = 0;        // system condition byte 13: 0 general I/O, 1 the bus
  std::int32_t operation = -999;  // 1 pulse train, 2 position command, 3 manual, 4 homing, 5 automatic start
  std::int32_t controlMode = 0;   // 0 position, 1 speed, 2 torque control
  std::int32_t sequenceMode = 0;
  std::int32_t alarm = 0;
  std::int32_t offline = 0;
  std::int32_t busOnline = 0, busError = 0, toggleError = 0, cmdTimeOver = 0;  // the masked bits
  std::int32_t torqueLimit = 0;                                                // the masked bit
  std::int32_t alarmCode = 0;
  std::int32_t inputs[14] = {};
  std::int32_t outputs[5] = {};
};

// Answer lengths (from STR1 on) of the diagnosis' reads.
constexpr int kDgnNmvSysConditionSize = qli_rec::kSysConditionSize;
constexpr int kDgnNmvMonitorSize = 512;
constexpr int kDgnNmvAlarmSize = 4;
constexpr int kDgnNmvSignalsSize = qli_rec::kOpStateSize;
constexpr int kDgnNmvBusStatusSize = 54;
constexpr int kDgnNmvPositioningSize = 21;

// The 26 monitor items of the monitor answer, value k at bytes 5 + 4k.
constexpr int kDgnNmvMonitorItemCount = 26;
extern const std::uint8_t kDgnNmvMonitorItems[kDgnNmvMonitorItemCount];
// The eight shown: item id and control, in the order of the form.
struct DgnNmvShownItem {
  std::uint8_t item;
  int control;
};
constexpr int kDgnNmvShownCount = 8;
extern const DgnNmvShownItem kDgnNmvShown[kDgnNmvShownCount];

// The factor and decimals of each monitor item (by index k), process-wide:
// an item the table lacks keeps factor 0 and 0 decimals.
struct DgnNmvScale {
  float factor = 0;
  std::int16_t decimals = 0;
};
void DgnNmvTakeScales(const SUieMonTable_Data& table);

class CDgnNmvDiagnosis {
 public:
  CDgnNmvDiagnosis();
  virtual ~CDgnNmvDiagnosis() = default;

  SDgnNmvState_Data m_State;

  // The texts of the form, each shown in one control.
  std::string m_strSeries;                       // 2202
  std::string m_strType;                         // 2175
  std::string m_strControlMode;                  // 2134
  std::string m_strSequenceMode;                 // 2135
  std::string m_strAlarm;                        // 2136
  std::string m_strOnline;                       // 2137
  std::string m_strMonitor[kDgnNmvShownCount];   // by kDgnNmvShown
  std::string m_strMonitorAll[kDgnNmvMonitorItemCount];  // every item's value, as formatted
  std::string m_strAddress, m_strMethod, m_strStepMode, m_strSpeed, m_strStopPosition;  // 2144 to 2148
  std::string m_strStopStation;                  // 2201, always empty
  std::string m_strAdvice;                       // 2149

  // Where the alarm names come from: entry n (0 to 47) of the application's
  // alarm-name table; by default the language module's text of that entry.
  std::function<std::string(int)> m_alarmName;

  // Fills the map from series code to series text (the form's set-up does).
  void FillSeriesMap();
  std::string MakeTypeText(int ampType, int ifKind) const;
  std::string MakeSeriesText(int code) const;

  void DecodeMonitor(std::span<const std::uint8_t> answer);
  void DecodeOnline(std::span<const std::uint8_t> answer);
  std::string MakeAlarmText(int code) const;
  void DecodeAlarm(std::span<const std::uint8_t> answer);
  void DecodeSignals(std::span<const std::uint8_t> answer);
  void DecodeBusStatus(std::span<const std::uint8_t> answer);
  void DecodePositioning(std::span<const std::uint8_t> answer);

  // Whether the control is suspect in the present state: 0 or 1.
  int IsSuspect(int control) const;
  // The advice's texts in order (the one of the first F step that matches,
  // else every C step that matches).
  std::vector<int> AdviceIds() const;
  // Replaces the advice text: each text of AdviceIds followed by the separator.
  void BuildAdvice();

  // The bus form: amplifier type 0 on the bus.
  bool BusForm() const { return m_State.ampType == 0 && m_State.ifKind == 1; }
  // The led form (the spacer, then the text) and the framed form (spacer, text, spacer).
  static std::string Led(const std::string& text);
  static std::string Framed(const std::string& text);

 protected:
  std::map<int, std::string> m_mapSeries;
};
