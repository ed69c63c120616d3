#pragma once
// The window that calls the operator: when a watched run ends, starts waiting for the operator
// or loses contact while none of the program's windows is active, the task bar entry asks for
// attention and, where the desktop shows notifications, one says what happened in the current
// language. While a window of the program is active nothing calls: the operator is there, and
// the sounds stay as they are in either case.
#include <QObject>
#include <QString>
#include <memory>

#include "conversations/run_events.h"

class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace vamo {

struct LanguageTexts;

// What the desktop does for a call; tests put a recorder in its place.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // True while one of the program's windows (the main window or a dialog above it) is active.
  virtual bool programActive() const = 0;
  // The task bar entry of this window asks for attention until the window is activated.
  virtual void alert(QWidget* window) = 0;
  // It stops asking: another window of the program has become active.
  virtual void endAlert(QWidget* /*window*/) {}
  // A notification, where the desktop shows them.
  virtual void notify(const QString& title, const QString& text) = 0;
};

// The desktop of QApplication: QApplication::alert, and a tray icon that stands only while its
// notification does.
class QtDesktop final : public QObject, public Desktop {
  Q_OBJECT
 public:
  static constexpr int kNotificationMs = 15000;
  explicit QtDesktop(QObject* parent = nullptr);
  ~QtDesktop() override;

  bool programActive() const override;
  void alert(QWidget* window) override;
  void endAlert(QWidget* window) override;
  void notify(const QString& title, const QString& text) override;

 private:
  void hideIcon();
  QSystemTrayIcon* icon_ = nullptr;
  QTimer* hideTimer_ = nullptr;
};

class OperatorCalls {
 public:
  // The call's attention ends as soon as any window of the program becomes active (the status
  // dialog too), not only when the called window does.
  OperatorCalls(const LanguageTexts& texts, QWidget& window, Desktop& desktop);
  ~OperatorCalls();
  OperatorCalls(const OperatorCalls&) = delete;
  OperatorCalls& operator=(const OperatorCalls&) = delete;
  // Calls for the events that do, when the program is not active. True when it called.
  bool runEvent(const RunEvent& event);
  // Another desktop from now on (a test's recorder).
  void useDesktop(Desktop& desktop) { desktop_ = &desktop; }

 private:
  // A window of the program became active: the call's attention, if it stands, ends.
  void windowActivated();

  const LanguageTexts& texts_;
  QWidget& window_;
  Desktop* desktop_;
  bool alerting_ = false;
  std::unique_ptr<QObject> watch_;  // holds the connection to the application's focus changes
};

}  // namespace vamo
