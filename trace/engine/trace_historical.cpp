// The historical read: the amplifier's own trace of up to 500 samples,
// uploaded block by block into the engine's historical buffer, synchronously
// on the caller's (worker) thread, and its handover into a record.
#include <algorithm>
#include <cstring>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/frame.h"
#include "link/files/setup_files.h"
#include "trace/engine/sample_store.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

namespace {

// Answer byte 0 (STR1) and byte 1 (STR2) of a historical block.
constexpr std::uint8_t kBusy = 0x80;
constexpr std::uint8_t kFailure7 = 0x40;
constexpr std::uint8_t kFailure6 = 0x20;
constexpr std::uint8_t kLastBlock = 0x20;
constexpr std::uint8_t kTriggered = 0x10;
constexpr int kSamplesFrom = 8;
constexpr int kBusyPauseMs = 100;

// Samples a request: 5, on a direct link 50 over USB and 30 otherwise.
int BlockSize() {
  if (srvPrd_LinkType_Rd() != kOncLinkDirect) return 5;
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  return setup.Medium == 0 ? 50 : 30;
}

struct Answer {
  std::uint8_t bytes[4096];
  OncStatus status;
};

void Request(int station, int samples, int first, Answer& a) {
  std::memset(a.bytes, 0, sizeof a.bytes);
  a.status = Onc_HisTraceDat_Rd7(station, samples, static_cast<std::uint16_t>(first), samples * 12 + kSamplesFrom,
                                 a.bytes);
}

// A failure flag of the answer as the engine's error code, or 0.
std::uint16_t FailureCode(const Answer& a) {
  if (a.bytes[0] & kFailure7) return kTrgErrHistorical7;
  if (a.bytes[0] & kFailure6) return kTrgErrHistorical6;
  return 0;
}

void StoreAnswer(STrgTrace_Data* r, const Answer& a, int samples) {
  // Never more than the record holds.
  // Copies: the record is packed, and std::min binds references.
  const std::uint32_t capacity = r->capacity, count = r->count;
  samples = std::min<int>(samples, static_cast<int>(capacity - std::min(count, capacity)));
  if (samples > 0) trg::StoreBlock(r, a.bytes + kSamplesFrom, samples, nullptr);
}

}  // namespace

