// The engine object, its trace memory (slots, sample arrays, bit arrays, bank
// buffers), the link and the lock functions.
#include "trace/engine/trace_engine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "link/amplifier/session.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "trace/engine/alarm_table.h"
#include "trace/engine/trace_exports.h"

namespace {

constexpr int kKinds = 2;
// Slots count from 1, so each group has one entry more than there are slots and its entry 0 stays
// unused.
constexpr std::size_t kBitSlots = 2 * kKinds * (kTrgSlotCount + 1);

bool SlotInRange(int slot) { return slot >= 1 && slot <= kTrgSlotCount; }

}  // namespace

CTrgAcs& TrgEngine() {
  static CTrgAcs engine;
  return engine;
}

// Reads the slot number after the leading letter; kind 0 accepts R or S. Reading stops at the
// first character that is not a digit, so "R7x" gives 7, while "R", "R0" and "R0012" (more than
// three digits) give 0.
int TrgSlotOfName(const char* name, char kind) {
  if (name == nullptr) return 0;
  if (kind != 0 ? name[0] != kind : (name[0] != 'R' && name[0] != 'S')) return 0;
  int slot = 0, digits = 0;
  for (int i = 1; i < 10 && name[i] >= '0' && name[i] <= '9'; ++i) {
    slot = slot * 10 + (name[i] - '0');
    if (++digits > 3) return 0;
  }
  return digits > 0 && SlotInRange(slot) ? slot : 0;
}

CTrgAcs::CTrgAcs() : bits_(new SlotBits[kBitSlots]), alarms_(std::make_unique<CTrgAlarmTable>()) {
  // The link's own state is made first, so that it outlives the engine: the
  // engine's end may still close the link and joins a thread that uses it.
  Onc_Link();
  Onc_Net_State();
  Onc_Net_Mutex();
}

CTrgAcs::~CTrgAcs() {
  // The thread is stopped before any memory is released, so that it cannot work on freed arrays.
  StopThread();
  for (bool reference : {false, true})
    for (int kind = 0; kind < kKinds; ++kind)
      for (int slot = 1; slot <= kTrgSlotCount; ++slot) FreeDigitalArrays(reference, kind, slot);
  // Freed through the map and not through the slots: the records belong to the callers and may be
  // gone by now.
  for (const auto& [a, room] : arrays_) delete[] a;
  arrays_.clear();
  DeleteBankBuffer(false);
  DeleteBankBuffer(true);
  sessions_.clear();
  if (oth9_) win::FreeModule(oth9_);
}

// ---- Records ---------------------------------------------------------------------------

bool CTrgAcs::SampleBuffer::Make(std::uint32_t samples) {
  // A buffer of the right size is kept with its old contents; only new arrays start zeroed.
  if (capacity == samples) return true;
  for (auto& a : arrays) {
    a.reset(new (std::nothrow) std::int16_t[samples]());
    if (!a) {
      // All or none: with the capacity back at 0, a later call for a non-zero size tries again.
      for (auto& b : arrays) b.reset();
      capacity = 0;
      return false;
    }
  }
  capacity = samples;
  return true;
}

// Gives the record one zeroed array per channel, or null in every channel and an error code. Only
// the data pointers are set; the record's capacity and counters are left as they are.
bool CTrgAcs::AllocateArrays(STrgTrace_Data* record, std::uint32_t capacity) {
  std::int16_t* arrays[kTrgChannels] = {};
  for (auto& a : arrays) {
    a = new (std::nothrow) std::int16_t[capacity]();
    if (a == nullptr) {
      for (auto& b : arrays) delete[] b;
      for (int c = 0; c < kTrgChannels; ++c) record->data[c] = nullptr;
      error_code = kTrgErrMemory;
      return false;
    }
  }
  {
    std::lock_guard lock(arrays_mu_);
    // The 0 is the written count: a fresh array is all zeros, so nothing in it needs clearing yet.
    for (std::int16_t* a : arrays) arrays_.emplace(a, ArrayRoom{capacity, 0});
  }
  for (int c = 0; c < kTrgChannels; ++c) record->data[c] = arrays[c];
  return true;
}

