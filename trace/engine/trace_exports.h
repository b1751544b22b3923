#pragma once
// The trace engine's exported functions: plain C symbols of the plug-in, with
// fixed argument lists and integer results, for the trace windows, the
// monitors, the servo analysis, the shell and outside programs (which find
// them by name). They return 1 for success and 0 for failure, except
// TrgNetOpen, TrgTraceCtrl and readSysCondition (0 success, else a link
// status); getErrStatus gives the last error (102 memory, 6 and 7 historical
// answer failures, else a link status).
//
// Kinds: 1 real-time, any other value historical (0), unless a function says
// otherwise; print kinds 1 real-time, 0 historical, 3 servo analysis.
// Which thread calls what: trace/engine/trace_engine.h.
#include <cstdint>

#include "trace/engine/trace_records.h"

struct SPrdAmpIdentity_Data;
struct SPrdNewPara_Data;

extern "C" {
// Outside programs find them in the plug-in by name, whose own symbols are hidden.
#pragma GCC visibility push(default)

// ---- Memory areas ------------------------------------------------------------------------
// Six arrays of 61440 (real-time) or 500 (historical) samples into the record,
// which is registered in the slot (1..500) of its table. 0 for a slot out of
// range or a failed allocation (error 102; no array stays allocated). The
// arrays a record still holds are not freed: release them first.
int GetTraceDataArea(int slot, STrgTrace_Data* record);
int GetHstTraceDataArea(int slot, STrgTrace_Data* record);
int GetRefTraceDataArea(int slot, STrgTrace_Data* record);
int GetRefHstTraceDataArea(int slot, STrgTrace_Data* record);
// Frees the arrays of the record in the slot of the real-time (kind 1) or the
// historical table and nulls its pointers; the slot keeps the record. 0 for a slot out of range.
int DeleteIDTraceArea(int slot, int kind);
int DeleteRefIDTraceArea(int slot, int kind);
// A new zeroed bank-flag buffer of 61440 u16 flags (1 marks a gap sample); 0 when it cannot be had.
int GetBnkStsArea();
int GetRefBnkStsArea();
void DeleteBnkStsArea();
void DeleteRefBnkStsArea();
// The buffer, or null when none is allocated.
std::uint16_t* getBankBuff();
std::uint16_t* getRefBankBuff();

// ---- Link --------------------------------------------------------------------------------
// Opens the amplifier link through the amplifier session, as every flow that
// talks to an amplifier does (link/amplifier/session.h: the port interlock,
// the link of the setup file's settings), without the station's system
// condition, which the windows read themselves: 0, else the open status.
int TrgNetOpen();
// Closes the link TrgNetOpen opened: 1, or 0 when it did not.
int TrgNetClose();

// ---- Locks (they give no exclusion) -------------------------------------------------------
int TrgTraceLock();      // 0
int TrgTraceUnlock();    // 1
// The port interlock: always granted (0); writes nothing to `cookie`.
int TrgComPortLock(int* cookie = nullptr);
int TrgComPortUnLock(int cookie = 0);  // 1

// ---- Parameter block and files ("LTRS.INI" kind 1, "HTRS.INI" other kinds) ---------------------
// `folder` ends with a path separator. CreTrsMem reads the file's keys into
// the block (a missing key clears its bits) and keeps it as the kind's block: 1.
int CreTrsMem(std::int16_t kind, const char* folder, STrsPara_Data* block);
// One key of the current file as decimal text: 1, 0 when the write failed.
int PutTrsData(const char* section, const char* key, int value);
// The whole file from the block, the digital keys of lines 0..4 from the five
// condition codes (0 none, 1 rising, 2 falling, 3 low, 4 high, other: as the line before).
int WriteLtrsTriggInf(std::int16_t kind, const char* folder, STrsPara_Data* block, const std::int16_t* conditions);
// Keeps the block as the kind's block and the file as the current one, and
// sends it to the amplifier with word 13 byte-swapped (in the caller's block,
// which stays swapped). 1 when the amplifier took it; 0 with the link closed or on failure.
int WriteTraceParameter(std::int16_t kind, const char* folder, STrsPara_Data* block);

// ---- Real-time run and status -------------------------------------------------------------------
// Starts the trace thread on the record ("R1".."R500"); mode 3 (40 samples a
// request), 4 (150) or 2 (5). 1 started; 0 with the link closed, a bad name,
// no memory (error 102), a thread that still runs, or no thread.
int TrgRealTimeTrace(int arg1, int arg2, STrgTrace_Data* record, STrgDigital_Data* data, STrgDigital_Data* glitch,
                     void* monitor, int period, int arg8, int arg9, std::uint16_t monitor_mask, int mode,
                     std::uint16_t width);
// Start (trace on for the kind, then start) or stop (control word 2, then the
// trace stop) of the amplifier's trace: 0, else the failing status.
int TrgTraceCtrl(int start, int kind, std::uint16_t* answer);
int TraceStop();
int WriteSourceInf(std::int16_t analog_channel, std::int16_t spare, std::int16_t signed_flag, std::int16_t level,
                   std::int16_t edge, std::int16_t post_trigger, std::int16_t digital_channel,
                   const std::int16_t* lines, const std::int16_t* kinds);
int SetMonitor(std::uint16_t mask);
int TrgInit();
std::uint16_t getTrgStatus(std::uint16_t* channel, std::uint16_t* position);
std::uint16_t getStatus();
std::uint16_t getErrStatus();
int ResetOffRingBuffSts();
int getRunStatus(std::uint8_t* block131);

// ---- Trigger search and digital separation --------------------------------------------------------
int TrgAnalogueEdgeDetection(STrgTrace_Data* record, int refuse, int unused3, int channel, int from_start,
                             int unused6, std::int16_t level, int edge, int* found, std::uint16_t* index,
                             std::uint16_t* last_value, int signed_flag);
int TrgDigitalDetection(STrgTrace_Data* record, int refuse, int unused3, int channel, int kind1, int kind2,
                        int kind3, int kind4, int kind5, int from_start, std::uint8_t* found, std::uint32_t* index,
                        std::uint16_t* line);
int TrgDigitalEdgeDetection(STrgTrace_Data* record, int refuse, int unused3, int channel, int line, int from_start,
                            int kind, int* found, std::uint16_t* index, std::uint8_t* last_bit);
int TrgDigitalMemSeparation(STrgTrace_Data* record, int channel, STrgDigital_Data* data, STrgDigital_Data* glitch);
int TrgDigitalRefMemSeparation(STrgTrace_Data* record, int channel, STrgDigital_Data* data,
                               STrgDigital_Data* glitch);

// ---- Historical read ---------------------------------------------------------------------------------
// Reads the amplifier's trace into the record ("S1".."S500"): 1 read or
// stopped, 0 on failure (the reason in getErrStatus).
int TrgHistoricalTrace(int kind, STrgTrace_Data* record, STrgDigital_Data* data, STrgDigital_Data* glitch,
                       std::uint16_t unused);

// ---- Print information and texts ------------------------------------------------------------------------
int setWaveInfForPrintFileName(int kind, const char* text);
int setWaveInfForPrintTimeStamp(int kind, const char* text);
int setWaveInfForPrintMcnType(int kind, const char* text);
int setWaveInfForPrintGraph(int kind, const char* time_axis, const char* sampling, const std::int16_t* edge_codes);
int setWaveInfForPrintTrgInf(int kind, int channel, int type, int enabled, int condition, int value1, int value2,
                             const char* unit);
int setWaveInfForPrintModeName(int kind, const char* text);
int setWaveInfForPrintTorque(int kind, const char* text);
int setWaveInfForPrintKyoyou(int kind, const char* text);
int setWaveInfForPrintNocchi(int kind, const char* text);
// Copies the record of print kind 1, 0 or 3; returns the kind.
int getWaveInfForPrint(int kind, SWaveInf_Data* out);
// Texts of the sequence monitor (each output at least kTrgTextSize bytes): 0
// when the state is outside 0..2 (all three "********"), else 1.
int getSqMonitor2(const std::uint8_t* answer, char* state, char* mode, char* third);
int getSqMonitor(char* state, char* mode, char* third);
// The alarm sub-code text (at most kTrgTextSize bytes with its end): 1 found,
// 0 "********".
int getSubCode2(int alarm, int sub_code, char* text);
// The system condition of the current station into the record: its status;
// 1 without a request when the link is not open.
std::uint16_t readSysCondition(SPrdAmpIdentity_Data* identity);
// Reads the amplifier's parameters of the station (its decimal text) into the
// set: 1, 0 when the read failed.
int getParamInf(const char* station, SPrdNewPara_Data* set);
int setDigitalFlg(int flag);

#pragma GCC visibility pop
}  // extern "C"

// The size of the text outputs of getSqMonitor2, getSqMonitor and getSubCode2.
constexpr int kTrgTextSize = 41;
