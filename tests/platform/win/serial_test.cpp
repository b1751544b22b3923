// Serial ports: names and their devices, exclusive open, the line format and
// timed reads and writes, against the other side of a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/win/serial.h"

namespace {

// A pseudo-terminal whose terminal side is COM7.
class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    char name[128];
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    ASSERT_EQ(::ptsname_r(master_, name, sizeof name), 0);
    device_ = name;
    ::setenv("V9_COM7", name, 1);
  }
  void TearDown() override {
    ::unsetenv("V9_COM7");
    ::close(master_);
  }

  // The line format the terminal side has, as its peer sees it.
  termios Line() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }

  int master_ = -1;
  std::string device_;
};

TEST(SerialNames, PortNamesAndTheirDevices) {
  struct Case {
    const char* name;
    int number;  // 0: not a port name
  } cases[] = {{"COM1", 1}, {"COM256", 256}, {"COM10", 10}, {"COM0", 0},  {"COM257", 0},
               {"COM01", 0}, {"com1", 0},    {"COM1 ", 0},  {"COM", 0}, {"COM-1", 0}};
  for (const Case& c : cases) {
    const auto n = win::ComPortNumber(c.name);
    EXPECT_EQ(n.value_or(0), c.number) << c.name;
  }
  // Only a device path under /dev/ is taken from the setting.
  struct Setting {
    const char* value;
    const char* device;
  } settings[] = {{"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/pts/3", "/dev/pts/3"}, {"/tmp/ttyS0", ""},
                  {"/dev/../etc/passwd", ""},       {"/dev/", ""},                 {"ttyS0", ""}};
  for (const Setting& s : settings) {
    ::setenv("V9_COM12", s.value, 1);
    EXPECT_EQ(win::ComPortDevice("COM12"), s.device) << s.value;
  }
  ::unsetenv("V9_COM12");
  EXPECT_EQ(win::ComPortDevice("COM12"), "");
}

TEST_F(SerialTest, OpensExclusivelyUntilClosed) {
  win::SerialPort a, b;
  ASSERT_TRUE(a.Open("COM7"));
  EXPECT_TRUE(a.IsPseudoTerminal());
  EXPECT_EQ(a.device(), device_);
  EXPECT_FALSE(b.Open("COM7"));
  EXPECT_EQ(b.Error(), win::SerialError::kBusy);
  a.Close();
  EXPECT_TRUE(b.Open("COM7")) << "the exclusive mode ends with its opener";
}

TEST_F(SerialTest, RefusesWhatIsNoTerminalOrNotThere) {
  win::SerialPort port;
  EXPECT_FALSE(port.Open("COM8"));
  EXPECT_EQ(port.Error(), win::SerialError::kNoSuchPort);
  ::setenv("V9_COM8", "/dev/null", 1);
  EXPECT_FALSE(port.Open("COM8"));
  EXPECT_EQ(port.Error(), win::SerialError::kNotTerminal);
  ::setenv("V9_COM8", "/dev/v9-no-such-device", 1);
  EXPECT_FALSE(port.Open("COM8"));
  EXPECT_EQ(port.Error(), win::SerialError::kNoSuchPort);
  ::unsetenv("V9_COM8");
}

TEST_F(SerialTest, SetsTheLineFormat) {
  win::SerialPort port;
  ASSERT_TRUE(port.Open("COM7"));
  struct Case {
    win::SerialLine line;
    bool ok;
    speed_t speed;
    bool two_stop;
  } cases[] = {
      {{19200, 8, 0, 2}, true, B19200, true},
      {{9600, 8, 2, 0}, true, B9600, false},     // even parity: left out on a pseudo-terminal
      {{115200, 7, 1, 0}, true, B115200, false},
      {{2400, 5, 0, 1}, true, B2400, true},      // one and a half beside 5 data bits
      {{38400, 8, 0, 1}, false, 0, false},       // ... and with no other width
      {{12345, 8, 0, 0}, false, 0, false},
      {{9600, 9, 0, 0}, false, 0, false},
      {{9600, 8, 5, 0}, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.baud);
    EXPECT_EQ(port.SetLine(c.line), c.ok);
    if (!c.ok) {
      EXPECT_EQ(port.Error(), win::SerialError::kSettings);
      continue;
    }
    const termios t = Line();
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    // (The data bits are the kernel's on a pseudo-terminal: always 8.)
    EXPECT_EQ(port.parity_left_out(), c.line.parity != 0);
  }
}

TEST_F(SerialTest, ReadsUntilTheLineIsQuietAndWritesWhole) {
  win::SerialPort port;
  ASSERT_TRUE(port.Open("COM7"));
  ASSERT_TRUE(port.SetLine({38400, 8, 0, 0}));
  port.SetTimeouts({10, 200, 200});

  const std::uint8_t request[8] = {1, 3, 0x10, 0, 0, 4, 0x40, 0xC9};
  EXPECT_EQ(port.Write(request, sizeof request), 8);
  std::uint8_t seen[16] = {};
  EXPECT_EQ(::read(master_, seen, sizeof seen), 8);
  EXPECT_EQ(std::memcmp(seen, request, 8), 0);

  // What has arrived is read at once; nothing more comes within the interval.
  const std::uint8_t answer[5] = {1, 3, 2, 0x12, 0x34};
  ASSERT_EQ(::write(master_, answer, sizeof answer), 5);
  std::uint8_t got[4096] = {};
  EXPECT_EQ(port.Read(got, sizeof got), 5);
  EXPECT_EQ(std::memcmp(got, answer, 5), 0);

  // A silent line: nothing after the total time-out.
  port.SetTimeouts({10, 20, 200});
  EXPECT_EQ(port.Read(got, sizeof got), 0);

  // Purge drops what was received and not read.
  ASSERT_EQ(::write(master_, answer, sizeof answer), 5);
  pollfd arrived{port.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&arrived, 1, 5000), 1);
  port.Purge();
  EXPECT_EQ(port.Read(got, sizeof got), 0);
}

}  // namespace
