// A yardstick of the start-up benchmark: a bare Qt Widgets window of the main window's size,
// with no text (so it never builds the font database). It stays until ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(791, 552);
  window.show();
  return QApplication::exec();
}
