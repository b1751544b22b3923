/*
 * Answers raw request frames on behalf of the stations of one line and keeps their state between
 * requests. An exchange records the frame, brings the motors up to the clock, settles busy
 * re-asks, picks the station, draws a fault if one is due, then runs a registered handler and
 * packs its result into answer bytes. Public methods take one non-recursive mutex and the private
 * ones rely on it being held, so handlers, observers and state callbacks must not call back into
 * the same amplifier. Faults alter or withhold the answer around the handler. The end of the code
 * provides the process-wide amplifier and the parser for station lists.
 */
#include "emulator/amplifier.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include "emulator/handlers.h"
#include "emulator/modbus.h"

namespace emu {

namespace {

constexpr std::size_t kMaxAnswer = 4096;
constexpr std::uint8_t kEndBusy = 0x28;
constexpr std::uint8_t kEndUnknownTicket = 0x10;

// Relies on the command codes from kCmdRead to kCmdProgram being contiguous. These commands are
// looked up by memory kind and address high, the others by mode.
bool HasMemoryKind(std::uint8_t command) { return command >= kCmdRead && command <= kCmdProgram; }

bool IsBusyReask(const Request& r) {
  return r.command() == kCmdReask && (r.mode() == 0x02 || r.mode() == 0x03);
}

// The echoed header of an answer with end code `end`: answer bytes 0-15, L still 0.
Bytes Header(const Request& r, std::uint8_t end) {
  // Needs at least 16 request bytes, which ExchangeLocked checks before any answer is built.
  Bytes a(r.bytes.begin(), r.bytes.begin() + 16);
  a[0] = end;
  // The length is cleared because the copied one belongs to the request; callers that append data
  // write their own afterwards.
  a[14] = a[15] = 0;
  return a;
}

// An answer without data that echoes the memory kind and address (a busy answer).
Bytes Echo(const Request& r, std::uint8_t end) {
  Bytes a = Header(r, end);
  a.push_back(r.mem_kind());
  a.push_back(r.adr_low());
  a.push_back(r.adr_mid());
  a.push_back(r.adr_high());
  Put16(a, 14, 4);
  return a;
}

// Turns a handler's result into the final frame. With two data bytes the frame is 26 bytes long:
// the count at byte 20 is 4 (STR1, STR2 and the data) and the length at byte 14 is 10 (all from
// byte 16 on).
Bytes Assemble(const Request& r, const AnswerBody& body) {
  Bytes a = Header(r, body.end_code);
  if (body.use_raw) {
    a.insert(a.end(), body.raw.begin(), body.raw.end());
  } else {
    if (body.echo) {
      a.insert(a.end(), body.echo->begin(), body.echo->end());
    } else {
      a.push_back(r.mem_kind());
      a.push_back(r.adr_low());
      a.push_back(r.adr_mid());
      a.push_back(r.adr_high());
    }
    // 24 bytes precede the data, so at most 4072 data bytes fit; the rest is cut off, and the
    // default count is taken from what was kept.
    const std::size_t room = kMaxAnswer - 24;
    const std::size_t n = std::min(body.data.size(), room);
    a.resize(24 + n);
    Put16(a, 20, body.count ? *body.count : 2 + n);
    a[22] = body.str1;
    a[23] = body.str2;
    std::copy_n(body.data.begin(), n, a.begin() + 24);
  }
  // Only a raw body can still be too long here, since the other branch has already limited its
  // data. The length is written after the cut so that it matches the bytes sent.
  if (a.size() > kMaxAnswer) a.resize(kMaxAnswer);
  Put16(a, 14, a.size() - 16);
  return a;
}

AmpState FreshStation(std::uint8_t number) {
  AmpState s;
  s.station = number;
  return s;
}

}  // namespace

// Writes ten decimal digits as five packed BCD bytes, most significant first. The sign is dropped
// and digits above the tenth are lost: -1234 gives 00 00 00 12 34, with 34 written first into
// out[4] and 12 into out[3].
void PutBcd10(std::uint8_t* out, std::int64_t value) {
  std::uint64_t v = value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
  for (int i = 4; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>((((v / 10) % 10) << 4) | (v % 10));
    v /= 100;
  }
}

Amplifier::Amplifier() : stations_{FreshStation(1)} { InstallAllHandlers(*this); }

void Amplifier::SetHandler(std::uint8_t command, std::uint8_t key1, std::uint8_t key2, Handler handler) {
  std::lock_guard lock(mu_);
  handlers_[Key{command, key1, key2}] = std::move(handler);
}

void Amplifier::SetKindHandler(std::uint8_t command, std::uint8_t mem_kind, Handler handler) {
  std::lock_guard lock(mu_);
  kind_handlers_[Key{command, mem_kind, 0}] = std::move(handler);
}

// Returns null when several stations are present and none has the number named, which the caller
// turns into silence. The pointer refers into stations_, so it holds only while the lock is kept
// and the list is unchanged.
AmpState* Amplifier::Route(const Request& r) {
  if (stations_.size() == 1) return &stations_.front();
  std::uint8_t number = 0;
  switch (r.conn_type()) {
    case 0x7A:
    case 0x8B:
    case 0x9B: number = r.route2(); break;
    default: number = r.route1(); break;
  }
  if (number == 0) return &stations_.front();
  for (AmpState& s : stations_)
    if (s.station == number) return &s;
  return nullptr;
}

Bytes Amplifier::BuildAnswer(AmpState& station, const Request& r) {
  // The drive was integrated just before in ExchangeLocked, so its own time is the arrival time of
  // this request.
  station.drive.last_request_us = station.drive.time_us;
  AnswerBody body;
  // Status bytes are taken before the handler runs, so the answer shows the state from before the
  // command unless the handler sets them in the body itself.
  body.str1 = station.str1;
  body.str2 = station.str2;
  const bool with_kind = HasMemoryKind(r.command());
  // An exact match on address high wins over the handler for the whole memory kind. Commands
  // without a memory kind have only the exact lookup, by mode.
  const Key key = with_kind ? Key{r.command(), r.mem_kind(), r.adr_high()} : Key{r.command(), r.mode(), 0};
  const Handler* handler = nullptr;
  if (const auto it = handlers_.find(key); it != handlers_.end()) {
    handler = &it->second;
  } else if (with_kind) {
    if (const auto k = kind_handlers_.find(Key{r.command(), r.mem_kind(), 0}); k != kind_handlers_.end())
      handler = &k->second;
  }
  if (handler) {
    (*handler)(station, r, body);
    // Exchange clears this before each request and copies it into the reply afterwards, because
    // BuildAnswer itself returns only bytes.
    answer_delay_us_ = std::max(answer_delay_us_, body.delay_us);
  } else if (r.command() == kCmdRead || r.command() == kCmdTrace || r.command() == kCmdProgram) {
    body.data.assign(WantedData(r), 0);  // memory not modelled: zeros of the asked length
  }
  // Derive runs after the handler so that values depending on what it changed are current before
  // the observer sees the station.
  Derive(station);
  return Assemble(r, body);
}

// Collects or cancels an answer that an earlier busy fault put aside, found by the ticket in
// request byte 5. Each stored answer is handed out once: asking again with the same ticket gives
// kEndUnknownTicket.
Bytes Amplifier::BusyReask(const Request& r) {
  const std::uint8_t ticket = r.bytes[5];
  const auto it = pending_.find(ticket);
  if (it == pending_.end()) return Header(r, kEndUnknownTicket);
  // Mode 0x03 discards the stored answer and is acknowledged by a bare header. The command itself
  // already ran when the busy answer was given, so its effects remain.
  if (r.mode() == 0x03) {
    pending_.erase(it);
    return Header(r, 0);
  }
  // Looks at the fault that is set, not at its remaining count: the ticket stays busy even after
  // the count is used up, until another fault is set or the fault is reset.
  if (fault_.kind == FaultKind::kBusyStuck) {
    Bytes a = Echo(r, kEndBusy);
    a[5] = ticket;
    return a;
  }
  Bytes a = std::move(it->second);
  pending_.erase(it);
  return a;
}

// Decides whether the current request gets the fault, and uses up the counters as it does. With
// after = 2 and count = 1, two requests pass untouched, the third gets the fault and later ones
// are normal. A negative count never runs out.
bool Amplifier::TakeFault(const Request&, Fault& applied) {
  if (fault_.kind == FaultKind::kNone) return false;
  if (fault_after_ > 0) {
    --fault_after_;
    return false;
  }
  if (fault_left_ == 0) return false;
  if (fault_left_ > 0) --fault_left_;
  applied = fault_;
  return true;
}

Reply Amplifier::Exchange(const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mu_);
  answer_delay_us_ = 0;
  Reply reply = ExchangeLocked(data, size);
  // A silent reply has nothing to delay. A busy answer carries the delay of the command it
  // postpones, and the later re-ask has none.
  if (reply.kind != ReplyKind::kSilent) reply.delay_us = answer_delay_us_;
  ObserveLocked();
  return reply;
}