int CTrgAcs::ReadHistorical(int kind, const char* name) {
  const int c = BlockSize();
  if (!NetOpened()) return 0;
  const int slot = TrgSlotOfName(name, 'S');
  if (slot == 0) return 0;
  hist_kind = kind;
  if (!hist_buffer_.Make(kTrgHistoricalCapacity)) {
    error_code = kTrgErrMemory;
    return 0;
  }
  STrgTrace_Data* const record = &hist_work_;
  *record = STrgTrace_Data{};
  std::memcpy(record->name, name, strnlen(name, sizeof record->name));
  for (int k = 0; k < kTrgChannels; ++k) record->data[k] = hist_buffer_.arrays[k].get();
  hist_slot_ = slot;
  record->capacity = kTrgHistoricalCapacity;
  record->source_flag = qli_rec::kTraceCh4Source.Of(para[0].word[qli_rec::kTraceWordPara1]);
  record->state = kTrgStateRunning;
  control[0] = kTrgCtrlSetUp;
  trcsts = 0;
  trgsts = 0;
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);

  auto fail = [&](std::uint16_t code) {
    error_code = code;
    return 0;
  };

  constexpr int kTotal = static_cast<int>(kTrgHistoricalCapacity);
  int total = kTotal / c;
  Answer a{};
  bool last_block = false;
  int i = 0;
  while (i < kTotal / c) {
    Request(station, c, i * c, a);
    if (a.status != kOncSuccess) return fail(a.status);
    if (a.bytes[0] & kBusy) {
      Pause(kBusyPauseMs);
      // The read starts again at block 0, into an empty record.
      i = -1;
      record->count = record->start = record->write = 0;
      if (control[0] == kTrgCtrlStop) {
        record->state = kTrgStateStopped;
        return 1;
      }
      ++i;
      continue;
    }
    if (const std::uint16_t code = FailureCode(a)) return fail(code);
    if (a.bytes[2] == 0) break;
    trgsts |= kTrgFound;
    if (i == 0) total = std::min(a.bytes[3] | (a.bytes[4] << 8), kTotal);
    StoreAnswer(record, a, std::clamp(total - i * c, 0, c));
    if (a.bytes[1] & kLastBlock) {
      last_block = true;
      break;
    }
    ++i;
  }
  if (!last_block && total % c != 0) {
    const int rest = total % c;
    for (;;) {
      Request(station, rest, i * c, a);
      if (a.status != kOncSuccess) return fail(a.status);
      if (!(a.bytes[0] & kBusy)) break;
      Pause(kBusyPauseMs);
      if (control[0] == kTrgCtrlStop) {
        record->state = kTrgStateStopped;
        return 1;
      }
    }
    if (const std::uint16_t code = FailureCode(a)) return fail(code);
    if (a.bytes[2] != 0) StoreAnswer(record, a, rest);
  }
  if (a.bytes[1] & kTriggered) {
    const int post = source.post_trigger;
    const long long count = record->count;
    // A trigger before the first sample has no index in the record.
    const std::uint16_t position =
        post == kTotal || count - post - 1 < 0 ? 0xFFFF : static_cast<std::uint16_t>(count - post - 1);
    const unsigned trigger_source = qli_rec::kTraceTriggerSource.Of(para[0].word[qli_rec::kTraceWordPara1]);
    if (trigger_source == qli_rec::kTraceTriggerAnalog) {
      trgsts = kTrgFound;
      trg_position = position;
      trg_channel = static_cast<std::uint16_t>(source.analog_channel);
      trgsts = kTrgFound | kTrgComplete;
    } else if (trigger_source == qli_rec::kTraceTriggerDigital) {
      trg_channel = 0;
      trg_position = position;
      trgsts = kTrgDigital | kTrgFound | kTrgComplete;
    }
  }
  return 1;
}

bool CTrgAcs::TakeHistorical(STrgTrace_Data* record) {
  if (record == nullptr || hist_slot_ == 0) return false;
  const std::uint32_t capacity = record->capacity;
  if (TrgArray(record, 0) == nullptr || capacity < kTrgHistoricalCapacity) {
    FreeArrays(record);
    if (!AllocateArrays(record, kTrgHistoricalCapacity)) return false;
  }
  const STrgTrace_Data& w = hist_work_;
  const std::uint32_t read = w.count;  // packed: copied before std::min binds it
  const std::uint32_t count = std::min(read, kTrgHistoricalCapacity);
  for (int c = 0; c < kTrgChannels; ++c) {
    std::int16_t* to = TrgArray(record, c);
    std::memcpy(to, TrgArray(&w, c), count * sizeof *to);
    std::memset(to + count, 0, (kTrgHistoricalCapacity - count) * sizeof *to);
  }
  record->capacity = kTrgHistoricalCapacity;
  record->count = w.count;
  record->start = w.start;
  record->write = w.write;
  record->state = w.state;
  record->source_flag = w.source_flag;
  RegisterHistorical(hist_slot_, record);
  return true;
}

// The digital records are the caller's to fill from the record once it is read.
extern "C" int TrgHistoricalTrace(int kind, STrgTrace_Data* record, STrgDigital_Data*, STrgDigital_Data*,
                                  std::uint16_t) {
  if (record == nullptr) return 0;
  CTrgAcs& e = TrgEngine();
  char name[sizeof record->name + 1] = {};
  std::memcpy(name, record->name, sizeof record->name);
  const int read = e.ReadHistorical(kind, name);
  // A failed read leaves the record as it was.
  if (read && !e.TakeHistorical(record)) return 0;
  return read;
}
