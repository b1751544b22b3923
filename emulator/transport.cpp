#include "emulator/transport.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <thread>

#include "emulator/amplifier.h"
#include "emulator/server.h"
#include "platform/qli/qli_transport.h"

namespace emu {

namespace {

// The amplifier's thread tells the library each request it leaves unanswered
// or answers with a frame the library cannot take.
class InProcessStream : public qli::Stream {
 public:
  // The stream opens once the amplifier's thread is serving it, so that its
  // start (and the amplifier's first use) is not taken out of the first
  // request's time-out: a loaded machine took longer than a short one.
  InProcessStream(int fd, int peer_fd, int silence_fd) : fd_(fd), silence_fd_(silence_fd) {
    std::promise<void> serving;
    std::future<void> started = serving.get_future();
    peer_ = std::thread([peer_fd, silence_fd, serving = std::move(serving)]() mutable {
      Amplifier& amp = InProcessAmplifier();
      serving.set_value();
      ServeStream(amp, peer_fd, false, -1, nullptr, silence_fd);
    });
    started.wait();
  }
  ~InProcessStream() override {
    // The amplifier's side sees the end of the stream and its thread ends.
    ::close(fd_);
    peer_.join();
    ::close(silence_fd_);
  }
  int fd() const override { return fd_; }
  int silence_fd() const override { return silence_fd_; }

 private:
  int fd_;
  int silence_fd_;
  std::thread peer_;
};

std::unique_ptr<qli::Stream> Open() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
  const int silence = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (silence < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  return std::make_unique<InProcessStream>(fds[0], fds[1], silence);
}

}  // namespace

void RegisterTransport() { qli::RegisterTransport(qli::kEmulatorTransport, Open); }

}  // namespace emu
