#include "emulator/amplifier.h"

#include <algorithm>

namespace emu {

namespace {

constexpr std::size_t kMaxAnswer = 4096;
constexpr std::uint8_t kEndBusy = 0x28;
constexpr std::uint8_t kEndUnknownTicket = 0x10;

constexpr std::uint8_t kCmdRead = 0x50;
constexpr std::uint8_t kCmdWrite = 0x51;
constexpr std::uint8_t kCmdTrace = 0x52;
constexpr std::uint8_t kCmdProgram = 0x53;
constexpr std::uint8_t kCmdReask = 0x05;
constexpr std::uint8_t kCmdRoute = 0x08;

bool HasMemoryKind(std::uint8_t command) { return command >= kCmdRead && command <= kCmdProgram; }

bool IsBusyReask(const Request& r) {
  return r.command() == kCmdReask && (r.mode() == 0x02 || r.mode() == 0x03);
}

// The answer data length a read asks for: the bytes wanted from STR1 on, less STR1 and STR2.
std::size_t WantedData(const Request& r) {
  const std::size_t wanted = r.data_size() >= 2 ? r.data_u16() : 0;
  return wanted > 2 ? wanted - 2 : 0;
}

void Put16(Bytes& b, std::size_t at, std::size_t value) {
  b[at] = static_cast<std::uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The echoed header of an answer with end code `end`: answer bytes 0-15, L still 0.
Bytes Header(const Request& r, std::uint8_t end) {
  Bytes a(r.bytes.begin(), r.bytes.begin() + 16);
  a[0] = end;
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

Bytes Assemble(const Request& r, const AnswerBody& body) {
  Bytes a = Header(r, body.end_code);
  if (body.use_raw) {
    a.insert(a.end(), body.raw.begin(), body.raw.end());
  } else {
    a.push_back(r.mem_kind());
    a.push_back(r.adr_low());
    a.push_back(r.adr_mid());
    a.push_back(r.adr_high());
    const std::size_t room = kMaxAnswer - 24;
    const std::size_t n = std::min(body.data.size(), room);
    a.resize(24 + n);
    Put16(a, 20, 2 + n);
    a[22] = body.str1;
    a[23] = body.str2;
    std::copy_n(body.data.begin(), n, a.begin() + 24);
  }
  if (a.size() > kMaxAnswer) a.resize(kMaxAnswer);
  Put16(a, 14, a.size() - 16);
  return a;
}

}  // namespace

Amplifier::Amplifier() { InstallHandlers(); }

void Amplifier::InstallHandlers() {
  // System condition (row 6): STR1, STR2 and the identity bytes.
  SetHandler(kCmdRead, 0x02, 0x04, [](AmpState& s, const Request& r, AnswerBody& b) {
    b.data.assign(WantedData(r), 0);
    std::copy_n(s.sys_condition.begin(), std::min(b.data.size(), s.sys_condition.size()), b.data.begin());
  });
  // Offline set (address middle 0) and online change (1).
  SetHandler(kCmdWrite, 0x08, 0x00, [](AmpState& s, const Request& r, AnswerBody& b) {
    if (r.adr_mid() == 0) {
      s.str1 |= 0x04;
    } else {
      s.str1 &= static_cast<std::uint8_t>(~0x04);
    }
    b.str1 = s.str1;
  });
  // Status reads (rows 81, 86): the status word in STR1 and STR2.
  for (std::uint8_t high : {std::uint8_t{0x03}, std::uint8_t{0x05}}) {
    SetHandler(kCmdProgram, 0x0B, high, [](AmpState&, const Request& r, AnswerBody& b) {
      b.data.assign(WantedData(r), 0);
    });
  }
  // Interlock set and reset.
  SetHandler(kCmdReask, 0x00, 0, [](AmpState& s, const Request&, AnswerBody&) { s.interlock = true; });
  SetHandler(kCmdReask, 0x01, 0, [](AmpState& s, const Request&, AnswerBody&) { s.interlock = false; });
  // Route command: a route table whose entry 0 holds the route number. Its
  // index sits at answer byte 16 and the number at 18 (and, for readers that
  // count from the record's byte 20, at 17 and 19).
  for (std::uint8_t mode : {std::uint8_t{0x01}, std::uint8_t{0x02}}) {
    SetHandler(kCmdRoute, mode, 0, [](AmpState& s, const Request&, AnswerBody& b) {
      b.use_raw = true;
      b.raw = {0x00, 0x00, s.route_number, s.route_number, 0, 0, 0, 0, 0, 0, 0, 0};
    });
  }
}

void Amplifier::SetHandler(std::uint8_t command, std::uint8_t key1, std::uint8_t key2, Handler handler) {
  std::lock_guard lock(mu_);
  handlers_[Key{command, key1, key2}] = std::move(handler);
}

Bytes Amplifier::BuildAnswer(const Request& r) {
  AnswerBody body;
  body.str1 = state_.str1;
  body.str2 = state_.str2;
  const Key key = HasMemoryKind(r.command()) ? Key{r.command(), r.mem_kind(), r.adr_high()}
                                             : Key{r.command(), r.mode(), 0};
  const auto it = handlers_.find(key);
  if (it != handlers_.end()) {
    it->second(state_, r, body);
  } else if (r.command() == kCmdRead || r.command() == kCmdTrace || r.command() == kCmdProgram) {
    body.data.assign(WantedData(r), 0);  // memory not modelled yet reads as zeros
  }
  return Assemble(r, body);
}

Bytes Amplifier::BusyReask(const Request& r) {
  const std::uint8_t ticket = r.bytes[5];
  const auto it = pending_.find(ticket);
  if (it == pending_.end()) return Header(r, kEndUnknownTicket);
  if (r.mode() == 0x03) {
    pending_.erase(it);
    return Header(r, 0);
  }
  if (fault_.kind == FaultKind::kBusyStuck) {
    Bytes a = Echo(r, kEndBusy);
    a[5] = ticket;
    return a;
  }
  Bytes a = std::move(it->second);
  pending_.erase(it);
  return a;
}

bool Amplifier::TakeFault(const Request&, Fault& applied) {
  if (fault_.kind == FaultKind::kNone) return false;
  if (fault_left_ == 0) return false;
  if (fault_left_ > 0) --fault_left_;
  applied = fault_;
  return true;
}

Reply Amplifier::Exchange(const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mu_);
  Request r;
  r.bytes.assign(data, data + size);
  requests_.push_back(r.bytes);
  Reply reply;
  if (size < 16) {  // not a request: nothing to answer
    reply.kind = ReplyKind::kSilent;
    return reply;
  }
  if (IsBusyReask(r)) {
    reply.bytes = BusyReask(r);
    return reply;
  }
  Fault f;
  if (!TakeFault(r, f)) {
    reply.bytes = BuildAnswer(r);
    return reply;
  }
  switch (f.kind) {
    case FaultKind::kNone:
      reply.bytes = BuildAnswer(r);
      break;
    case FaultKind::kNoAnswer:
      reply.kind = ReplyKind::kSilent;
      break;
    case FaultKind::kBusy:
    case FaultKind::kBusyStuck: {
      const std::uint8_t ticket = next_ticket_;
      next_ticket_ = static_cast<std::uint8_t>(next_ticket_ == 254 ? 1 : next_ticket_ + 1);
      pending_[ticket] = BuildAnswer(r);
      reply.bytes = Echo(r, kEndBusy);
      reply.bytes[5] = ticket;
      break;
    }
    case FaultKind::kEndCode:
      reply.bytes = BuildAnswer(r);
      reply.bytes[0] = static_cast<std::uint8_t>(f.end_code);
      break;
    case FaultKind::kBadEcho:
      reply.bytes = BuildAnswer(r);
      if (reply.bytes.size() >= 22) {
        reply.bytes[17] ^= 0x01;  // address low
        reply.bytes[20] ^= 0x01;  // count, the echo of the trace rows
      }
      break;
    case FaultKind::kRouteMismatch:
      reply.bytes = BuildAnswer(r);
      reply.bytes[3] = r.route2() == 0 ? 0x01 : 0x00;
      break;
    case FaultKind::kDrop:
      reply.kind = ReplyKind::kDrop;
      reply.bytes = BuildAnswer(r);
      break;
    case FaultKind::kLength:
      reply.bytes = BuildAnswer(r);
      Put16(reply.bytes, 14, f.length);
      break;
  }
  return reply;
}

void Amplifier::SetFault(const Fault& fault) {
  std::lock_guard lock(mu_);
  fault_ = fault;
  fault_left_ = fault.count;
}

Fault Amplifier::CurrentFault() const {
  std::lock_guard lock(mu_);
  return fault_;
}

AmpState Amplifier::State() const {
  std::lock_guard lock(mu_);
  return state_;
}

void Amplifier::UpdateState(const std::function<void(AmpState&)>& change) {
  std::lock_guard lock(mu_);
  change(state_);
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
  std::lock_guard lock(mu_);
  state_ = AmpState{};
  fault_ = Fault{};
  fault_left_ = -1;
  pending_.clear();
  next_ticket_ = 1;
  requests_.clear();
}

Amplifier& InProcessAmplifier() {
  static Amplifier amplifier;
  return amplifier;
}

}  // namespace emu
