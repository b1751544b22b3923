// The fuzz driver: replays files, or mutates inputs in-process for a while.
//
//   fuzz_<name> [FILE|FOLDER]...            replay: each file once; "good-" files
//                                           must be accepted, "bad-" files refused
//   fuzz_<name> --fuzz [--seconds S] [--runs N] [--seed N] [--out DIR] [FOLDER]...
//                                           mutate the corpus and the writers' seeds
//   fuzz_<name> --write-seeds DIR           the writers' seeds as files
//
// A failed check, a crash, a sanitizer report or an input that runs longer than
// the watchdog allows leaves the input as "crash-<name>-<hash>" in the --out
// folder (the current one by default), so that it can be replayed and become a
// regression case of the corpus.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"

extern "C" void __sanitizer_set_death_callback(void (*)()) __attribute__((weak));

namespace fuzz {
namespace {

const Target* g_target = nullptr;

// The input being run and where it would be kept: plain buffers, so that a
// signal handler can write them.
std::string g_current;
char g_keep_path[4096] = {};
unsigned g_watchdog_s = 30;

std::uint64_t Hash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

void SetKeepPath(const std::string& folder) {
  std::snprintf(g_keep_path, sizeof g_keep_path, "%s/crash-%s-%016llx", folder.c_str(), g_target->name,
                static_cast<unsigned long long>(Hash(g_current)));
}

// Async-signal-safe: only open, write and close.
void KeepInput() {
  if (g_keep_path[0] == 0) return;
  const int fd = ::open(g_keep_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < g_current.size()) {
    const ssize_t n = ::write(fd, g_current.data() + done, g_current.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const char head[] = "input kept as ";
  [[maybe_unused]] ssize_t r = ::write(2, head, sizeof head - 1);
  r = ::write(2, g_keep_path, std::strlen(g_keep_path));
  r = ::write(2, "\n", 1);
}

void OnSignal(int sig) {
  if (sig == SIGALRM) {
    const char text[] = "input runs longer than the watchdog allows\n";
    [[maybe_unused]] ssize_t r = ::write(2, text, sizeof text - 1);
  }
  KeepInput();
  ::signal(sig, SIG_DFL);
  ::raise(sig == SIGALRM ? SIGABRT : sig);
}

// A signal that already has a handler (the address sanitizer's, for a bad
// access) keeps it: that handler reports the stack and then calls the death
// callback, which keeps the input. Ours only where nothing else would.
void InstallHandlers() {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
      ::signal(sig, OnSignal);
  }
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(KeepInput);
}

int RunOne(std::string_view input) {
  g_current.assign(input);
  if (g_keep_path[0] != 0) SetKeepPath(std::filesystem::path(g_keep_path).parent_path().string());
  ::alarm(g_watchdog_s);
  const int status = g_target->run(g_current);
  ::alarm(0);
  return status;
}

std::vector<std::filesystem::path> FilesOf(const std::vector<std::string>& args) {
  std::vector<std::filesystem::path> files;
  for (const std::string& a : args) {
    std::error_code ec;
    if (std::filesystem::is_directory(a, ec)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.emplace_back(a);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// ---- Replay -------------------------------------------------------------------------

int Replay(const std::vector<std::string>& args) {
  int wrong = 0;
  const auto files = FilesOf(args);
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    if (name == "README.md") continue;
    std::printf("%s: %s", g_target->name, name.c_str());
    std::fflush(stdout);  // a crash still names its file
    const int status = RunOne(ReadFile(path.string()));
    const bool good = name.rfind("good-", 0) == 0, bad = name.rfind("bad-", 0) == 0;
    const bool as_named = good ? status == 0 : bad ? status != 0 : true;
    std::printf(" status %d%s%s\n", status, status != 0 ? ", refused: " : "", status != 0 ? g_target->refused_note : "");
    if (!as_named) std::printf("%s: %s is not %s as its name says\n", g_target->name, name.c_str(),
                               good ? "accepted" : "refused");
    if (!as_named) ++wrong;
  }
  std::printf("%s: %zu files replayed, %d not as named\n", g_target->name, files.size(), wrong);
  return wrong == 0 ? 0 : 1;
}

// ---- Mutation -----------------------------------------------------------------------

class Mutator {
 public:
  Mutator(std::uint64_t seed, const char* separators) : rng_(seed), separators_(separators) {}

  std::string Mutate(const std::string& base, const std::vector<std::string>& pool) {
    std::string s = base;
    const int rounds = 1 + static_cast<int>(Below(4));
    for (int i = 0; i < rounds; ++i) Once(s, pool);
    if (s.size() > kMaxSize) s.resize(kMaxSize);
    return s;
  }

  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

 private:
  static constexpr std::size_t kMaxSize = 1 << 20;

  char InterestingByte() {
    static constexpr char kBytes[] = {'\0', '\n', '\r', '\t', ',', '"', ' ', '-', '+', '.', '0', '9', 'e',
                                      'x',  'F',  '=',  '[',  ']', ';', '\\'};
    switch (Below(4)) {
      case 0: return kBytes[Below(sizeof kBytes)];
      case 1: return static_cast<char>(0x80 | Below(0x80));  // CP932 lead and half-width bytes
      default: return static_cast<char>(Below(256));
    }
  }

  std::string Token() {
    static const char* const kTokens[] = {
        "",      "0",          "-1",         "2147483647", "2147483648", "-2147483649", "4294967296",
        "65535", "65536",      "1e308",      "-1e308",     "1e-320",     "nan",         "inf",
        "0x",    "0xFFFFFFFF", "FFFFFFFFFF", "\"",         "\"\"",       "\"a,b\"",     " ",
        "999",   "248",        "COM0",       "COM256",     "COM1248",    "99999999999999999999",
        "\x81",  "\x95\x5C"};
    std::string t = kTokens[Below(sizeof kTokens / sizeof *kTokens)];
    if (Below(8) == 0) t = std::string(1 + Below(4000), static_cast<char>('0' + Below(10)));
    return t;
  }

  // Line starts of s.
  static std::vector<std::size_t> Lines(const std::string& s) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i] == '\n' && i + 1 < s.size()) starts.push_back(i + 1);
    return starts;
  }
  static std::string LineAt(const std::string& s, std::size_t start) {
    const std::size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }
  std::string RandomLine(const std::string& s) {
    const auto starts = Lines(s);
    return LineAt(s, starts[Below(starts.size())]);
  }
  // A random field [begin, end) of s between separators or line ends.
  bool Field(const std::string& s, std::size_t& begin, std::size_t& end) {
    if (s.empty()) return false;
    const std::string stops = std::string(separators_) + "\r\n";
    const std::size_t at = Below(s.size());
    begin = at;
    while (begin > 0 && stops.find(s[begin - 1]) == std::string::npos) --begin;
    end = at;
    while (end < s.size() && stops.find(s[end]) == std::string::npos) ++end;
    return true;
  }

  void Once(std::string& s, const std::vector<std::string>& pool) {
    const std::string& other = pool.empty() ? s : pool[Below(pool.size())];
    switch (Below(12)) {
      case 0:  // bit flip
        if (!s.empty()) s[Below(s.size())] ^= static_cast<char>(1 << Below(8));
        break;
      case 1:  // byte set
        if (!s.empty()) s[Below(s.size())] = InterestingByte();
        break;
      case 2: {  // insert bytes
        std::string bytes;
        for (std::size_t n = 1 + Below(8); n > 0; --n) bytes += InterestingByte();
        s.insert(Below(s.size() + 1), bytes);
        break;
      }
      case 3: {  // cut a range
        if (s.empty()) break;
        const std::size_t at = Below(s.size());
        s.erase(at, 1 + Below(std::min<std::size_t>(s.size() - at, 64)));
        break;
      }
      case 4:  // truncate
        s.resize(Below(s.size() + 1));
        break;
      case 5: {  // duplicate a range
        if (s.empty()) break;
        const std::size_t at = Below(s.size());
        const std::string part = s.substr(at, 1 + Below(64));
        s.insert(Below(s.size() + 1), part);
        break;
      }
      case 6: {  // a line from another input, in place of one or inserted
        const auto starts = Lines(s);
        const std::size_t start = starts[Below(starts.size())];
        const std::string line = RandomLine(other);
        if (Below(2) == 0) s.replace(start, LineAt(s, start).size(), line);
        else s.insert(start, line);
        break;
      }
      case 7: {  // a line dropped or repeated
        const auto starts = Lines(s);
        const std::size_t start = starts[Below(starts.size())];
        const std::string line = LineAt(s, start);
        if (Below(2) == 0) s.erase(start, line.size());
        else s.insert(start, line);
        break;
      }
      case 8: {  // two lines swapped
        const auto starts = Lines(s);
        if (starts.size() < 2) break;
        std::size_t a = starts[Below(starts.size())], b = starts[Below(starts.size())];
        if (a == b) break;
        if (a > b) std::swap(a, b);
        const std::string la = LineAt(s, a), lb = LineAt(s, b);
        s.replace(b, lb.size(), la);
        s.replace(a, la.size(), lb);
        break;
      }
      case 9: {  // a field from another input
        std::size_t b = 0, e = 0, ob = 0, oe = 0;
        if (!Field(s, b, e) || !Field(other, ob, oe)) break;
        s.replace(b, e - b, other.substr(ob, oe - ob));
        break;
      }
      case 10: {  // a field replaced by a token the readers must weigh
        std::size_t b = 0, e = 0;
        if (Field(s, b, e)) s.replace(b, e - b, Token());
        else s = Token();
        break;
      }
      case 11: {  // crossover
        const std::size_t cut = Below(s.size() + 1), ocut = Below(other.size() + 1);
        s = s.substr(0, cut) + other.substr(ocut);
        break;
      }
    }
  }

  std::mt19937_64 rng_;
  const char* separators_;
};

double NowSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

int Fuzz(double seconds, long long runs, std::uint64_t seed, const std::string& out,
         const std::vector<std::string>& corpus) {
  std::vector<std::string> pool;
  if (g_target->seeds) pool = g_target->seeds();
  for (const auto& path : FilesOf(corpus))
    if (path.filename() != "README.md") pool.push_back(ReadFile(path.string()));
  if (pool.empty()) pool.push_back("");
  const std::size_t seeded = pool.size();
  std::filesystem::create_directories(out);
  std::snprintf(g_keep_path, sizeof g_keep_path, "%s/x", std::filesystem::absolute(out).string().c_str());

  // The seeds themselves first: each must pass the checks.
  long long done = 0, accepted = 0;
  for (const std::string& s : std::vector<std::string>(pool)) {
    if (RunOne(s) == 0) ++accepted;
    ++done;
  }

  Mutator mutator(seed, g_target->separators);
  const double start = NowSeconds();
  while ((seconds <= 0 || NowSeconds() - start < seconds) && (runs <= 0 || done < runs)) {
    const std::string& base = pool[mutator.Below(pool.size())];
    std::string input = mutator.Mutate(base, pool);
    const int status = RunOne(input);
    ++done;
    if (status == 0) {
      ++accepted;
      // Accepted mutants reach further into the reader: keep some to mutate.
      if (pool.size() < seeded + 256) pool.push_back(std::move(input));
      else if (mutator.Below(8) == 0) pool[seeded + mutator.Below(256)] = std::move(input);
    }
  }
  std::printf("%s: %lld inputs ran clean in %.0f s (%lld accepted, seed %llu)\n", g_target->name, done,
              NowSeconds() - start, accepted, static_cast<unsigned long long>(seed));
  return 0;
}

int WriteSeeds(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const auto seeds = g_target->seeds ? g_target->seeds() : std::vector<std::string>{};
  for (std::size_t i = 0; i < seeds.size(); ++i)
    WriteFile(folder + "/seed-" + std::to_string(i + 1), seeds[i]);
  std::printf("%s: %zu seeds written to %s\n", g_target->name, seeds.size(), folder.c_str());
  return 0;
}

void RemoveWorkFolder() {
  std::error_code ec;
  std::filesystem::remove_all(WorkFolder(), ec);
}

}  // namespace

Registration::Registration(const Target& target) {
  static Target kept;
  kept = target;
  g_target = &kept;
}

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s: check failed at %s:%d: %s\n", g_target ? g_target->name : "?", file, line, what.c_str());
  if (g_keep_path[0] == 0) {
    // A replay: the input is the file being replayed.
    ::signal(SIGABRT, SIG_DFL);
  }
  std::fflush(stderr);
  std::abort();
}

