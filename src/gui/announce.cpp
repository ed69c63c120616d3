#include "gui/announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPalette>
#include <QTimer>

namespace vamo {

Announcer::Announcer(QWidget& window) : label_(new QLabel(&window)) {
  label_->setObjectName(QStringLiteral("Announcements"));
  // One transparent pixel without text: nothing to see, but a control the tree holds.
  label_->setGeometry(0, 0, 1, 1);
  label_->setFocusPolicy(Qt::NoFocus);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette clear = label_->palette();
  clear.setColor(QPalette::WindowText, Qt::transparent);
  label_->setPalette(clear);
}

void Announcer::say(const QString& text, bool notice) {
  const QString said = text.trimmed();
  if (said.isEmpty()) {
    return;
  }
  // What is said in one turn of the event loop (two lines of one step) is said as one: a reader
  // asks for the name when it hears of the change, and would find only the last of them.
  pending_.append(said);
  notice_ = notice_ || notice;
  if (pending_.size() == 1) {
    QTimer::singleShot(0, label_, [this] { flush(); });
  }
}

void Announcer::flush() {
  const QString said = pending_.join(QLatin1Char(' '));
  const bool notice = notice_;
  pending_.clear();
  notice_ = false;
  if (said.isEmpty()) {
    return;
  }
  // The label tells of a new text itself; the same text once more (a new try of the device) is
  // told here, so that it is heard again.
  if (label_->text() != said) {
    label_->setText(said);
  } else {
    QAccessibleEvent named(label_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
  }
  if (notice) {
    QAccessibleEvent alert(label_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }
}

void QuietListWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (hasFocus()) {
    QListWidget::currentChanged(current, previous);
  } else {
    // What the list view adds is the focus event alone.
    QAbstractItemView::currentChanged(current, previous);
  }
}

namespace {

class AccessiblePressable : public QAccessibleWidget {
 public:
  explicit AccessiblePressable(PressableLabel* label)
      : QAccessibleWidget(label, QAccessible::Button) {}

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    // Later, from the event loop: the press may open a modal dialog, which must not run inside
    // the assistive technology's call.
    auto* label = static_cast<PressableLabel*>(widget());
    QTimer::singleShot(0, label, [label] {
      if (label->pressed) label->pressed();
    });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* pressableFactory(const QString&, QObject* object) {
  if (auto* label = qobject_cast<PressableLabel*>(object)) {
    return new AccessiblePressable(label);
  }
  return nullptr;
}

}  // namespace

void installAccessibleFactories() {
  static const bool installed = [] {
    QAccessible::installFactory(pressableFactory);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace vamo
