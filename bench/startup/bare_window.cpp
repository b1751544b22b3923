// The reference of the start-up benchmark: a bare Qt main window of the
// shell's size and nothing else, shown as soon as the application exists.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("bare");
  window.resize(792, 572);
  window.show();
  return app.exec();
}