const std::string& WorkFolder() {
  // Never destroyed: the exit handler that removes the folder runs after
  // static objects are gone.
  static const std::string& folder = *new std::string([] {
    // In memory where the machine has a memory file system: the readers'
    // saves are atomic and sync every file, and a disk's sync would set the
    // pace of every input.
    std::error_code ec;
    const std::filesystem::path shm("/dev/shm");
    const bool memory = std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory(shm, ec) &&
                        ::access(shm.c_str(), W_OK | X_OK) == 0;
    std::string tmpl = ((memory ? shm : std::filesystem::temp_directory_path()) / "v9fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    std::atexit(RemoveWorkFolder);
    return tmpl;
  }());
  return folder;
}

std::string WorkPath(std::string_view name) { return WorkFolder() + "/" + std::string(name); }

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace fuzz

int main(int argc, char** argv) {
  using namespace fuzz;
  if (!g_target || !g_target->run) {
    std::fprintf(stderr, "no fuzz target in this program\n");
    return 2;
  }
  bool fuzzing = false;
  double seconds = 0;
  long long runs = 0;
  std::uint64_t seed = static_cast<std::uint64_t>(::time(nullptr));
  std::string out = ".", seeds_to;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--fuzz") fuzzing = true;
    else if (a == "--seconds") seconds = std::atof(value().c_str());
    else if (a == "--runs") runs = std::atoll(value().c_str());
    else if (a == "--seed") seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--out") out = value();
    else if (a == "--watchdog") g_watchdog_s = static_cast<unsigned>(std::atoi(value().c_str()));
    else if (a == "--write-seeds") seeds_to = value();
    else if (a == "--help" || a == "-h") {
      std::printf(
          "usage: %s [FILE|FOLDER]...   replay (\"good-\" files accepted, \"bad-\" files refused)\n"
          "       %s --fuzz [--seconds S] [--runs N] [--seed N] [--out DIR] [--watchdog S] [FOLDER]...\n"
          "       %s --write-seeds DIR\n",
          argv[0], argv[0], argv[0]);
      return 0;
    } else args.push_back(a);
  }
  InstallHandlers();
  if (g_target->init) g_target->init();
  if (!seeds_to.empty()) return WriteSeeds(seeds_to);
  if (fuzzing) {
    if (seconds <= 0 && runs <= 0) seconds = 30;
    return Fuzz(seconds, runs, seed, out, args);
  }
  if (args.empty()) {
    std::fprintf(stderr, "nothing to replay (see --help)\n");
    return 2;
  }
  return Replay(args);
}
