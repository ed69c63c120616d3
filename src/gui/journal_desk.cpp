#include "gui/journal_desk.h"

#include <QWidget>

#include "app/world.h"
#include "gui/journal_window.h"

namespace vamo {

namespace {

Desktop& desktopOf(Desktop* given, std::unique_ptr<QtDesktop>& own) {
  if (given != nullptr) {
    return *given;
  }
  own = std::make_unique<QtDesktop>();
  return *own;
}

}  // namespace

// ownDesktop_ must stay declared before calls_, because desktopOf fills it while calls_ is being
// built.
JournalDesk::JournalDesk(World& world, QWidget& window, Desktop* desktop)
    : world_(world),
      mainWindow_(window),
      calls_(world.texts, window, desktopOf(desktop, ownDesktop_)) {}

JournalDesk::~JournalDesk() = default;

void JournalDesk::runEvent(const RunEvent& event) {
  QMetaObject::invokeMethod(
      this, [this, event] { take(event); }, Qt::QueuedConnection);
}

void JournalDesk::take(const RunEvent& event) {
  world_.journal.runEvent(event);
  calls_.runEvent(event);
  if (window_ != nullptr && window_->isVisible()) {
    window_->readAppended();  // on the window's reader thread: nothing here waits for it
  }
}

JournalWindow* JournalDesk::showJournal() {
  if (window_ == nullptr) {
    // A window of its own beside the main window, which it does not block.
    window_ = new JournalWindow(world_.texts, &mainWindow_);
    window_->setWindowModality(Qt::NonModal);
  }
  window_->follow(world_.journal.file());
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_;
}

void JournalDesk::applyTexts() {
  if (window_ != nullptr) {
    window_->applyTexts();  // the rows read in the new language too
  }
}

}  // namespace vamo
