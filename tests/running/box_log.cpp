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
// the flags types are one int each, passed as one. The complete object's
// constructor (a box made as it is) and the base object's (a box of a class
// derived from it) are two symbols of the library.
using BoxConstructor = void (*)(void* self, int icon, const QString& title, const QString& text, int buttons,
                                void* parent, int flags);
#define V9TEST_BOX_C1 \
  "_ZN11QMessageBoxC1ENS_4IconERK7QStringS3_6QFlagsINS_14StandardButtonEEP7QWidgetS4_IN2Qt10WindowTypeEE"
#define V9TEST_BOX_C2 \
  "_ZN11QMessageBoxC2ENS_4IconERK7QStringS3_6QFlagsINS_14StandardButtonEEP7QWidgetS4_IN2Qt10WindowTypeEE"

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

// The toolkit's own, from its library: the presentation that loads it is
// opened as a local library, out of the reach of RTLD_NEXT.
BoxConstructor Real(const char* symbol) {
  void* widgets = ::dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
  const auto real = reinterpret_cast<BoxConstructor>(widgets ? ::dlsym(widgets, symbol) : nullptr);
  if (!real) ::abort();
  return real;
}

}  // namespace

extern "C" void V9TestBoxComplete(void* self, int icon, const QString& title, const QString& text, int buttons,
                                  void* parent, int flags) __asm__(V9TEST_BOX_C1);
extern "C" void V9TestBoxBase(void* self, int icon, const QString& title, const QString& text, int buttons,
                              void* parent, int flags) __asm__(V9TEST_BOX_C2);

extern "C" void V9TestBoxComplete(void* self, int icon, const QString& title, const QString& text, int buttons,
                                  void* parent, int flags) {
  static const BoxConstructor real = Real(V9TEST_BOX_C1);
  Log(title, text);
  real(self, icon, title, text, buttons, parent, flags);
}

extern "C" void V9TestBoxBase(void* self, int icon, const QString& title, const QString& text, int buttons,
                              void* parent, int flags) {
  static const BoxConstructor real = Real(V9TEST_BOX_C2);
  Log(title, text);
  real(self, icon, title, text, buttons, parent, flags);
}