void CTrgAcs::FreeArrays(STrgTrace_Data* record) {
  for (int c = 0; c < kTrgChannels; ++c) {
    std::int16_t* a = TrgArray(record, c);
    record->data[c] = nullptr;
    if (a == nullptr) continue;
    std::lock_guard lock(arrays_mu_);
    // Only an array still in the map is deleted. One that was already freed through another
    // record, or was not made here, is just dropped from this record.
    if (arrays_.erase(a) != 0) delete[] a;
  }
}

// Drops the pointers to the records without reading them. The sample arrays stay in the map and
// are freed with the engine.
void CTrgAcs::ForgetRecords() {
  for (auto& table : slots_) table.fill(nullptr);
  rt_record_ = nullptr;
}

// The written count marks the end of the part that may hold something other than zeros. With a
// count of 300, a call with through 500 and written 400 sets it to 400; a count of 800 stays,
// since old samples still lie beyond 500.
void CTrgAcs::SetWritten(const STrgTrace_Data* record, std::uint32_t through, std::uint32_t written) {
  std::lock_guard lock(arrays_mu_);
  for (int c = 0; c < kTrgChannels; ++c) {
    const auto at = arrays_.find(TrgArray(record, c));
    if (at == arrays_.end()) continue;
    ArrayRoom& room = at->second;
    // Beyond `through` the array holds what it held.
    if (room.written <= through) room.written = std::min(written, room.capacity);
  }
}

int CTrgAcs::GetArea(Table table, int slot, STrgTrace_Data* record) {
  if (!SlotInRange(slot) || record == nullptr) return 0;
  const bool realtime = table == kRealTime || table == kRealTimeRef;
  const std::uint32_t capacity = realtime ? kTrgRealTimeCapacity : kTrgHistoricalCapacity;
  if (!AllocateArrays(record, capacity)) return 0;
  // The caller fills the arrays as it likes.
  SetWritten(record, capacity, capacity);
  // The slot keeps the caller's pointer, not a copy, so the record must outlive its use through
  // the slot.
  slots_[table][slot] = record;
  return 1;
}

// Like GetArea, but reuses the arrays when every channel has one of exactly the table's capacity;
// a single mismatch replaces them all. Kept arrays retain their samples and written counts, so
// ZeroRoom can later clear just the used part.
int CTrgAcs::KeepOrGetArea(Table table, int slot, STrgTrace_Data* record) {
  if (!SlotInRange(slot) || record == nullptr) return 0;
  const bool realtime = table == kRealTime || table == kRealTimeRef;
  const std::uint32_t capacity = realtime ? kTrgRealTimeCapacity : kTrgHistoricalCapacity;
  bool kept = true;
  {
    // Held for the check alone, because FreeArrays and AllocateArrays take this lock themselves.
    std::lock_guard lock(arrays_mu_);
    for (int c = 0; c < kTrgChannels && kept; ++c) {
      const auto at = arrays_.find(TrgArray(record, c));
      kept = at != arrays_.end() && at->second.capacity == capacity;
    }
  }
  if (!kept) {
    FreeArrays(record);
    if (!AllocateArrays(record, capacity)) return 0;
  }
  slots_[table][slot] = record;
  return 1;
}

// Clears what lies behind the samples each channel now holds, without touching the part known to
// be zero. With 500 written and 200 held, samples 200 to 499 are zeroed and the count becomes 200;
// with 600 held nothing is zeroed and the count becomes 600.
void CTrgAcs::ZeroRoom(STrgTrace_Data* record, const std::uint32_t (&held)[kTrgChannels]) {
  if (record == nullptr) return;
  const std::uint32_t capacity = record->capacity;
  std::lock_guard lock(arrays_mu_);
  for (int c = 0; c < kTrgChannels; ++c) {
    std::int16_t* a = TrgArray(record, c);
    if (a == nullptr) continue;
    const auto at = arrays_.find(a);
    // An array missing from the map has no written count, so it is cleared up to the record's
    // capacity.
    const std::uint32_t end = at != arrays_.end() ? at->second.written : capacity;
    const std::uint32_t from = std::min(held[c], at != arrays_.end() ? at->second.capacity : capacity);
    if (from < end) std::fill(a + from, a + end, std::int16_t{0});
    if (at != arrays_.end()) at->second.written = from;
  }
}

