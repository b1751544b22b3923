/*
 * Turns the link's packed records into integers and back, and passes the calls of both pipe ends
 * on to the platform's pipe objects. Request and answer values have their most significant byte
 * first, the link status its least significant byte first, so the helpers for one don't fit the
 * other. The client end adds the binding to one server process: Open must return kOpened before a
 * request is written.
 */
#include "pipe/named_pipe.h"

#include <cerrno>
#include <cstdlib>

int WdlToolFromEnvironment() {
  const char* text = std::getenv(kWdlToolVariable);
  if (!text || !*text) return 0;
  // Only a tool writes the variable, as a plain process id: anything else is
  // not taken for a loader started by hand.
  if (*text < '0' || *text > '9') return kWdlNoTool;
  char* end = nullptr;
  errno = 0;
  // strtol would skip leading blanks and take a sign; the digit test above has already turned
  // those away.
  const long pid = std::strtol(text, &end, 10);
  // "12x" stops at the x and fails the end test. "0" is refused because 0 means unbound to the
  // callers, and the upper limit keeps the cast to int in range.
  if (errno != 0 || *end != '\0' || pid <= 0 || pid > 0x3FFFFFFF) return kWdlNoTool;
  return static_cast<int>(pid);
}

WDLComRequest WdlMakeRequest(std::uint8_t command, std::uint8_t sequence, std::uint8_t b, std::uint8_t c,
                             std::uint32_t value) {
  WDLComRequest r{command, sequence, b, c, {}, {}};
  // 0x11223344 becomes 11 22 33 44: the shifts run 24, 16, 8, 0.
  for (int i = 0; i < 4; ++i) r.value[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return r;
}

std::uint32_t WdlLinkStatus(const WDLComReply& reply) {
  return static_cast<std::uint32_t>(reply.status[0]) | (static_cast<std::uint32_t>(reply.status[1]) << 8) |
         (static_cast<std::uint32_t>(reply.status[2]) << 16) | (static_cast<std::uint32_t>(reply.status[3]) << 24);
}

void WdlSetLinkStatus(WDLComReply& reply, std::uint32_t status) {
  for (int i = 0; i < 4; ++i) reply.status[i] = static_cast<std::uint8_t>(status >> (8 * i));
}

std::uint32_t WdlAnswerValue(const WDLComReply& reply) {
  const std::uint8_t* v = reply.answer + kWdlAnswerValue;
  return (static_cast<std::uint32_t>(v[0]) << 24) | (static_cast<std::uint32_t>(v[1]) << 16) |
         (static_cast<std::uint32_t>(v[2]) << 8) | v[3];
}

CNamedPipe::~CNamedPipe() { Close(); }

bool CNamedPipe::Create(const char* name) { return name && pipe_.Create(name); }
bool CNamedPipe::CreateWhenFree(const char* name, int retry_ms) { return name && pipe_.CreateWhenFree(name, retry_ms); }
bool CNamedPipe::Connect() { return pipe_.Connect(); }
bool CNamedPipe::Read(void* buffer, std::size_t size, std::size_t* count) { return pipe_.ReadFull(buffer, size, count); }
bool CNamedPipe::Write(const void* data, std::size_t size) { return pipe_.Write(data, size); }
bool CNamedPipe::Flush() { return pipe_.Flush(); }
bool CNamedPipe::Disconnect() { return pipe_.Disconnect(); }
void CNamedPipe::Close() { pipe_.Close(); }
void CNamedPipe::Cancel() { pipe_.Cancel(); }

CNamedPipeClient::~CNamedPipeClient() { Close(); }

WdlOpen CNamedPipeClient::Open(const char* name) {
  if (!name || !pipe_.Open(name)) return WdlOpen::kNotServed;
  const int server = pipe_.ServerProcessId();
  // Only an unbound client (0) takes the id it meets. Close leaves server_ alone, so the next
  // connection must reach the same process.
  if (server_ == 0 && server > 0) server_ = server;
  if (server != server_) {
    // Another tool took the channel over: its amplifier is not ours.
    pipe_.Close();
    return WdlOpen::kOtherServer;
  }
  return WdlOpen::kOpened;
}

bool CNamedPipeClient::Write(const void* data, std::size_t size) { return pipe_.Write(data, size); }
bool CNamedPipeClient::Read(void* buffer, std::size_t size, std::size_t* count, int timeout_ms) {
  return pipe_.ReadFull(buffer, size, count, timeout_ms);
}
void CNamedPipeClient::Close() { pipe_.Close(); }