void Amplifier::SetObserver(Observer observer) {
  std::lock_guard lock(mu_);
  observer_ = std::move(observer);
}

// Runs the observer under the lock, with one time value shared by the stations so that their
// samples line up.
void Amplifier::ObserveLocked() {
  if (!observer_) return;
  const std::int64_t now = NowLocked();
  for (const AmpState& s : stations_) observer_(s, now);
}

Reply Amplifier::ExchangeLocked(const std::uint8_t* data, std::size_t size) {
  Request r;
  r.bytes.assign(data, data + size);
  // Recorded before any check, so frames that are too short or go unanswered are listed too.
  requests_.push_back(r.bytes);
  Reply reply;
  // The Request accessors for bytes below 16 index without a bounds check, so shorter frames must
  // stop here.
  if (size < 16) {  // not a request: nothing to answer
    reply.kind = ReplyKind::kSilent;
    return reply;
  }
  SyncLocked();
  // Handled before routing and faults: a re-ask is found by its ticket alone and does not use up a
  // fault count.
  if (IsBusyReask(r)) {
    reply.bytes = BusyReask(r);
    return reply;
  }
  AmpState* station = Route(r);
  if (!station) {  // nobody on the line answers to that station
    reply.kind = ReplyKind::kSilent;
    return reply;
  }
  Fault f;
  if (!TakeFault(r, f)) {
    reply.bytes = BuildAnswer(*station, r);
    return reply;
  }
  switch (f.kind) {
    case FaultKind::kNone:
      reply.bytes = BuildAnswer(*station, r);
      break;
    // The handler is not run here, so the command has no effect on the station. The dropped-line
    // and bad-CRC cases do carry it out and spoil only the delivery.
    case FaultKind::kNoAnswer:
      reply.kind = ReplyKind::kSilent;
      break;
    case FaultKind::kBusy:
    case FaultKind::kBusyStuck: {
      const std::uint8_t ticket = next_ticket_;
      // Tickets run from 1 to 254 and then start again at 1. An answer still uncollected after a
      // full round is replaced by the new one with its ticket.
      next_ticket_ = static_cast<std::uint8_t>(next_ticket_ == 254 ? 1 : next_ticket_ + 1);
      // The command is carried out now and only its answer is held back.
      pending_[ticket] = BuildAnswer(*station, r);
      reply.bytes = Echo(r, kEndBusy);
      reply.bytes[5] = ticket;
      break;
    }
    case FaultKind::kEndCode:
      reply.bytes = BuildAnswer(*station, r);
      reply.bytes[0] = static_cast<std::uint8_t>(f.end_code);
      break;
    case FaultKind::kBadEcho:
      reply.bytes = BuildAnswer(*station, r);
      // Raw answers can be as short as the 16-byte header, so the bytes to flip may not exist.
      if (reply.bytes.size() >= 22) {
        reply.bytes[17] ^= 0x01;  // address low
        reply.bytes[20] ^= 0x01;  // count, the echo of the trace rows
      }
      break;
    case FaultKind::kRouteMismatch:
      reply.bytes = BuildAnswer(*station, r);
      // Picks a value that always differs from the request: 0 becomes 1, anything else becomes 0.
      reply.bytes[3] = r.route2() == 0 ? 0x01 : 0x00;
      break;
    case FaultKind::kDrop:
      reply.kind = ReplyKind::kDrop;
      reply.bytes = BuildAnswer(*station, r);
      break;
    case FaultKind::kLength:
      reply.bytes = BuildAnswer(*station, r);
      // Only the length field changes; the number of bytes sent stays the same, so the two can
      // disagree.
      Put16(reply.bytes, 14, f.length);
      break;
    case FaultKind::kBadCrc:
      reply.kind = ReplyKind::kBadCrc;
      reply.bytes = BuildAnswer(*station, r);
      break;
  }
  return reply;
}