// Frees the arrays but leaves the record in its slot, so the record must still exist. An empty
// slot also gives 1.
int CTrgAcs::DeleteArea(Table table, int slot) {
  if (!SlotInRange(slot)) return 0;
  if (STrgTrace_Data* r = slots_[table][slot]) FreeArrays(r);
  return 1;
}

// The slot is used as an index unchecked, so the caller must pass one in range.
void CTrgAcs::RegisterRealTime(int slot, STrgTrace_Data* record) {
  slots_[kRealTime][slot] = record;
  rt_record_ = record;
}

void CTrgAcs::RegisterHistorical(int slot, STrgTrace_Data* record) { slots_[kHistorical][slot] = record; }

STrgTrace_Data* CTrgAcs::SlotRecord(Table table, int slot) const {
  return SlotInRange(slot) ? slots_[table][slot] : nullptr;
}

CTrgAcs::SlotBits& CTrgAcs::Bits(bool reference, int kind, int slot) {
  // Four groups in a row, chosen by reference and kind; a kind other than 1 counts as 0. Reference
  // with kind 1 is group 1 * 2 + 1 = 3, and the slot is the offset within it.
  const std::size_t at = (static_cast<std::size_t>(reference) * kKinds + (kind == 1 ? 1 : 0)) *
                             (kTrgSlotCount + 1) +
                         static_cast<std::size_t>(slot);
  return bits_[at];
}

std::uint8_t** CTrgAcs::DigitalArrays(bool reference, int kind, int slot) { return Bits(reference, kind, slot).arrays; }

std::uint32_t& CTrgAcs::DigitalLength(bool reference, int kind, int slot) {
  return Bits(reference, kind, slot).length;
}

std::uint32_t& CTrgAcs::DigitalWritten(bool reference, int kind, int slot) {
  return Bits(reference, kind, slot).written;
}

void CTrgAcs::FreeDigitalArrays(bool reference, int kind, int slot) {
  std::uint8_t** arrays = DigitalArrays(reference, kind, slot);
  for (int i = 0; i < 2 * kTrgDigitalArrays; ++i) {
    delete[] arrays[i];
    arrays[i] = nullptr;
  }
  DigitalLength(reference, kind, slot) = 0;
  DigitalWritten(reference, kind, slot) = 0;
}

int CTrgAcs::NewBankBuffer(bool reference) {
  // The old buffer goes first, so a failed allocation leaves none. Pointers handed out earlier are
  // invalid after this call.
  DeleteBankBuffer(reference);
  auto* buffer = new (std::nothrow) std::uint16_t[kTrgRealTimeCapacity]();
  if (buffer == nullptr) return 0;
  (reference ? ref_bank_ : bank_).store(buffer);
  // Its caller (or the run) fills it as it likes.
  bank_written_[reference ? 1 : 0] = kTrgRealTimeCapacity;
  return 1;
}

// An existing buffer keeps its flags and its written count, which ZeroBankRoom relies on to clear
// only the used part.
int CTrgAcs::KeepOrNewBankBuffer(bool reference) {
  if (BankBuffer(reference) != nullptr) return 1;
  if (!NewBankBuffer(reference)) return 0;
  bank_written_[reference ? 1 : 0] = 0;  // new and zeroed: nothing written yet
  return 1;
}

