#pragma once
// What the eye sees of the keyboard: a focus mark that stands out on every face the windows
// have, and selected lines that keep their colours when their list loses the focus.
#include <QColor>
#include <QPointer>
#include <QWidget>

namespace vamo {

// The ring around the control that has the focus: two pixels of black outside one of white,
// just outside the control. Against any colour one of the two has a contrast of at least 4.5:1,
// so the mark reads on the blue, red and yellow faces and on white lists alike. It is a child of
// the window itself, so that no group box or page clips it; it follows the control when the
// control or the window is moved, resized, shown or hidden.
class FocusMark final : public QWidget {
 public:
  explicit FocusMark(QWidget* window);
  void follow(QWidget* control);
  QWidget* control() const { return control_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  QPointer<QWidget> control_;
};

// From now on the control that gains the keyboard focus, in any window of the application, gets
// the mark of its window. Idempotent.
void installFocusMarks();
// The mark of the window that widget is in; nullptr when none has been made yet.
FocusMark* focusMarkOf(const QWidget& widget);

// The contrast ratio of two colours (1 to 21) from their relative luminance (sRGB).
double contrastRatio(QColor a, QColor b);

// The list's selected line is drawn in the active selection colours also while the list or its
// window doesn't have the focus.
void keepSelectionColours(QWidget& list);

}  // namespace vamo
