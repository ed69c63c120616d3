/*
 * Carries SIGTERM and SIGHUP into the Qt event loop. The handler only writes a byte to a pipe, and
 * a QSocketNotifier on its read end runs quit_ outside signal context. On Windows no handler is
 * installed.
 */
#include "gui/quit_signals.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace vamo {

namespace {

#ifndef _WIN32
int gPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int) {
  // write() may change errno under the interrupted code.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);  // full pipe: one is there
  errno = saved;
}
#endif

}  // namespace

void QuitSignals::install() {
#ifndef _WIN32
  // A repeated call keeps the existing pipe.
  if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
#endif
}

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
#ifndef _WIN32
  install();
  if (gPipe[0] < 0) {
    return;
  }
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char sink[64];
    // Empties the pipe, or the notifier would fire again.
    while (::read(gPipe[0], sink, sizeof sink) > 0) {
    }
    // Further signals must not run quit_ twice.
    if (!quitting_) {
      quitting_ = true;
      quit_();
    }
  });
#endif
}

}  // namespace vamo
