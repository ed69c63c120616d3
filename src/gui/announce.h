#pragma once
// What assistive technology hears of what changes while the focus stays where it is: a live
// label on each window whose name is the last thing said (a name change that a screen reader
// reads), with an alert for notices; list boxes whose current line moves without a focus event
// while another control has the focus; and a picture that reads as a button and can be pressed.
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

namespace vamo {

// The live label of a window: it shows nothing and takes no focus.
class Announcer {
 public:
  explicit Announcer(QWidget& window);
  // Says text, also when it is the text said last; notice adds an alert. What is said in one
  // turn of the event loop is said at its end, as one text.
  void say(const QString& text, bool notice = false);
  QLabel* label() const { return label_; }

 private:
  void flush();

  QLabel* label_;
  QStringList pending_;
  bool notice_ = false;
};

// Qt's list view tells assistive technology that the focus moved to a list's new current line
// even when the list doesn't have the focus; this one says so only when it has.
class QuietListWidget : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

// A picture the operator clicks: read as a button with a press action that runs `pressed`.
class PressableLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  std::function<void()> pressed;
};

// The accessible interface of PressableLabel; installed once, before the first one is made.
void installAccessibleFactories();

}  // namespace vamo
