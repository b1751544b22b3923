// v9amp: an amplifier of the series, emulated, for the link of the engineering
// tool when no amplifier is at hand.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "emulator/quirks.h"
#include "emulator/server.h"
#include "emulator/state_log.h"

namespace {

// Describes the --state words a second time besides state_log.h; both must follow what StateWords
// writes. The text ends in the heading of the fault list because --help prints emu::kFaultHelp
// straight after it, so anything added at the end would come between the two.
const char* const kUsage =
    "Usage: v9amp [--tcp[=PORT]] [--pty] [--line=FORMAT] [--stations=LIST] [--fault=FAULT] [--quirks=LIST]\n"
    "             [--pace=BAUD[:FRAME]] [--host-move] [--alarm=CODE[:AFTER[:FOR]]] [--safety-fault=FAULT]\n"
    "             [--pc-timeout=SECONDS] [--state=FILE] [--help]\n"
    "\n"
    "Emulates VELTA9 servo amplifiers with their motors for the engineering tool's link.\n"
    "\n"
    "  --tcp[=PORT]      serve over TCP on 127.0.0.1 (PORT 0 or none: an ephemeral port)\n"
    "  --pty             serve over a pseudo-terminal\n"
    "  --line=PROTOCOL[:BAUD[:STOP]]  on the pseudo-terminal speak PROTOCOL, \"loader\"\n"
    "                    (the tool's framing, the default) or \"modbus\" (Modbus RTU:\n"
    "                    function 3 reads registers, zeros, from any address), and\n"
    "                    hear only requests sent at BAUD bits per second with STOP\n"
    "                    (1 or 2) stop bits, as the tool's side of the terminal is\n"
    "                    set (default: any rate, either stop bits). Parity is not\n"
    "                    emulated: a pseudo-terminal carries none (the kernel clears it)\n"
    "  --stations=LIST   the station numbers on the line, 1-254, comma-separated\n"
    "                    (default: one amplifier, which answers whatever station is named;\n"
    "                    with several, a request reaches the station its route bytes name)\n"
    "  --fault=FAULT     misbehave as FAULT says (see below)\n"
    "  --quirks=LIST     make every station depart from a well-behaved amplifier as the\n"
    "                    comma-separated LIST says (see below)\n"
    "  --pace=BAUD[:FRAME]  answer as fast as a serial line of BAUD bits per second\n"
    "                    with FRAME bits per byte (8N1 when not given; e.g. 115200:8E1)\n"
    "  --host-move       a host controller moves every station to and fro by command\n"
    "                    pulses (servo on, 1 s each way), so that traces show a motion.\n"
    "                    As an amplifier does, a station refuses to go offline while\n"
    "                    its motor runs (the tool's test runs, servo analysis and fine\n"
    "                    tuning then report that they cannot switch offline); offline,\n"
    "                    it keeps the servo and ignores the host's pulses\n"
    "  --alarm=CODE[:AFTER[:FOR]]  raise alarm CODE on every station AFTER seconds\n"
    "                    after the start (default 0) and clear it FOR seconds later\n"
    "                    (default: it stays until the tool's alarm reset). CODE is\n"
    "                    hexadecimal, 1-FF, as the tool numbers its alarms: 21 is the\n"
    "                    main circuit's undervoltage, 25 the excess deviation, 3 the\n"
    "                    overspeed, F the first overload\n"
    "  --safety-fault=FAULT[@K]  spoil the safety relay's answers after K requests: bad-sequence,\n"
    "                    bad-crc, refuse-write (parameter writes), refuse-store, drop (the link\n"
    "                    reports a failed exchange) or skew-write (a parameter is written as one\n"
    "                    more than asked)\n"
    "  --pc-timeout=SECONDS  end the PC's test-run control (servo off, back online)\n"
    "                    when a station has had no request for SECONDS (default: never,\n"
    "                    as the tool may leave a test-run window open and silent)\n"
    "  --state=FILE      write each station's state to FILE (\"-\": standard output),\n"
    "                    one line whenever it changes (see State below)\n"
    "  --help            show this text\n"
    "\n"
    "Each amplifier starts online with the servo off, no alarm, an empty alarm history,\n"
    "zeroed memories and its parameters at the initial values of the installed\n"
    "definition table of its model kind and motor (the RSC folder beside the program).\n"
    "Its motor is simulated in real time: a 400 W motor with a 24-bit encoder and a\n"
    "load of four times its inertia on a shaft that resonates near 560 Hz, under the\n"
    "position and velocity loops, filters, notches and torque limits its parameters\n"
    "set. It follows the mode commands (offline and online, servo on and off, manual,\n"
    "easy and forced output modes, jog, homing, positioning runs, back-and-forth\n"
    "runs, initialisations); a jog stops 300 ms after the last jog command, and the\n"
    "easy mode is refused while an alarm is active, +OT, -OT or EMG is off or BX is\n"
    "on. It raises overspeed, deviation and overload alarms into its history,\n"
    "answers the system condition of a 400 W general-interface amplifier, the\n"
    "sequence mode, signals, inputs and outputs, monitor values, alarms, versions,\n"
    "the positioning monitor, the IQ area, RAM (0xFFF80000-0xFFF9FFFF) and EEPROM\n"
    "(0x400000-0x401FFF) by address, the parameters by number (values, attributes\n"
    "and limits; writes outside the limits and writes while the write prohibition\n"
    "PA2 74 holds are refused) and the safety function's parameters through the\n"
    "safety relay (password 0000). Reads of memories it does not model answer zeros.\n"
    "\n"
    "Without --tcp or --pty it serves over TCP on an ephemeral port. On start it prints\n"
    "one line per listener, \"tcp 127.0.0.1:PORT\" or \"pty DEVICE\", then serves until it\n"
    "is interrupted. Point the tool's link at it with the environment variable\n"
    "V9_QLI_TARGET=tcp:127.0.0.1:PORT or V9_QLI_TARGET=pty:DEVICE.\n"
    "\n"
    "State (--state): a line of words NAME=VALUE, always these in this order (one\n"
    "line, wrapped here):\n"
    "  t=12.345 station=1 offline=1 servo=1 seq=1 mode=manual run=jog speed=100\n"
    "  position=1234 alarm=0 forced=none out=00 fz=0 pulse=0 freq=0\n"
    "t seconds since the start; offline 1 under the PC's test-run\n"
    "control; servo 1 energised; seq the sequence mode the tool reads; mode normal,\n"
    "manual or easy; run none, stopping, jog, skip, homing, point or pattern; speed\n"
    "r/min and position command units as the monitors show them; alarm the current\n"
    "code (hexadecimal, as --alarm takes it); forced none, signal or pulse (only a\n"
    "power cycle ends it); out the OUT signals forced on (hex, bit 0 OUT1); fz 1 FZ\n"
    "forced on; pulse 1 the forced pulse output runs; freq its frequency in kHz. A\n"
    "line comes at once on any change but speed and position, and at most every\n"
    "100 ms while only they change.\n"
    "\n"
    "Faults (N counts requests from the start):\n";

// Of the type a signal handler may write; the main loop looks at it before each round.
volatile std::sig_atomic_t g_stop = 0;
// Does no more than set the flag, since little else is allowed inside a signal handler. It serves
// a signal that arrives before main blocks them; later ones are picked up by sigtimedwait.
void OnSignal(int) { g_stop = 1; }

}  // namespace