void CTrgAcs::ZeroBankRoom(bool reference, std::uint32_t held) {
  std::uint16_t* bank = BankBuffer(reference);
  if (bank == nullptr) return;
  std::uint32_t& written = bank_written_[reference ? 1 : 0];
  const std::uint32_t from = std::min(held, kTrgRealTimeCapacity);
  // With 50 written and 10 held, flags 10 to 49 are cleared; with 60 held there is nothing to
  // clear.
  if (from < written) std::fill(bank + from, bank + written, std::uint16_t{0});
  written = from;
}

// The pointer is swapped for null before the delete, so a second call finds null and does nothing.
void CTrgAcs::DeleteBankBuffer(bool reference) { delete[] (reference ? ref_bank_ : bank_).exchange(nullptr); }

// ---- Link ------------------------------------------------------------------------------

int CTrgAcs::NetOpen() {
  // The trace users' link: the one amplifier session, without the station's
  // system condition (the windows read it with readSysCondition).
  auto session = std::make_unique<PrdAmpSession>();
  PrdSessionSteps steps;
  steps.condition = false;
  const OncStatus st = session->Open(0, steps);
  // On failure the local session is destroyed here, and the list and the open flag stay unchanged.
  if (st != kOncSuccess) return st;
  // A second open opens again (the link service counts opens); a close ends one.
  std::lock_guard lock(sessions_mu_);
  sessions_.push_back(std::move(session));
  net_opened_ = true;
  return 0;
}

// Ends the session opened last by destroying it and gives 1; gives 0 when the open flag is not
// set.
int CTrgAcs::NetClose() {
  std::lock_guard lock(sessions_mu_);
  if (!net_opened_.exchange(false)) return 0;
  if (!sessions_.empty()) sessions_.pop_back();
  return 1;
}

// ---- Exports ----------------------------------------------------------------------------

extern "C" {

int GetTraceDataArea(int slot, STrgTrace_Data* record) { return TrgEngine().GetArea(CTrgAcs::kRealTime, slot, record); }
int GetHstTraceDataArea(int slot, STrgTrace_Data* record) {
  return TrgEngine().GetArea(CTrgAcs::kHistorical, slot, record);
}
int GetRefTraceDataArea(int slot, STrgTrace_Data* record) {
  return TrgEngine().GetArea(CTrgAcs::kRealTimeRef, slot, record);
}
int GetRefHstTraceDataArea(int slot, STrgTrace_Data* record) {
  return TrgEngine().GetArea(CTrgAcs::kHistoricalRef, slot, record);
}
// Kind 1 selects the real-time table, and any other value the historical one.
int DeleteIDTraceArea(int slot, int kind) {
  return TrgEngine().DeleteArea(kind == 1 ? CTrgAcs::kRealTime : CTrgAcs::kHistorical, slot);
}
int DeleteRefIDTraceArea(int slot, int kind) {
  return TrgEngine().DeleteArea(kind == 1 ? CTrgAcs::kRealTimeRef : CTrgAcs::kHistoricalRef, slot);
}
int GetBnkStsArea() { return TrgEngine().NewBankBuffer(false); }
int GetRefBnkStsArea() { return TrgEngine().NewBankBuffer(true); }
void DeleteBnkStsArea() { TrgEngine().DeleteBankBuffer(false); }
void DeleteRefBnkStsArea() { TrgEngine().DeleteBankBuffer(true); }
// The engine keeps ownership: the pointer is null without a buffer and is invalid once the buffer
// is deleted or made anew.
std::uint16_t* getBankBuff() { return TrgEngine().BankBuffer(false); }
std::uint16_t* getRefBankBuff() { return TrgEngine().BankBuffer(true); }

int TrgNetOpen() { return TrgEngine().NetOpen(); }
int TrgNetClose() { return TrgEngine().NetClose(); }

// These four keep no state and exclude nobody: locking gives 0, unlocking gives 1, and the pointer
// argument is not written to.
int TrgTraceLock() { return 0; }
int TrgTraceUnlock() { return 1; }
int TrgComPortLock(int*) { return 0; }
int TrgComPortUnLock(int) { return 1; }

}  // extern "C"
