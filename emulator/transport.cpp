#include "emulator/transport.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "emulator/amplifier.h"
#include "emulator/server.h"
#include "platform/qli/qli_transport.h"

namespace emu {

namespace {

class InProcessStream : public qli::Stream {
 public:
  InProcessStream(int fd, int peer_fd) : fd_(fd) {
    peer_ = std::thread([peer_fd] { ServeStream(InProcessAmplifier(), peer_fd, false, -1); });
  }
  ~InProcessStream() override {
    // The amplifier's side sees the end of the stream and its thread ends.
    ::close(fd_);
    peer_.join();
  }
  int fd() const override { return fd_; }

 private:
  int fd_;
  std::thread peer_;
};

std::unique_ptr<qli::Stream> Open() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  return std::make_unique<InProcessStream>(fds[0], fds[1]);
}

}  // namespace

void RegisterTransport() { qli::RegisterTransport(qli::kEmulatorTransport, Open); }

}  // namespace emu
