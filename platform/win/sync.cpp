#include "platform/win/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/win/detail/internal.h"
#include "platform/win/paths.h"

namespace win {

std::string internal::ObjectFileName(std::string_view prefix, std::string_view name, std::size_t max_size) {
  std::string out(prefix);
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (out.size() > max_size) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a of the whole name
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char buf[20];
    std::snprintf(buf, sizeof buf, "#%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, max_size - 20) + buf;
  }
  return out;
}

namespace {

using Clock = std::chrono::steady_clock;

// "Global\" and "Local\" name one object here: one user's session.
std::string_view StripNamespace(std::string_view name) {
  for (std::string_view prefix : {"Global\\", "Local\\"}) {
    if (name.size() >= prefix.size()) {
      bool same = true;
      for (std::size_t i = 0; i < prefix.size() && same; ++i)
        same = internal::AsciiLower(name[i]) == internal::AsciiLower(prefix[i]);
      if (same) return name.substr(prefix.size());
    }
  }
  return name;
}

std::string FileNameFor(std::string_view name) { return internal::ObjectFileName("mutex-", name, 180); }

bool OfdLock(int fd, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// One per name and process, shared by every handle of that name, as the kernel
// object is shared by its handles.
struct Object {
  std::string name;
  int lock_fd = -1;      // flock held while a thread of this process owns the mutex
  int presence_fd = -1;  // read lock held while this process has the mutex open
  int handles = 0;
  bool already_existed = false;

  std::mutex m;
  std::condition_variable cv;
  bool claimed = false;  // a thread owns it, or is taking the file lock
  std::thread::id owner;
  int count = 0;
  std::deque<std::thread::id> waiters;  // the threads waiting for the claim, longest first
};

std::mutex g_objects_mutex;
std::map<std::string, Object*> g_objects;

bool OpenFiles(Object& o) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return false;
  std::string base = PathJoin(folder, FileNameFor(o.name));
  const std::optional<std::filesystem::path> lock_path = TryToFsPath(base);
  const std::optional<std::filesystem::path> presence_path = TryToFsPath(base + ".open");
  if (!lock_path || !presence_path) return false;
  o.lock_fd = ::open(lock_path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  o.presence_fd = ::open(presence_path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (o.lock_fd < 0 || o.presence_fd < 0) return false;
  // Record locks, not flock, for presence: a write lock turns into a read lock
  // atomically, so two creators cannot both believe they were first.
  if (OfdLock(o.presence_fd, F_WRLCK, false)) {
    o.already_existed = false;
    return OfdLock(o.presence_fd, F_RDLCK, false);
  }
  o.already_existed = true;
  return OfdLock(o.presence_fd, F_RDLCK, true);
}

void CloseFiles(Object& o) {
  if (o.lock_fd >= 0) ::close(o.lock_fd);
  if (o.presence_fd >= 0) ::close(o.presence_fd);
  o.lock_fd = o.presence_fd = -1;
}

Object* Acquire(std::string_view name, bool& existed) {
  std::string key(StripNamespace(name));
  std::lock_guard lock(g_objects_mutex);
  auto it = g_objects.find(key);
  if (it != g_objects.end()) {
    ++it->second->handles;
    existed = true;
    return it->second;
  }
  auto* o = new Object;
  o->name = key;
  if (!OpenFiles(*o)) {
    CloseFiles(*o);
    delete o;
    return nullptr;
  }
  o->handles = 1;
  existed = o->already_existed;
  g_objects[key] = o;
  return o;
}

void Drop(Object* o) {
  std::lock_guard lock(g_objects_mutex);
  if (--o->handles > 0) return;
  g_objects.erase(o->name);
  CloseFiles(*o);  // also lets go of a file lock still held
  delete o;
}

// The owner's mark in byte 0 of the lock file: set while owned. A new owner that
// finds it set knows the last owner died holding the mutex.
bool MarkOwned(int fd) {
  char was = 0;
  if (::pread(fd, &was, 1, 0) != 1) was = 0;
  char one = 1;
  (void)!::pwrite(fd, &one, 1, 0);
  return was == 1;
}

void MarkReleased(int fd) {
  char zero = 0;
  (void)!::pwrite(fd, &zero, 1, 0);
}

// The claim passes to the thread that has waited longest, as a Windows mutex
// goes to a waiter on its release: an owner that releases and waits again at
// once queues behind the threads already waiting. Without waiters it lapses.
// Called with the object's lock held.
void PassClaim(Object& o) {
  o.count = 0;
  if (o.waiters.empty()) {
    o.claimed = false;
    o.owner = {};
    return;
  }
  o.owner = o.waiters.front();
  o.waiters.pop_front();
  o.cv.notify_all();  // the waiters share the condition: only the new owner goes on
}

}  // namespace

struct NamedMutex::Impl {
  Object* object = nullptr;
  bool existed = false;
  int held = 0;  // ownerships taken through this handle and not yet released
};

NamedMutex::NamedMutex(std::string_view name) : impl_(std::make_unique<Impl>()) {
  impl_->object = Acquire(name, impl_->existed);
}

NamedMutex::~NamedMutex() {
  if (!impl_->object) return;
  Object* o = impl_->object;
  bool mine;
  {
    std::lock_guard lock(o->m);
    mine = o->claimed && o->owner == std::this_thread::get_id();
  }
  while (mine && impl_->held > 0 && Release()) {
  }
  Drop(o);
}

bool NamedMutex::Valid() const { return impl_->object != nullptr; }
bool NamedMutex::AlreadyExisted() const { return impl_->existed; }

WaitResult NamedMutex::Wait(std::uint32_t timeout_ms) {
  Object* o = impl_->object;
  if (!o) return WaitResult::kFailed;
  const auto me = std::this_thread::get_id();
  const bool infinite = timeout_ms == kInfinite;
  const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout_ms);
  {
    std::unique_lock lock(o->m);
    if (o->claimed && o->owner == me) {
      ++o->count;
      ++impl_->held;
      return WaitResult::kSignaled;
    }
    if (o->claimed) {
      o->waiters.push_back(me);
      auto handed = [&] { return o->owner == me; };
      if (infinite) {
        o->cv.wait(lock, handed);
      } else if (!o->cv.wait_until(lock, deadline, handed)) {
        o->waiters.erase(std::find(o->waiters.begin(), o->waiters.end(), me));
        return WaitResult::kTimeout;
      }
    } else {
      o->claimed = true;
      o->owner = me;
    }
    o->count = 0;
  }
  // This thread alone takes the file lock for the process.
  bool got = false;
  if (infinite) {
    while (!(got = ::flock(o->lock_fd, LOCK_EX) == 0) && errno == EINTR) {
    }
  } else {
    // flock cannot wait with a time-out: poll, with short steps.
    auto step = std::chrono::microseconds(200);
    for (;;) {
      if (::flock(o->lock_fd, LOCK_EX | LOCK_NB) == 0) {
        got = true;
        break;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      auto now = Clock::now();
      if (now >= deadline) break;
      std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
      step = std::min(step * 2, std::chrono::microseconds(5000));
    }
  }
  std::lock_guard lock(o->m);
  if (!got) {
    PassClaim(*o);
    return WaitResult::kTimeout;
  }
  o->count = 1;
  ++impl_->held;
  return MarkOwned(o->lock_fd) ? WaitResult::kAbandoned : WaitResult::kSignaled;
}

bool NamedMutex::Release() {
  Object* o = impl_->object;
  if (!o) return false;
  std::lock_guard lock(o->m);
  if (!o->claimed || o->owner != std::this_thread::get_id() || o->count == 0) return false;
  if (impl_->held > 0) --impl_->held;
  if (--o->count > 0) return true;
  MarkReleased(o->lock_fd);
  ::flock(o->lock_fd, LOCK_UN);
  PassClaim(*o);
  return true;
}

bool NamedMutex::Exists(std::string_view name) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return false;
  const std::optional<std::filesystem::path> presence =
      TryToFsPath(PathJoin(folder, FileNameFor(StripNamespace(name)) + ".open"));
  if (!presence) return false;
  int fd = ::open(presence->c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // never created
  // Asks only; taking a lock here could make a creator believe the mutex existed.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  bool open_somewhere = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return open_somewhere;
}

// Events: one lock and one condition for all of them, so that a wait on several
// events wakes on any of them.
namespace {
std::mutex g_event_mutex;
std::condition_variable g_event_cv;
}  // namespace

struct Event::Impl {
  bool manual = false;
  bool set = false;
};

Event::Event(bool manual_reset, bool initially_set) : impl_(std::make_unique<Impl>()) {
  impl_->manual = manual_reset;
  impl_->set = initially_set;
}

Event::~Event() = default;

void Event::Set() {
  {
    std::lock_guard lock(g_event_mutex);
    impl_->set = true;
  }
  g_event_cv.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(g_event_mutex);
  impl_->set = false;
}

WaitResult Event::Wait(std::uint32_t timeout_ms) {
  return WaitForEvents({this}, false, timeout_ms) == 0 ? WaitResult::kSignaled : WaitResult::kTimeout;
}

int WaitForEvents(const std::vector<Event*>& events, bool wait_all, std::uint32_t timeout_ms) {
  if (events.empty()) return -1;
  auto ready = [&]() -> int {
    if (wait_all) {
      for (Event* e : events)
        if (!e->impl_->set) return -1;
      for (Event* e : events)
        if (!e->impl_->manual) e->impl_->set = false;
      return 0;
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i]->impl_->set) {
        if (!events[i]->impl_->manual) events[i]->impl_->set = false;
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  std::unique_lock lock(g_event_mutex);
  int index = -1;
  auto done = [&] { return (index = ready()) >= 0; };
  if (timeout_ms == kInfinite) {
    g_event_cv.wait(lock, done);
  } else {
    g_event_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), done);
  }
  return index;
}

}  // namespace win
