#pragma once
// The safety loader's link: the pipe wrappers over the platform's named pipe
// (the plug-in's server end and the safety loader's client end), and the
// records of one exchange. The safety loader writes one 10-byte
// request per connection and reads one 16-byte reply; the plug-in's server
// passes the request to the amplifier unchanged and answers with the link
// status and the amplifier's 12 answer bytes. Neither record is checked here
// (CRC, sequence): the safety loader and the amplifier do that.
//
// One channel per user: of the tools a user runs, one serves the pipe at a
// time, and the others wait to take it over. A safety loader belongs to one
// tool: the one that started it names itself in the loader's environment
// (kWdlToolVariable, its process id), and the loader's client opens only a
// pipe that this process serves, so that it never reaches another tool's
// amplifier. A loader started by hand (the variable unset or empty) belongs
// to the first tool it reaches; one whose variable is not a plain process id
// belongs to none.
#include <cstddef>
#include <cstdint>

#include "platform/win/pipe.h"

constexpr const char* kWdlPipeName = "WDLComChannel";
// The environment variable through which a tool tells the safety loader it
// starts whose channel it is: the tool's process id in decimal.
constexpr const char* kWdlToolVariable = "V9_WDL_TOOL";
// A tool no server can be: a client bound to it reaches no channel.
constexpr int kWdlNoTool = -1;
// The tool named by kWdlToolVariable in this process's environment; 0 when
// the variable is unset or empty (started by hand), kWdlNoTool when it holds
// anything but a process id.
int WdlToolFromEnvironment();

// Commands of byte 0 of a request.
constexpr std::uint8_t kWdlRead = 1;
constexpr std::uint8_t kWdlReadBack = 2;
constexpr std::uint8_t kWdlWrite = 3;
constexpr std::uint8_t kWdlStore = 4;
// Argument b of kWdlWrite.
constexpr std::uint8_t kWdlArgPassword = 0;
constexpr std::uint8_t kWdlArgParameter = 1;
constexpr std::uint8_t kWdlArgMaintenance = 100;

#pragma pack(push, 1)
struct WDLComRequest {
  std::uint8_t command;
  std::uint8_t sequence;
  std::uint8_t b;
  std::uint8_t c;
  std::uint8_t value[4];  // most significant byte first
  std::uint8_t crc[2];    // CRC-16/MODBUS of bytes 0-7, register high byte first
};
struct WDLComReply {
  std::uint8_t status[4];   // 32-bit, least significant byte first
  std::uint8_t answer[12];  // as the amplifier answered
};
#pragma pack(pop)
static_assert(sizeof(WDLComRequest) == 10);
static_assert(sizeof(WDLComReply) == 16);

// Link status of a reply.
constexpr std::uint32_t kWdlAnswered = 0;
constexpr std::uint32_t kWdlNotWritten = 1;  // the link did not open, or the write failed
constexpr std::uint32_t kWdlNotRead = 2;     // the answer was not read

// Bytes of the amplifier's answer (WDLComReply::answer).
constexpr std::size_t kWdlAnswerStatus = 2;    // bit 7: the amplifier refused
constexpr std::uint8_t kWdlAnswerRefused = 0x80;
constexpr std::size_t kWdlAnswerSequence = 3;  // the request's sequence + 1
constexpr std::size_t kWdlAnswerValue = 6;     // 4 bytes, most significant first
constexpr std::size_t kWdlAnswerCrc = 10;      // 2 bytes: CRC-16/MODBUS of bytes 2-9, high byte first
constexpr std::size_t kWdlAnswerCrcFrom = kWdlAnswerStatus;

// A request of `command` at `sequence` with its arguments and value; the CRC
// is left for the sender to fill.
WDLComRequest WdlMakeRequest(std::uint8_t command, std::uint8_t sequence, std::uint8_t b, std::uint8_t c,
                             std::uint32_t value);
std::uint32_t WdlLinkStatus(const WDLComReply& reply);
void WdlSetLinkStatus(WDLComReply& reply, std::uint32_t status);
// The value the amplifier answered (bytes 6-9 of its answer).
std::uint32_t WdlAnswerValue(const WDLComReply& reply);

// Whether a request carries a password (a login or a new password): its log
// line and the answer's show only their first four bytes.
inline bool WdlCarriesPassword(const WDLComRequest& r) {
  return r.command == kWdlWrite && (r.b == kWdlArgPassword || (r.b == kWdlArgMaintenance && r.c == 1));
}

// One pipe handle: the server's end of one pipe instance.
class CNamedPipe {
 public:
  CNamedPipe() = default;
  virtual ~CNamedPipe();  // closes an open pipe
  CNamedPipe(const CNamedPipe&) = delete;
  CNamedPipe& operator=(const CNamedPipe&) = delete;

  // Creates the pipe "\\.\pipe\<name>"; true when the handle is valid.
  bool Create(const char* name);
  // Create(), waiting while another live server holds the name (tried again
  // every `retry_ms`); false when it cannot be made for another reason, or
  // Cancel() was called.
  bool CreateWhenFree(const char* name, int retry_ms);
  bool IsValid() const { return pipe_.Valid(); }
  // Waits for a client.
  bool Connect();
  // Reads until `size` bytes have arrived, a read fails or the pipe's default
  // time-out (win::kPipeDefaultTimeoutMs) has passed; `*count` gets the bytes
  // read. True only when all arrived.
  bool Read(void* buffer, std::size_t size, std::size_t* count);
  bool Write(const void* data, std::size_t size);
  bool Flush();
  bool Disconnect();
  void Close();
  // From another thread: ends a wait for the name, for a client or for a
  // client's bytes.
  void Cancel();

 private:
  win::NamedPipeServer pipe_;
};

// What an open of the safety loader's end found.
enum class WdlOpen {
  kOpened,
  kNotServed,    // nobody of this user serves the pipe (now)
  kOtherServer,  // another process than the bound one serves it: nothing was written
};

// The safety loader's end: one connection per request, to the server of this
// same user only (checked before anything is written, so no other user's
// process that took the name receives a password), and to one server process
// only: the one it is bound to, or else the first one an open meets, which it
// is bound to from then on. The reply is read within a limit, so that a
// server that never answers gives a failed read, not a wait without end
// behind a dialog without Cancel.
class CNamedPipeClient {
 public:
  CNamedPipeClient() = default;
  virtual ~CNamedPipeClient();  // closes an open pipe
  CNamedPipeClient(const CNamedPipeClient&) = delete;
  CNamedPipeClient& operator=(const CNamedPipeClient&) = delete;

  // Binds the client to the server of process `pid` (0: to the first one an
  // open meets; kWdlNoTool: to none).
  void BindToServer(int pid) { server_ = pid; }
  int BoundServer() const { return server_; }
  // Opens "\\.\pipe\<name>" of the bound server.
  WdlOpen Open(const char* name);
  bool IsValid() const { return pipe_.Valid(); }
  bool Write(const void* data, std::size_t size);
  // The pipe's bytes are the server's once written.
  bool Flush() { return pipe_.Valid(); }
  // Reads until `size` bytes have arrived, a read fails or `timeout_ms` has
  // passed; `*count` gets the bytes read. True only when all arrived.
  bool Read(void* buffer, std::size_t size, std::size_t* count, int timeout_ms);
  void Close();

 private:
  win::NamedPipeClient pipe_;
  int server_ = 0;
};