Reply Amplifier::ModbusExchange(const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mu_);
  requests_.emplace_back(data, data + size);
  Reply reply;
  reply.kind = ReplyKind::kSilent;
  if (size < 4) return reply;
  const std::uint8_t station = data[0];
  // Station 0 is a broadcast, answered by nobody; with several stations on
  // the line only the one named answers.
  if (station == 0) return reply;
  // A line with one station answers to any number but 0. This check comes before TakeFault, so
  // requests for absent stations leave the fault counters alone.
  if (stations_.size() > 1 &&
      std::none_of(stations_.begin(), stations_.end(), [&](const AmpState& s) { return s.station == station; }))
    return reply;
  Fault f;
  // Of the fault kinds, only no answer and bad CRC change a Modbus reply. Another kind is still
  // counted as used while the answer goes out normally.
  if (TakeFault(Request{}, f) && f.kind == FaultKind::kNoAnswer) return reply;
  reply.kind = f.kind == FaultKind::kBadCrc ? ReplyKind::kBadCrc : ReplyKind::kAnswer;
  // The last two bytes are the CRC and are left out.
  reply.bytes = ModbusAnswer(data, size - 2);
  return reply;
}

void Amplifier::SetFault(const Fault& fault) {
  std::lock_guard lock(mu_);
  fault_ = fault;
  // Setting a fault restarts both counters, even when the same fault is set again.
  fault_left_ = fault.count;
  fault_after_ = fault.after;
}

