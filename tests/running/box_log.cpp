// Preloaded into motiq by the running-program tests (LD_PRELOAD): every
// message box the Qt presentation makes is written, before it shows, as one
// line to the file named by V9TEST_BOX_LOG:
//     <monotonic ms> TAB <caption> TAB <text>      (UTF-8, a line break as "\n")
// A box's text is drawn, not kept in any window property a test could read,
// so this is how the tests know which box came, without a hook in the program.
// It takes the place of the toolkit's message-box constructor that the
// presentation calls and hands on to the real one.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include <QByteArray>
#include <QString>

namespace {

// QMessageBox(Icon, const QString& title, const QString& text, StandardButtons, QWidget*, Qt::WindowFlags);
// the flags types are one int each, passed as one.
using BoxConstructor = void (*)(void* self, int icon, const QString& title, const QString& text, int buttons,
                                void* parent, int flags);
constexpr const char* kBoxConstructor =
    "_ZN11QMessageBoxC1ENS_4IconERK7QStringS3_6QFlagsINS_14StandardButtonEEP7QWidgetS4_IN2Qt10WindowTypeEE";

QByteArray OneLine(const QString& s) {
  QByteArray out = s.toUtf8();
  out.replace("\\", "\\\\");
  out.replace("\r", "");
  out.replace("\n", "\\n");
  out.replace("\t", " ");
  return out;
}

void Log(const QString& caption, const QString& text) {
  const char* path = ::getenv("V9TEST_BOX_LOG");
  if (!path || !*path) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  const QByteArray line = QByteArray::number(ms) + "\t" + OneLine(caption) + "\t" + OneLine(text) + "\n";
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.constData(), static_cast<std::size_t>(line.size()));
  ::close(fd);
}

}  // namespace

extern "C" void V9TestBoxConstructor(void* self, int icon, const QString& title, const QString& text, int buttons,
                                     void* parent, int flags)
    __asm__("_ZN11QMessageBoxC1ENS_4IconERK7QStringS3_6QFlagsINS_14StandardButtonEEP7QWidgetS4_IN2Qt10WindowTypeEE");

extern "C" void V9TestBoxConstructor(void* self, int icon, const QString& title, const QString& text, int buttons,
                                     void* parent, int flags) {
  // The toolkit's own, from its library: the presentation that loads it is
  // opened as a local library, out of the reach of RTLD_NEXT.
  static const auto real = [] {
    void* widgets = ::dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return reinterpret_cast<BoxConstructor>(widgets ? ::dlsym(widgets, kBoxConstructor) : nullptr);
  }();
  if (!real) ::abort();
  Log(title, text);
  real(self, icon, title, text, buttons, parent, flags);
}
