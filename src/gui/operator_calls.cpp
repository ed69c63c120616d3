/*
 * Turns run events into calls to an operator who is looking elsewhere. OperatorCalls::runEvent
 * picks the message for the event, asks the desktop whether the program is active, and if not
 * raises the window's alert and sends a notification. The alerting_ flag ties that call to its
 * end: the application's focus signal leads to windowActivated, which withdraws the alert once.
 * QtDesktop does the Qt side, with one tray icon and one timer made at the first notification and
 * used again for later ones.
 */
#include "gui/operator_calls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/journal.h"
#include "format/language_texts.h"

namespace vamo {

QtDesktop::QtDesktop(QObject* parent) : QObject(parent) {}

QtDesktop::~QtDesktop() = default;

bool QtDesktop::programActive() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive &&
         QApplication::activeWindow() != nullptr;
}

void QtDesktop::alert(QWidget* window) {
  // A duration of 0 sets no time limit, so the alert stands until an activation ends it.
  QApplication::alert(window, 0);
}

void QtDesktop::endAlert(QWidget* window) {
  // Qt ends a window's attention when that window is activated; for another window of the
  // program it is ended here, through the window's own clearing of the alert.
  if (QWindow* handle = window->windowHandle()) {
    // The slot is not part of QWindow's public interface, so it is called by its name. A window
    // without a native handle has nothing to clear.
    QMetaObject::invokeMethod(handle, "_q_clearAlert");
  }
}

void QtDesktop::notify(const QString& title, const QString& text) {
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
    return;  // the task bar entry alone calls
  }
  if (icon_ == nullptr) {
    QIcon picture = QApplication::windowIcon();
    if (picture.isNull()) {
      picture = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    // Icon and timer are children of this object and are made together, so the connections below
    // are made once.
    icon_ = new QSystemTrayIcon(picture, this);
    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, [this] { hideIcon(); });
    connect(icon_, &QSystemTrayIcon::messageClicked, this, [this] { hideIcon(); });
    connect(icon_, &QSystemTrayIcon::activated, this, [this] { hideIcon(); });
  }
  icon_->setToolTip(title);
  icon_->show();
  icon_->showMessage(title, text, QSystemTrayIcon::Information, kNotificationMs);
  // Starting a running timer begins its time again: a second notification after 10 s keeps the
  // icon until 25 s, not 15.
  hideTimer_->start(kNotificationMs);
}

void QtDesktop::hideIcon() {
  if (hideTimer_ != nullptr) {
    hideTimer_->stop();
  }
  if (icon_ != nullptr) {
    icon_->hide();
  }
}

OperatorCalls::OperatorCalls(const LanguageTexts& texts, QWidget& window, Desktop& desktop)
    : texts_(texts), window_(window), desktop_(&desktop), watch_(std::make_unique<QObject>()) {
  if (qGuiApp != nullptr) {
    // The connection's context is watch_, so it ends when this object is destroyed and the lambda
    // can't run on a dead one.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, watch_.get(),
                     [this](QWindow* focused) {
                       // Null means that the focus left the program, which must not end a call.
                       if (focused != nullptr) {
                         windowActivated();
                       }
                     });
  }
}

OperatorCalls::~OperatorCalls() = default;

void OperatorCalls::windowActivated() {
  if (alerting_) {
    alerting_ = false;
    desktop_->endAlert(&window_);
  }
}

bool OperatorCalls::runEvent(const RunEvent& event) {
  const std::optional<int> message = callMessageFor(event.kind);
  // An event kind without a message, or an active program, leaves the desktop and alerting_
  // untouched.
  if (!message || desktop_->programActive()) {
    return false;
  }
  const std::u16string text = messageLine(texts_, *message);
  desktop_->alert(&window_);
  alerting_ = true;
  QString title = window_.windowTitle();
  if (title.isEmpty()) {
    title = QApplication::applicationName();
  }
  desktop_->notify(title, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

}  // namespace vamo
