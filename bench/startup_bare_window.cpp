// The yardstick of the start-up benchmark: a bare Qt Widgets window of the main window's size,
// closed as soon as it has been painted.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class CloseWhenPainted : public QObject {
 public:
  explicit CloseWhenPainted(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) {
      window_->removeEventFilter(this);
      QTimer::singleShot(0, window_, &QWidget::close);
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(791, 552);
  new CloseWhenPainted(&window);
  window.show();
  return QApplication::exec();
}
