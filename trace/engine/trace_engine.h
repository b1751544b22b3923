#pragma once
// The trace engine: one object of class CTrgAcs for the life of the library,
// behind the flat exported functions of trace/engine/trace_exports.h. It owns
// the sample arrays of the trace records the callers register, the bit arrays
// of the digital channels, the bank-flag (gap) buffers, the trace parameter
// blocks of both kinds, the real-time trace thread, the trigger searches, the
// historical read and the print information.
//
// Threads (which thread may call what):
//   - The user-interface thread of a trace window calls everything: the memory
//     areas, the link, the parameter block, the start and stop of a run, the
//     status reads, the searches and separations, the print information, and
//     the handover of a run's samples into its record.
//   - The trace thread (at most one, started by TrgRealTimeTrace) fills the
//     engine's real-time run buffer: its six arrays (which the run's record
//     points at), its counters, the bank-flag buffer, the status words.
//   - A historical read (ReadHistorical, and the export TrgHistoricalTrace)
//     runs on the historical window's worker thread and fills the engine's
//     historical buffer and the same status words.
//   No thread but the caller's writes a caller's record: a run or a read hands
//   its finished blocks over. The trace thread publishes each block under
//   publish_mu_ after its samples are in place; TakeRealTime copies what was
//   published into the record (and moves the digital records along a bank
//   switch), so a reader never sees a count ahead of its samples. After a
//   historical read has returned (and its thread is joined or has told the
//   caller), TakeHistorical copies the read into the record. The record's
//   arrays are never re-allocated by a run or a read (a start while the trace
//   thread runs is refused). A bank switch raises 0x1000 in TRGSTS before it
//   moves the arrays and replaces it by 0x2000 after; a reader that draws the
//   arrays while the thread runs skips drawing while 0x1000 is set.
//   The status words, the control words, the error code and the flags are
//   atomics. A stop request crosses threads through the control word of its kind (2).
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/win/module.h"
#include "trace/engine/trace_records.h"

class PrdAmpSession;
class CTrgAlarmTable;

// TRGSTS bits.
constexpr std::uint16_t kTrgFound = 0x0001;
constexpr std::uint16_t kTrgComplete = 0x0002;
constexpr std::uint16_t kTrgShifting = 0x1000;
constexpr std::uint16_t kTrgShifted = 0x2000;
constexpr std::uint16_t kTrgDigital = 0x8000;
// TRCSTS: bits of the amplifier's trace status word, and the engine's error bits.
constexpr std::uint16_t kTrcNoNewData = 0x2000;
constexpr std::uint16_t kTrcDataLost = 0x0010;
constexpr std::uint16_t kTrcNoAnswer = 0x8000;
constexpr std::uint16_t kTrcLinkError3 = 0x4000;
constexpr std::uint16_t kTrcOtherError = 0xC000;
// Error codes of getErrStatus besides link statuses.
constexpr std::uint16_t kTrgErrMemory = 102;
constexpr std::uint16_t kTrgErrHistorical6 = 6;
constexpr std::uint16_t kTrgErrHistorical7 = 7;
// Control words of a kind.
constexpr int kTrgCtrlSetUp = 1;
constexpr int kTrgCtrlStarted = 0;
constexpr int kTrgCtrlStop = 2;

// The trigger settings of WriteSourceInf.
struct TrgSourceSettings {
  std::int16_t analog_channel = 0;  // 1..6; 0 or less: no analogue trigger
  std::int16_t spare = 0;
  std::int16_t signed_flag = 0;
  std::int16_t level = 0;
  std::int16_t edge = 0;            // 1 rising, else falling
  std::int16_t post_trigger = 0;
  std::int16_t digital_channel = 0;  // the array of the digital word (6)
  std::array<std::int16_t, 8> lines{};  // non-zero: line i+1 takes part (0..4 looked at)
  std::array<std::int16_t, 8> kinds{};  // condition kind of line i+1 (10: none)
};

// The real-time run's settings (kept as given; the thread uses the mode).
struct TrgRunSettings {
  int arg1 = 0, arg2 = 0;
  void* monitor = nullptr;
  int period = 0, arg8 = 0;
  std::uint16_t monitor_mask = 0;
  int monitor_bits = 0;
  int mode = 0;  // 3: 40 samples a request, 4: 150, 2: 5; other: no request
  char name[10] = {};
  int slot = 0;
};

class CTrgAcs {
 public:
  CTrgAcs();
  virtual ~CTrgAcs();
  CTrgAcs(const CTrgAcs&) = delete;
  CTrgAcs& operator=(const CTrgAcs&) = delete;

  enum Table { kRealTime = 0, kHistorical = 1, kRealTimeRef = 2, kHistoricalRef = 3 };

