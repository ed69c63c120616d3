#pragma once
// SIGTERM and SIGHUP (a desktop logout, a closed terminal) close the program as Exit does. The
// handler only writes a byte into a pipe; the window thread reads it and closes in its own
// time (the self-pipe pattern), so nothing runs inside the signal handler.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vamo {

class QuitSignals : public QObject {
 public:
  // Installs the handlers, so that a signal that comes before the windows exist is kept for
  // them; call it first thing in the program.
  static void install();
  // From now on each of those signals calls quit once, on this object's thread.
  explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);

 private:
  std::function<void()> quit_;
  QSocketNotifier* notifier_ = nullptr;
  bool quitting_ = false;
};

}  // namespace vamo