Fault Amplifier::CurrentFault() const {
  std::lock_guard lock(mu_);
  return fault_;
}

void Amplifier::SetStations(const std::vector<std::uint8_t>& numbers) {
  std::lock_guard lock(mu_);
  stations_.clear();
  for (std::uint8_t n : numbers) stations_.push_back(FreshStation(n));
  // Keeps stations_ from ever being empty, which the calls to front() in Route, State and
  // UpdateState depend on.
  if (stations_.empty()) stations_.push_back(FreshStation(1));
}

std::vector<std::uint8_t> Amplifier::Stations() const {
  std::lock_guard lock(mu_);
  std::vector<std::uint8_t> numbers;
  for (const AmpState& s : stations_) numbers.push_back(s.station);
  return numbers;
}

AmpState Amplifier::State(std::uint8_t station) const {
  std::lock_guard lock(mu_);
  for (const AmpState& s : stations_)
    if (s.station == station) return s;
  return stations_.front();
}

// The callback runs under the lock and gets a reference that must not be kept after it returns.
void Amplifier::UpdateState(const std::function<void(AmpState&)>& change) {
  std::lock_guard lock(mu_);
  change(stations_.front());
}

void Amplifier::UpdateState(std::uint8_t station, const std::function<void(AmpState&)>& change) {
  std::lock_guard lock(mu_);
  for (AmpState& s : stations_) {
    if (s.station == station) {
      change(s);
      return;
    }
  }
  change(stations_.front());
}

void Amplifier::PowerCycle() {
  std::lock_guard lock(mu_);
  // Lets the motors move up to the moment of switching off before the drive is reset.
  SyncLocked();
  for (AmpState& s : stations_) {
    PowerCycleDrive(s);
    s.forced = ForcedMode::kNone;
    s.pulse_output = false;
    s.operating = OperatingMode::kNormal;
    s.init_left = 0;
    // Keeps the alarm bit if it was set, clears the other status bits and then sets
    // kStr1NoPlaceRun.
    s.str1 = static_cast<std::uint8_t>((s.str1 & kStr1Alarm) | kStr1NoPlaceRun);
    s.str2 = 0;
    s.safety.logged_in = s.safety.maintenance = false;
    s.safety.written.clear();
    s.safety.password_pending = false;
    Derive(s);
  }
  // Tickets given out before the power cycle become unknown, while recorded requests and the set
  // fault stay.
  pending_.clear();
  ObserveLocked();
}

std::vector<Bytes> Amplifier::Requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::size_t Amplifier::RequestCount() const {
  std::lock_guard lock(mu_);
  return requests_.size();
}

void Amplifier::ClearRequests() {
  std::lock_guard lock(mu_);
  requests_.clear();
}

void Amplifier::Reset() {
  {
    std::lock_guard lock(mu_);
    stations_.assign(1, FreshStation(1));
    fault_ = Fault{};
    fault_left_ = -1;
    fault_after_ = 0;
    pending_.clear();
    next_ticket_ = 1;
    requests_.clear();
    handlers_.clear();
    kind_handlers_.clear();
    pacing_ = LinePacing{};
    traffic_ = LineTraffic{};
    clock_ = nullptr;
    wait_ = nullptr;
    manual_us_ = 0;
    observer_ = nullptr;
  }
  // Must run after the block above has released the lock, since handlers are registered through
  // SetHandler and SetKindHandler, which take it themselves.
  InstallAllHandlers(*this);
}

// ---- Clock ----------------------------------------------------------------------------

