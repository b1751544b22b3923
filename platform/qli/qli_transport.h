#pragma once
// How a link reaches its peer: a transport opens one stream per link. TCP and
// serial lines are the library's own; other transports are registered by name
// by the program that carries them, as the amplifier emulator registers itself
// under kEmulatorTransport (emulator/transport.h): links whose device is not
// configured, and every link when V9_QLI_TARGET is "emulator", reach the
// transport of that name, or no peer at all when none is registered.
//
// Register at start-up, before links open; a registration does not change the
// links that are open already. Any thread may register and open.
#include <functional>
#include <memory>
#include <string_view>

namespace qli {

constexpr std::string_view kEmulatorTransport = "emulator";

// One open stream to a peer: the library writes framed requests to `fd()` and
// reads framed answers from it (the descriptor is non-blocking and stays the
// stream's). Destroying the stream closes it and ends whatever served it.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual int fd() const = 0;
  // A socket (written without SIGPIPE), not a terminal line (flushed before each request).
  virtual bool is_socket() const { return true; }
  // A peer that can tell when it will not answer: this descriptor becomes
  // readable (an eventfd count) each time it leaves a request unanswered or
  // sends an answer that cannot be taken (spoilt or cut short). The library
  // takes the count and waits out the rest of the time-out, as on a real line:
  // its time-out holds for every peer. -1: the peer cannot tell.
  virtual int silence_fd() const { return -1; }
};

// Opens a stream for a new link; null when the peer cannot be reached.
using Transport = std::function<std::unique_ptr<Stream>()>;

// Registers `transport` under `name`, replacing one of that name; an empty
// transport removes it.
void RegisterTransport(std::string_view name, Transport transport);
// The transport of `name`, empty when none is registered.
Transport FindTransport(std::string_view name);

}  // namespace qli
