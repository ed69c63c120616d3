#pragma once
// Where the run events of the device dialogs arrive in the windows: they are told on the device
// thread and taken here, on the window thread, in order: each is written to the journal, calls
// the operator when it is one that does, and shows in the journal window when that is open.
// Nothing on the device thread waits for any of it.
#include <QObject>
#include <QPointer>
#include <memory>

#include "conversations/run_events.h"
#include "gui/journal_window.h"
#include "gui/operator_calls.h"

class QWidget;

namespace vamo {

struct World;

class JournalDesk final : public QObject, public RunObserver {
  Q_OBJECT
 public:
  // desktop: nullptr for the application's own (QApplication::alert and the tray).
  JournalDesk(World& world, QWidget& window, Desktop* desktop = nullptr);
  ~JournalDesk() override;

  // RunObserver, from any thread: a copy is posted to the window thread.
  void runEvent(const RunEvent& event) override;

  // "Journal…": the journal window, shown and brought up; it reads what it lacks off this
  // thread.
  JournalWindow* showJournal();
  JournalWindow* journalWindow() const { return window_; }
  // The calls go to this desktop from now on (a test's recorder).
  void useDesktop(Desktop& desktop) { calls_.useDesktop(desktop); }
  // The current language's texts on the journal window, if there is one.
  void applyTexts();

 private:
  void take(const RunEvent& event);

  World& world_;
  QWidget& mainWindow_;
  std::unique_ptr<QtDesktop> ownDesktop_;
  OperatorCalls calls_;
  QPointer<JournalWindow> window_;
};

}  // namespace vamo