std::int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Amplifier::SetClock(Clock clock, Wait wait) {
  std::lock_guard lock(mu_);
  clock_ = std::move(clock);
  // A wait without a clock is discarded, otherwise WaitFor would call it instead of advancing the
  // manual clock.
  wait_ = clock_ ? std::move(wait) : nullptr;
  // A new clock counts from elsewhere: every station takes its time afresh.
  for (AmpState& s : stations_) s.drive.time_us = -1;
}

// Copies what it needs under the lock and waits without it, so other connections are served
// meanwhile. Holding it would also deadlock in AdvanceClock, which locks again.
void Amplifier::WaitFor(std::int64_t us) {
  if (us <= 0) return;
  Wait wait;
  bool manual = false;
  {
    std::lock_guard lock(mu_);
    wait = wait_;
    manual = !clock_;
  }
  if (wait) {
    wait(us);
  } else if (manual) {
    AdvanceClock(us);
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
}

void Amplifier::AdvanceClock(std::int64_t us) {
  std::lock_guard lock(mu_);
  // Negative steps are ignored so that the manual clock never runs backwards.
  if (us > 0) manual_us_ += us;
}

std::int64_t Amplifier::Now() const {
  std::lock_guard lock(mu_);
  return NowLocked();
}

// The bound clock is called with the lock held, so it must not use this amplifier.
std::int64_t Amplifier::NowLocked() const { return clock_ ? clock_() : manual_us_; }

void Amplifier::Sync() {
  std::lock_guard lock(mu_);
  SyncLocked();
  ObserveLocked();
}

void Amplifier::SyncLocked() {
  const std::int64_t now = NowLocked();
  for (AmpState& s : stations_) SyncDrive(s, now);
}

void Amplifier::SetPacing(const LinePacing& pacing) {
  std::lock_guard lock(mu_);
  pacing_ = pacing;
}

LinePacing Amplifier::Pacing() const {
  std::lock_guard lock(mu_);
  return pacing_;
}

LineTraffic Amplifier::Traffic() const {
  std::lock_guard lock(mu_);
  return traffic_;
}

void Amplifier::CountTraffic(std::size_t request_bytes, std::size_t answer_bytes, bool answered) {
  std::lock_guard lock(mu_);
  ++traffic_.requests;
  if (answered) ++traffic_.answers;
  traffic_.request_bytes += request_bytes;
  traffic_.answer_bytes += answer_bytes;
}

void Amplifier::ClearTraffic() {
  std::lock_guard lock(mu_);
  traffic_ = LineTraffic{};
}

namespace {

// Constant-initialised, so that a program's static start may set them first.
std::mutex g_in_process_mu;
std::int64_t (*g_in_process_clock)() = nullptr;  // guarded by g_in_process_mu
Amplifier* g_in_process = nullptr;               // guarded, once made

}  // namespace

// The inner static is built once, on first use, and lives until the program ends. Reading the
// chosen clock and publishing the pointer under one lock means a concurrent SetInProcessClock is
// either seen here or finds the pointer and binds the clock itself.
Amplifier& InProcessAmplifier() {
  static Amplifier& amplifier = []() -> Amplifier& {
    static Amplifier made;
    std::lock_guard lock(g_in_process_mu);
    if (g_in_process_clock) made.SetClock(g_in_process_clock);
    g_in_process = &made;
    return made;
  }();
  return amplifier;
}

// Takes g_in_process_mu first and the amplifier's own lock second, the same order as
// InProcessAmplifier; reversing it in one place could deadlock.
void SetInProcessClock(std::int64_t (*clock)()) {
  std::lock_guard lock(g_in_process_mu);
  g_in_process_clock = clock;
  if (g_in_process) g_in_process->SetClock(clock ? Amplifier::Clock(clock) : Amplifier::Clock());
}

// Strict parser: "1,2,5" gives three numbers, while "", "1,", "1, 2", "0", "300" and "2,2" all
// give nullopt. Order is kept, and it matters because the first station is the default one.
std::optional<std::vector<std::uint8_t>> ParseStations(std::string_view text) {
  std::vector<std::uint8_t> numbers;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Checking that parsing stopped at the end of the part rejects trailing characters such as
    // "5x", which from_chars alone would accept as 5.
    if (part.empty() || ec != std::errc{} || end != part.data() + part.size() || value < 1 || value > 254)
      return std::nullopt;
    if (std::find(numbers.begin(), numbers.end(), value) != numbers.end()) return std::nullopt;
    numbers.push_back(static_cast<std::uint8_t>(value));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return numbers;
}

}  // namespace emu