  // ---- Memory (trace_engine.cpp) -------------------------------------------------------
  // The engine remembers how far each of its sample arrays and bank buffers
  // may hold values other than 0 (its room beyond is known to be 0): nothing
  // of a new one; all of one given out to a caller that fills it (GetArea,
  // NewBankBuffer); what a load or a handover wrote. So a load that keeps an
  // array clears only what an earlier one left, not the whole room.
  int GetArea(Table table, int slot, STrgTrace_Data* record);
  // GetArea for a record loaded again: its arrays are kept, as they are, when
  // the engine made all six for the table's capacity; else they are freed and
  // new zeroed ones made.
  int KeepOrGetArea(Table table, int slot, STrgTrace_Data* record);
  // After a load has written samples 0 to held[c] - 1 of each array c of a
  // record: the rest of each array reads 0, as a new one does. Only what may
  // be other than 0 is cleared; arrays the engine did not make are cleared to
  // the record's capacity.
  void ZeroRoom(STrgTrace_Data* record, const std::uint32_t (&held)[kTrgChannels]);
  int DeleteArea(Table table, int slot);
  // Allocates six arrays of `capacity` samples into the record (1), or none (0, error 102).
  bool AllocateArrays(STrgTrace_Data* record, std::uint32_t capacity);
  // Frees the arrays of a record (those the engine allocated) and nulls its pointers.
  void FreeArrays(STrgTrace_Data* record);
  // Empties the slot tables (the records stay as they are). Tests use it.
  void ForgetRecords();
  // A new zeroed bank buffer for a caller (or a run) that fills it.
  int NewBankBuffer(bool reference);
  // The bank buffer as it is when there is one (its flags unchanged), else a
  // new zeroed one.
  int KeepOrNewBankBuffer(bool reference);
  // For a load that writes flags 0 to held - 1, before or after it: the rest
  // of the bank buffer reads 0 (ZeroRoom's rule).
  void ZeroBankRoom(bool reference, std::uint32_t held);
  void DeleteBankBuffer(bool reference);
  std::uint16_t* BankBuffer(bool reference) const { return (reference ? ref_bank_ : bank_).load(); }
  STrgTrace_Data* SlotRecord(Table table, int slot) const;
  // The twenty bit arrays (ten data, ten glitch) of a slot and kind.
  std::uint8_t** DigitalArrays(bool reference, int kind, int slot);
  // The length the bit arrays of a slot and kind were made with (0: none).
  std::uint32_t& DigitalLength(bool reference, int kind, int slot);
  // How far the bit arrays of a slot and kind may hold a 1: every byte from
  // there on is 0 (the separation keeps it).
  std::uint32_t& DigitalWritten(bool reference, int kind, int slot);
  void FreeDigitalArrays(bool reference, int kind, int slot);

  // ---- The link ------------------------------------------------------------------------
  int NetOpen();
  int NetClose();
  bool NetOpened() const { return net_opened_.load(); }

  // ---- The real-time run (trace_thread.cpp) -----------------------------------------------
  int StartRealTime(const TrgRunSettings& run, STrgTrace_Data* record, STrgDigital_Data* data,
                    STrgDigital_Data* glitch, std::uint16_t width);
  int TraceCtrl(int start, int kind, std::uint16_t* answer);
  bool ThreadRunning() const { return thread_running_.load(); }
  // Ends the trace thread (a stop request, then a join). Used at unload and by tests.
  void StopThread();
  // A pause the engine takes (the 1 s after a link error, the pauses between
  // requests); it ends early when a stop is requested or the engine goes down.
  void Pause(int ms);
  // Wakes the pauses (a stop request was made).
  void WakePauses();
  // Replaces the engine's pauses (tests: no waiting); null: real pauses.
  std::function<void(int ms)> pause_hook;
  // Benchmarks: told on the trace thread of each real-time block it fetched,
  // with its samples, before they are stored. Empty: nothing is told.
  std::function<void(int samples)> block_hook;
  // Registers a record in its slot as the one the run or the read is handed to.
  void RegisterRealTime(int slot, STrgTrace_Data* record);
  void RegisterHistorical(int slot, STrgTrace_Data* record);
  // The blocks the trace thread published, into the run's record (the one the
  // start was given; another record is left alone): its counters and state,
  // and the digital records of the start moved along the bank switches since
  // the last handover. Any thread but the trace thread; one reader at a time.
  void TakeRealTime(STrgTrace_Data* record);

  // ---- The historical read (trace_historical.cpp) ---------------------------------------------
  // Reads the amplifier's trace into the engine's historical buffer for the
  // record named `name` ("S1".."S500"): 1 read or stopped, 0 on failure (the
  // reason in getErrStatus). No caller's record is written.
  int ReadHistorical(int kind, const char* name);
  // The samples of the last read: what a handover would give.
  std::uint32_t HistoricalCount() const { return hist_work_.count; }
  // Hands the last read over to the record: its samples (the rest of its 500
  // zero), counters and state; the record keeps its arrays when it has them
  // for 500 samples, else gets new ones, and is registered in the read's slot.
  // false when no arrays could be had (error 102). Call it once the read has
  // returned, on the thread that owns the record.
  bool TakeHistorical(STrgTrace_Data* record);

  // ---- State shared with the exports ---------------------------------------------------------
  std::string para_path;  // the current trace parameter file
  std::array<STrsPara_Data, 2> para{};  // by kind: [0] historical, [1] real-time
  TrgSourceSettings source;
  TrgRunSettings run;
  std::uint16_t display_width = 0;

