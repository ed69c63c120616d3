// The start-up benchmark's yardstick: a Qt Widgets window of the main window's size with one
// label, so that it builds the fonts as every window with text does. It stays until ended.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("vamo"));
  window.resize(791, 552);
  window.show();
  return QApplication::exec();
}
