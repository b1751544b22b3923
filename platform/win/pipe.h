#pragma once
// Named pipes: "\\.\pipe\NAME" is a Unix-domain stream socket "pipe-NAME" in
// RuntimeFolder(), which only its owner may enter; the socket itself is mode
// 0600. One server instance per name (a lock file beside the socket says
// which process serves it); a stale socket of a server that died is replaced,
// and a server that waits for the name (CreateWhenFree) takes it as soon as
// the one that held it closes it or dies.
//
// The server takes one client at a time, as a pipe of one instance does;
// up to kPipeWaitingClients more wait in turn. A client whose peer
// credentials name another user than the server's is dropped as it connects,
// before anything of it is read, and the wait goes on. The server reads a
// client's request within the pipe's default time-out, so that a client that
// stalls is dropped and the ones waiting behind it are served.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace win {

// The default time-out of a pipe (the one a pipe made with the default has):
// the longest wait, in milliseconds, for a connected client's request.
constexpr int kPipeDefaultTimeoutMs = 50;
// Clients that may wait for the server while it serves one.
constexpr int kPipeWaitingClients = 16;

// The socket path of pipe `name` ("WDLComChannel" or "\\.\pipe\WDLComChannel");
// "" when the runtime folder is not the user's own.
std::string NamedPipePath(std::string_view name);

class NamedPipeServer {
 public:
  NamedPipeServer();
  ~NamedPipeServer();  // Close()
  NamedPipeServer(const NamedPipeServer&) = delete;
  NamedPipeServer& operator=(const NamedPipeServer&) = delete;

  // Creates the pipe; false when the runtime folder is not the user's own,
  // the socket cannot be made, or another live server holds the name.
  bool Create(std::string_view name);
  // Create(), waiting while another live server holds the name: tried again
  // every `retry_ms` until the name is free; false at once when the pipe
  // cannot be made for another reason, and when Cancel() was called.
  bool CreateWhenFree(std::string_view name, int retry_ms);
  bool Valid() const;
  // Waits for a client of the same user; false when the pipe is not created,
  // the wait failed, or Cancel() was called.
  bool Connect();
  // Reads until `size` bytes have arrived, the client left, a read failed or
  // `timeout_ms` passed since the call (-1: no limit); `*count` gets the bytes
  // read. True only when all `size` arrived.
  bool ReadFull(void* buffer, std::size_t size, std::size_t* count, int timeout_ms = kPipeDefaultTimeoutMs);
  // Writes all of `size` bytes to the connected client.
  bool Write(const void* data, std::size_t size);
  // Bytes written are the client's once written (the socket keeps them after
  // a disconnect); true while a client is connected.
  bool Flush();
  // Ends the connection with the client; false when there was none.
  bool Disconnect();
  // Disconnects, closes the socket and removes its file.
  void Close();
  // From another thread: makes a CreateWhenFree(), Connect() or ReadFull() in
  // progress, and every later one, return false.
  void Cancel();

 private:
  enum class Made { kMade, kHeld, kFailed };
  Made Make(std::string_view name);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The client's end. It talks only to a server of its own user: the server's
// peer credentials are checked as the connection is made, before anything is
// written, so no other user's process that took the name gets a byte. They
// also say which process serves the pipe (ServerProcessId), so that a client
// may talk to one server only.
class NamedPipeClient {
 public:
  NamedPipeClient();
  ~NamedPipeClient();  // Close()
  NamedPipeClient(const NamedPipeClient&) = delete;
  NamedPipeClient& operator=(const NamedPipeClient&) = delete;

  // Opens the pipe `name` of a server of this user; false when none serves
  // it, or the one that serves it is another user's process.
  bool Open(std::string_view name);
  bool Valid() const;
  // The process id of the server this client is connected to (as it began to
  // listen); 0 while not open.
  int ServerProcessId() const { return server_pid_; }
  bool Write(const void* data, std::size_t size);
  // Reads until `size` bytes have arrived, the server left, a read failed or
  // `timeout_ms` passed since the call (-1: no limit); `*count` gets the
  // bytes read. True only when all `size` arrived.
  bool ReadFull(void* buffer, std::size_t size, std::size_t* count, int timeout_ms = -1);
  void Close();

 private:
  int fd_ = -1;
  int server_pid_ = 0;
};

}  // namespace win
