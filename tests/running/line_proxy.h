#pragma once
// A TCP line of the test's own between the program and the amplifier
// emulator, on 127.0.0.1 (a thread of the test process). Faults are switched
// on and off while it runs: answers lost (the requests still reach the
// emulator, which acts on them), the line dropped (both sockets of every
// connection closed), new connections refused. Any thread may call it.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace v9test {

class LineProxy {
 public:
  // Listens on an ephemeral port; connections go on to 127.0.0.1:`upstream_port`.
  explicit LineProxy(int upstream_port);
  ~LineProxy();
  LineProxy(const LineProxy&) = delete;
  LineProxy& operator=(const LineProxy&) = delete;

  // The link target to give the program ("V9_QLI_TARGET"); "" when it did not start.
  std::string target() const;

  // Every answer is passed again; connections are taken again.
  void Pass();
  // Every answer from now on is lost; the requests still go through.
  void LoseAnswers();
  // The answers to the next `requests` requests are lost, then answers pass.
  void LoseNextAnswers(int requests);
  // The line drops: both sockets of every connection are closed now, and of
  // every new one as it comes, until Pass().
  void DropLine();
  // Every connection is closed now and new ones are refused (the port no
  // longer listens) until Pass().
  void RefuseConnections();
  // The connections end once and the next go to another emulator (a
  // restarted one).
  void Reconnect(int upstream_port);

  int Requests() const { return requests_; }      // chunks of requests forwarded
  int AnswersLost() const { return lost_; }        // chunks of answers dropped
  int Connections() const { return connections_; } // connections taken

  // What went over the line so far, in the order it went: the program's
  // requests and the emulator's answers as they were passed on, read by
  // read, each with when it was (answers lost are not there).
  struct Passed {
    std::chrono::steady_clock::time_point at;
    bool request = false;
    std::string bytes;
  };
  std::vector<Passed> Traffic() const;

  // "tcp:127.0.0.1:PORT" -> PORT, 0 when not one.
  static int PortOf(const std::string& target);

 private:
  struct Pair {
    int program = -1, amp = -1;
    bool losing = false;  // the answer to the request now under way is lost
  };
  void Run();
  void Listen();
  void Wake();
  void ClosePair(Pair& p);
  void Note(bool request, const char* data, std::size_t size);

  mutable std::mutex mu_;
  int port_ = 0;
  int upstream_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  bool lose_all_ = false;
  int lose_next_ = 0;
  bool refuse_ = false;
  bool dropping_ = false;
  bool close_all_ = false;  // once
  bool stop_ = false;
  std::vector<Pair> pairs_;
  std::vector<Passed> traffic_;
  std::atomic<int> requests_{0}, lost_{0}, connections_{0};
  std::thread thread_;
};

}  // namespace v9test
