#pragma once
// Serial ports on termios, as the Win32 communication functions give them.
//
// Names: "COM<n>" (n 1-256) is the device that the setting V9_COM<n> names
// (an environment variable, e.g. V9_COM1=/dev/ttyUSB0); a port whose setting
// is missing does not exist here. The device must be a path under "/dev/"
// without ".." and must open as a terminal, so neither a setting nor a name
// leads to another file.
//
// Open is exclusive: the terminal's exclusive mode (which root passes) and an
// advisory lock on the device (which root honours too); a second opener of
// the port, in this process or another, is refused as busy.
//
// Reading follows the port's time-outs as the platform's constants do: a read
// waits up to the total time-out for its first byte, then takes what follows
// until the line is quiet for the interval between characters, the buffer is
// full or the total time-out has passed.
//
// Threads: one port object belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The number n of a name "COM<n>" (decimal, 1-256), nothing for any other text.
std::optional<int> ComPortNumber(std::string_view name);
// The setting of COM<n> as it stands (V9_COM<n>; "" when not set).
std::string ComPortSetting(int n);
// The device of "COM<n>" by the platform's setting; "" when the name is not a
// port name or the port is not configured or its setting is not a device path.
std::string ComPortDevice(std::string_view name);

// The line format. Codes as the platform's: parity 0 none, 1 odd, 2 even,
// 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two.
struct SerialLine {
  int baud = 38400;
  int data_bits = 8;  // 5-8
  int parity = 0;
  int stop_bits = 0;
  bool check_parity = true;  // received bytes with a parity error are taken as 0
};

struct SerialTimeouts {
  std::uint32_t interval_ms = 0;  // between two received characters; 0: no limit
  std::uint32_t read_total_ms = 0;
  std::uint32_t write_total_ms = 0;  // 0: no limit
};

enum class SerialError {
  kNone,
  kNoSuchPort,  // the name names no configured device, or the device is missing
  kBusy,        // another opener has the port
  kDenied,      // no permission
  kNotTerminal, // the device is not a terminal
  kSettings,    // the line format cannot be set (a rate the line lacks, 1.5 stop
                // bits with other than 5 data bits)
  kIo,          // reading or writing failed
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens "COM<n>" by its setting, exclusively.
  bool Open(std::string_view name);
  // Opens a device path (the communication library's configured devices);
  // `exclusive` as Open does. The path is held to the same rules.
  bool OpenDevice(const std::string& path, bool exclusive);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  SerialError Error() const { return error_; }
  const std::string& device() const { return device_; }
  // The device is a pseudo-terminal (a peer program's line), which carries
  // bytes without framing: the kernel keeps no parity on it.
  bool IsPseudoTerminal() const { return pty_; }
  // The descriptor, non-blocking (for a caller that polls it with others).
  int fd() const { return fd_; }

  // Raw binary line: no echo, no line editing, no flow control. On a
  // pseudo-terminal the parity is left out (parity_left_out tells).
  bool SetLine(const SerialLine& line);
  bool parity_left_out() const { return parity_left_out_; }
  void SetTimeouts(const SerialTimeouts& timeouts) { timeouts_ = timeouts; }
  const SerialTimeouts& timeouts() const { return timeouts_; }

  // Discards what is received and not read, and what is written and not sent.
  void Purge();
  // Clears the error state of the port; returns the error the port had.
  SerialError ClearError();

  // Bytes written within the write time-out, -1 on a failure.
  long Write(const void* data, std::size_t size);
  // Bytes read (0: nothing within the time-out), -1 on a failure. A read
  // time-out of 0 takes only what has arrived.
  long Read(void* buffer, std::size_t size);

 private:
  bool Fail(SerialError e);

  int fd_ = -1;
  bool exclusive_ = false;
  bool pty_ = false;
  bool parity_left_out_ = false;
  std::string device_;
  SerialError error_ = SerialError::kNone;
  SerialTimeouts timeouts_;
};

}  // namespace win