// Runs in a fixed order: read the options, block the ending signals, set up the amplifier, open
// the listeners, attach the state log, then wait in the main thread until a signal comes. Returns
// 0 after a normal end or --help, 2 for a bad option and 1 when the state file or a listener can't
// be opened.
int main(int argc, char** argv) {
  bool tcp = false;
  bool pty = false;
  long port = 0;
  emu::Fault fault;
  emu::SafetyFault safety_fault = emu::SafetyFault::kNone;
  std::uint32_t safety_fault_after = 0;
  // Stays empty unless --quirks is given, which is how the set-up below knows to leave the
  // stations alone.
  std::optional<emu::Quirks> quirks;
  emu::LinePacing pacing;
  emu::LineFormat line;
  std::vector<std::uint8_t> stations;
  bool host_move = false;
  double pc_timeout_s = 0;
  std::string state_path;
  emu::AlarmPlan alarm;
  // Options are taken from left to right and a repeated one overrides the earlier value. Nothing
  // is opened until all of them have been accepted, so a bad option leaves no listener or state
  // file behind.
  for (int i = 1; i < argc; ++i) {
    // The options with a value are matched by rfind(prefix, 0), which can match only at the very
    // start; each substr below skips exactly the length of its prefix, so the two must change
    // together.
    const std::string_view a = argv[i];
    // Answers at once: options after it are not looked at, while a bad one before it has already
    // ended the program.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(emu::kFaultHelp, stdout);
      std::fputs("\nQuirks:\n", stdout);
      std::fputs(emu::kQuirkHelp, stdout);
      return 0;
    } else if (a == "--tcp") {
      // Leaves port as it is: 0 by default, or the number of an earlier --tcp=PORT.
      tcp = true;
    } else if (a.rfind("--tcp=", 0) == 0) {
      tcp = true;
      char* end = nullptr;
      const std::string value(a.substr(6));
      port = std::strtol(value.c_str(), &end, 10);
      // strtol stops at the first character it can't use, so "80x" leaves end at the x and is
      // refused. An empty value would leave end at the terminator and pass as 0, hence its own
      // test. A number too large for long comes back as the largest long and fails the range test.
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "v9amp: bad port '%s'\n", value.c_str());
        return 2;
      }
    } else if (a == "--host-move") {
      host_move = true;
    } else if (a.rfind("--pc-timeout=", 0) == 0) {
      const std::string value(a.substr(13));
      char* end = nullptr;
      pc_timeout_s = std::strtod(value.c_str(), &end);
      // Written as !(x > 0) so that "nan", which strtod accepts, is refused too: a NaN would pass
      // both x <= 0 and x > 86400 as false. The upper bound is one day in seconds.
      if (value.empty() || *end != '\0' || !(pc_timeout_s > 0) || pc_timeout_s > 86400) {
        std::fprintf(stderr, "v9amp: bad time-out '%s'\n", value.c_str());
        return 2;
      }
    } else if (a.rfind("--state=", 0) == 0) {
      // Only the name is kept here; the file is opened after all options are read, and "-" is told
      // apart there.
      state_path = std::string(a.substr(8));
      if (state_path.empty()) {
        std::fprintf(stderr, "v9amp: --state needs a file\n");
        return 2;
      }
    } else if (a == "--pty") {
      pty = true;
    } else if (a.rfind("--stations=", 0) == 0) {
      const auto list = emu::ParseStations(a.substr(11));
      if (!list) {
        // The message shows the text after the 11 characters of "--stations=".
        std::fprintf(stderr, "v9amp: bad station list '%s'\n", argv[i] + 11);
        return 2;
      }
      stations = *list;
    } else if (a.rfind("--fault=", 0) == 0) {
      // An empty result means the text was not understood; fault keeps its default only when the
      // option is absent.
      const auto f = emu::ParseFault(a.substr(8));
      if (!f) {
        std::fprintf(stderr, "v9amp: unknown fault '%s'\n", argv[i] + 8);
        return 2;
      }
      fault = *f;
    } else if (a.rfind("--safety-fault=", 0) == 0) {
      // Fills both variables through its arguments and reports by its result whether the text was
      // understood.
      if (!emu::ParseSafetyFault(a.substr(15), safety_fault, safety_fault_after)) {
        std::fprintf(stderr, "v9amp: unknown safety fault '%s'\n", argv[i] + 15);
        return 2;
      }
    } else if (a.rfind("--quirks=", 0) == 0) {
      // Assigned before the test, which does no harm since an empty result ends the program.
      quirks = emu::ParseQuirks(a.substr(9));
      if (!quirks) {
        std::fprintf(stderr, "v9amp: unknown quirks '%s'\n", argv[i] + 9);
        return 2;
      }
    } else if (a.rfind("--alarm=", 0) == 0) {
      // The plan is only noted here; the waiting loop at the end of main raises and clears the
      // alarm.
      if (!emu::ParseAlarmPlan(a.substr(8), alarm)) {
        std::fprintf(stderr, "v9amp: bad alarm '%s'\n", argv[i] + 8);
        return 2;
      }
    } else if (a.rfind("--line=", 0) == 0) {
      const auto f = emu::ParseLineFormat(a.substr(7));
      if (!f) {
        std::fprintf(stderr, "v9amp: bad line format '%s'\n", argv[i] + 7);
        return 2;
      }
      line = *f;
    } else if (a.rfind("--pace=", 0) == 0) {
      const auto p = emu::ParsePacing(a.substr(7));
      if (!p) {
        std::fprintf(stderr, "v9amp: bad pacing '%s'\n", argv[i] + 7);
        return 2;
      }
      pacing = *p;
    } else {
      std::fprintf(stderr, "v9amp: unknown option '%s' (see --help)\n", argv[i]);
      return 2;
    }
  }
  // At least one listener is always opened. With neither option given port is still 0, so the
  // system picks a free one.
  if (!tcp && !pty) tcp = true;

  // The signals that end the program are taken only by the main thread's wait.
  struct sigaction sa {};
  // Installed before the signals are blocked, so one that arrives in between sets g_stop instead
  // of killing the program, and the waiting loop then ends before its first round.
  sa.sa_handler = OnSignal;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  // The set is blocked below, before the amplifier and the server exist, because a new thread
  // inherits the mask of the one that creates it. Blocked later, a thread already running could
  // take the signal and the wait below would not see it. The same set is what sigtimedwait waits
  // for.
  sigset_t ending, previous;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous);

  emu::Amplifier amp;
  amp.SetClock(emu::SteadyMicros);  // the motors move in real time
  // Comes before the loops over amp.Stations(), which would otherwise set up the wrong stations.
  // Without --stations the amplifier keeps its own default.
  if (!stations.empty()) amp.SetStations(stations);
  amp.SetFault(fault);
  for (const std::uint8_t station : amp.Stations())
    amp.UpdateState(station, [&](emu::AmpState& s) {
      // Written for each station, with or without --safety-fault; the defaults are kNone and 0.
      s.safety.fault = safety_fault;
      s.safety.fault_after = safety_fault_after;
    });
  if (quirks)
    for (const std::uint8_t station : amp.Stations())
      amp.UpdateState(station, [&](emu::AmpState& s) { emu::ApplyQuirks(s, *quirks); });
  amp.SetPacing(pacing);
  if (host_move)
    for (std::uint8_t station : amp.Stations())
      amp.UpdateState(station, [](emu::AmpState& s) { s.drive.conditions.host_move.enabled = true; });
  if (pc_timeout_s > 0)
    for (std::uint8_t station : amp.Stations())
      amp.UpdateState(station, [&](emu::AmpState& s) {
        // Seconds to whole microseconds: 2.5 becomes 2,500,000. The loop is skipped when no
        // time-out was given.
        s.drive.pc_timeout_us = static_cast<std::int64_t>(pc_timeout_s * 1e6);
      });
  std::FILE* state_file = nullptr;
  if (!state_path.empty()) {
    // Mode "w" empties an existing file, so each run starts a new log. With "-" the log shares
    // standard output with the listener lines.
    state_file = state_path == "-" ? stdout : std::fopen(state_path.c_str(), "w");
    if (!state_file) {
      std::fprintf(stderr, "v9amp: cannot write the state to %s\n", state_path.c_str());
      return 1;
    }
  }
  // Made even without --state: with a null file Observe returns at once. It is declared before the
  // server and so is destroyed after it.
  emu::StateLog state_log(state_file);
  emu::Server server(amp);
  server.SetLineFormat(line);
  if (tcp) {
    // Returns the port in use, which is what gets printed: for port 0 this line is how the user
    // learns the number.
    const int p = server.ListenTcp(static_cast<std::uint16_t>(port));
    if (p < 0) {
      // Shows the port asked for, as a failed listen has none of its own to show.
      std::fprintf(stderr, "v9amp: cannot listen on 127.0.0.1:%ld\n", port);
      return 1;
    }
    std::printf("tcp 127.0.0.1:%d\n", p);
  }
  if (pty) {
    // The path of the device that the tool opens; empty means failure.
    const std::string path = server.OpenPty();
    if (path.empty()) {
      std::fprintf(stderr, "v9amp: cannot open a pseudo-terminal\n");
      return 1;
    }
    std::printf("pty %s\n", path.c_str());
  }
  // Standard output is fully buffered when it goes to a pipe or a file, so without this a program
  // that started v9amp would wait in vain for the port or device.
  std::fflush(stdout);
  // Attached after the listener lines are flushed, so with --state=- they come out ahead of the
  // first state line. The callback refers to state_log, so it must be taken off before state_log
  // goes.
  if (state_file) amp.SetObserver([&](const emu::AmpState& s, std::int64_t now) { state_log.Observe(s, now); });

  // Waits for the end, raising and clearing the asked alarm on its time.
  const auto started = std::chrono::steady_clock::now();
  // Both belong to the plan as a whole, not to a station: each moves once, from false to true.
  bool raised = false, cleared = false;
  while (!g_stop) {
    // Whole seconds, rounded down: 4.9 s counts as 4, so an alarm set for 5 is not raised early.
    const long elapsed_s = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count());
    for (const std::uint8_t station : amp.Stations()) {
      // With --alarm=21:5:10 code 21 (hexadecimal) is raised at 5 s and cleared at 15 s. With
      // AFTER at its default of 0 it is raised in the first round.
      if (alarm.code && !raised && elapsed_s >= alarm.after_s)
        amp.UpdateState(station, [&](emu::AmpState& s) { emu::RaiseAlarm(s, alarm.code); });
      // Without FOR, for_s is not above 0 and the alarm is left to the tool's reset. raised is
      // still false in the round that raises the alarm, so clearing comes in a later round at the
      // earliest.
      if (alarm.code && raised && !cleared && alarm.for_s > 0 && elapsed_s >= alarm.after_s + alarm.for_s)
        amp.UpdateState(station, [](emu::AmpState& s) {  // as the alarm reset does
          // The code, its sub-code and the status bit go together in one update, so that the
          // station does not report an alarm bit without a code.
          s.alarm = 0;
          s.alarm_sub_code = 0;
          s.str1 &= static_cast<std::uint8_t>(~emu::kStr1Alarm);
        });
    }
    // Set after the loop over the stations: set inside it, the first station would get the alarm
    // and the others would be passed over.
    if (alarm.code && !raised && elapsed_s >= alarm.after_s) raised = true;
    else if (raised && !cleared && alarm.for_s > 0 && elapsed_s >= alarm.after_s + alarm.for_s) cleared = true;
    // The motors move between requests too: the log shows them on their way.
    if (state_file) amp.Sync();
    // 100 ms, the same as the log's interval for motion. It also bounds how late, after its second
    // is reached, an alarm is raised or cleared, apart from the time the round itself takes.
    const timespec tick{0, 100 * 1000 * 1000};
    // Gives the signal's number when one is pending or arrives, and -1 when the time runs out. The
    // signal is taken here without running OnSignal, so the flag has to be set by hand.
    if (::sigtimedwait(&ending, nullptr, &tick) > 0) g_stop = 1;
  }
  // The order matters: the server stops first, then the observer is taken off, and only then is
  // the file closed, so no state line is written to a closed file.
  server.Stop();
  amp.SetObserver(nullptr);
  // Standard output was not opened here and is left for the normal exit to flush and close.
  if (state_file && state_file != stdout) std::fclose(state_file);
  return 0;
}
