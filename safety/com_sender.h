#pragma once
// The client end of the safety loader's pipe: each exchange is one
// connection to the plug-in's pipe "WDLComChannel", one 10-byte request and
// one 16-byte reply (the records of pipe/named_pipe.h), with the sequence
// counter, five opens 1000 ms apart, the read limit, the reply check and the
// login. A sender talks to one tool only: the one named in the environment
// (the tool that started the loader), else the first one it reaches; when
// another tool serves the channel, nothing is sent (result 1, at once).
//
// Result codes: 0 success, 1 the pipe did not open after five tries (or
// another tool serves it), 2 the write or the read failed (or the reply did
// not come within the limit), 3 the plug-in reports a failed link, 4 the
// sequence answer is wrong, 5 the answer's CRC is wrong, 6 the amplifier
// refused, 7 the command guard refused the request (nothing was sent).
//
// Threads: one thread at a time uses a sender (a transfer worker, or the
// user-interface thread); the guard runs on the thread that sends.
#include <cstdint>
#include <functional>

#include "pipe/named_pipe.h"
#include "safety/crc_register.h"

constexpr int kWdlOk = 0, kWdlNoPipe = 1, kWdlPipeFailed = 2, kWdlLinkFailed = 3, kWdlBadSequence = 4,
              kWdlBadCrc = 5, kWdlRefused = 6, kWdlGuardRefused = 7;

class CWDLComSender {
 public:
  // The command guard: asked with the request's command and arguments before
  // it is sent; false refuses it (SendCommand then answers kWdlGuardRefused).
  using Callback = bool (*)(void* context, CWDLComSender* sender, std::uint8_t command, std::uint8_t b,
                            std::uint8_t c);

  static constexpr int kOpenTries = 5;
  static constexpr std::uint32_t kOpenRetryMs = 1000;
  // The longest answer (a store) comes after about 3.05 s.
  static constexpr int kReplyLimitMs = 15000;

  // Bound to the tool the environment names (WdlToolFromEnvironment), if any.
  CWDLComSender();
  virtual ~CWDLComSender();
  CWDLComSender(const CWDLComSender&) = delete;
  CWDLComSender& operator=(const CWDLComSender&) = delete;

  bool OpenPipe();
  // The request at the current sequence, sent; the sequence moves on past it.
  int SendCommand(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value, WDLComReply& reply);
  // A code still 0 becomes the reply's fault: 3 link, 4 sequence, 5 CRC, 6 refused.
  void CheckReply(const WDLComReply& reply, int& code);
  // One exchange as every caller makes it: SendCommand, CheckReply, and the
  // caller's step of the sequence past the answer's. `answer`, when given,
  // gets the value the amplifier answered.
  int Exchange(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value,
               std::uint32_t* answer = nullptr);
  // The login: the password's decimal digits sent as BCD digits.
  int SendPassword(int password);
  // The request at the current sequence with its CRC (what SendCommand writes).
  WDLComRequest BuildRequest(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value);

  // The tool whose channel this sender uses: its process id (0: the first
  // one it reaches).
  void BindToTool(int pid) { pipe.BindToServer(pid); }
  int BoundTool() const { return pipe.BoundServer(); }

  std::uint8_t sequence = 0;
  void* callbackContext = nullptr;
  Callback callback = nullptr;

  // ---- For tests: the pause between tries and the reply's limit.
  void SetWait(std::function<void(std::uint32_t ms)> wait) { wait_ = std::move(wait); }
  void SetReplyLimit(int ms) { reply_limit_ms_ = ms; }

 private:
  CCrc16 crc;
  CNamedPipeClient pipe;
  std::function<void(std::uint32_t)> wait_;
  int reply_limit_ms_ = kReplyLimitMs;
};