  std::atomic<std::uint16_t> trg_channel{0};
  std::atomic<std::uint16_t> trgsts{0};
  std::atomic<std::uint16_t> trg_position{0};
  std::atomic<std::uint16_t> trcsts{0};
  std::atomic<std::uint16_t> error_code{0};
  std::atomic<int> control[2] = {0, 0};  // by kind: [0] historical, [1] real-time
  std::atomic<std::uint32_t> scan[2] = {0, 0};  // by kind: the digital search continues here

  STrgDigital_Data* rt_data = nullptr;  // the real-time run's digital records
  STrgDigital_Data* rt_glitch = nullptr;
  int hist_kind = 0;

  std::array<SWaveInf_Data, 3> print{};  // by print kind: [0] real-time (1), [1] historical (0), [2] servo analysis (3)
  std::array<std::uint8_t, 131> run_status{};
  std::array<std::uint8_t, 3> sq_monitor{};

  // ---- Texts (trace_print.cpp) -------------------------------------------------------------
  // A text of the "Oth9" module (loaded at the first need); nothing when missing.
  std::string Text(int id);
  CTrgAlarmTable& Alarms();

 private:
  void ThreadBody();

  std::array<std::array<STrgTrace_Data*, kTrgSlotCount + 1>, 4> slots_{};
  // The sample arrays the engine allocated and has not freed: freed at unload
  // without looking at records that may be gone by then.
  std::mutex arrays_mu_;
  struct ArrayRoom {
    std::uint32_t capacity;
    std::uint32_t written;  // samples from here on are 0
  };
  std::unordered_map<std::int16_t*, ArrayRoom> arrays_;
  // Every array of the record that the engine made has had samples 0 to
  // through - 1 written, of which those from `written` on are 0.
  void SetWritten(const STrgTrace_Data* record, std::uint32_t through, std::uint32_t written);
  struct SlotBits {
    std::uint8_t* arrays[2 * kTrgDigitalArrays] = {};
    std::uint32_t length = 0;
    std::uint32_t written = 0;
  };
  SlotBits& Bits(bool reference, int kind, int slot);
  // [reference][kind][slot]
  std::unique_ptr<SlotBits[]> bits_;
  std::atomic<std::uint16_t*> bank_{nullptr};
  std::atomic<std::uint16_t*> ref_bank_{nullptr};
  std::uint32_t bank_written_[2] = {0, 0};  // [reference]: flags from here on are 0

  std::mutex sessions_mu_;
  std::vector<std::unique_ptr<PrdAmpSession>> sessions_;  // one per open not yet closed
  std::atomic<bool> net_opened_{false};

  std::thread thread_;
  std::atomic<bool> thread_running_{false};
  std::atomic<bool> closing_{false};
  std::mutex pause_mu_;
  std::condition_variable pause_cv_;
  STrgTrace_Data* rt_record_ = nullptr;  // the record the run is handed to

  // Six arrays of `capacity` samples the engine keeps for its life once made
  // (a run's or a read's buffer; records never free them).
  struct SampleBuffer {
    std::unique_ptr<std::int16_t[]> arrays[kTrgChannels];
    std::uint32_t capacity = 0;
    bool Make(std::uint32_t samples);
  };
  // The real-time run: its buffer, the trace thread's working record over it,
  // and what the thread published of it.
  SampleBuffer rt_buffer_;
  STrgTrace_Data rt_work_{};
  // A bank switch as the handover replays it on the digital records: all
  // emptied, or the oldest `drop` samples dropped with `write` left as the newest.
  struct BankShift {
    bool emptied;
    std::uint32_t drop, write, half;
  };
  std::mutex publish_mu_;
  struct {
    std::uint32_t count = 0, start = 0, write = 0;
    std::int32_t state = 0;
    std::vector<BankShift> shifts;
  } published_;
  // The trace thread's block is in place: its counters and state (and the
  // bank switch it made) become what the handover gives.
  void Publish(const STrgTrace_Data& work, const BankShift* shift = nullptr);
  // Moves the newest half of the working record (and its bank flags) to the
  // beginning of the arrays when the post-trigger count no longer fits (or
  // `make_room`); 0x1000 in TRGSTS while it does. The trace thread.
  void BankSwitch(STrgTrace_Data* r, std::uint16_t* bank, int room, bool make_room = false);
  // The historical read: its buffer, the working record over it, and its slot.
  SampleBuffer hist_buffer_;
  STrgTrace_Data hist_work_{};
  int hist_slot_ = 0;

  std::once_flag texts_once_;
  win::ModuleHandle oth9_ = 0;
  std::unique_ptr<CTrgAlarmTable> alarms_;
};

// The one trace engine of the plug-in, alive as long as the library.
CTrgAcs& TrgEngine();

// The slot number of a record name: the first letter ('R' or 'S', as `kind`
// gives it; 0 for either) followed by a decimal number 1..500; 0 when the name
// is not of that form.
int TrgSlotOfName(const char* name, char kind = 0);

// Array `channel` (0-5) of a record, read by value from the packed record.
inline std::int16_t* TrgArray(const STrgTrace_Data* r, int channel) { return r->data[channel]; }
