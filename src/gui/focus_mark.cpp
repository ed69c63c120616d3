/*
 * Draws a ring around the control that has the keyboard focus, using one ring widget per window.
 * Once installed, the application's focusChanged signal leads to the mark of the control's window,
 * made on first need, which is told to follow that control. The mark watches the control and the
 * window through event filters and moves or hides itself on their events. The free functions at
 * the end compute contrast and fix a list's selection colours.
 */
#include "gui/focus_mark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <utility>

namespace vamo {

namespace {

constexpr int kOuterRing = 2;  // black
constexpr int kInnerRing = 1;  // white, next to the control
constexpr int kMargin = kOuterRing + kInnerRing;

constexpr const char* kMarkName = "FocusMark";

// When a side of r is at most twice width, nothing is left to cut out and all of r is returned.
QRegion ringOf(const QRect& r, int width) {
  return QRegion(r).subtracted(QRegion(r.adjusted(width, width, -width, -width)));
}

void markFocus(QWidget* now) {
  if (now == nullptr || now->isWindow() || now->window()->windowType() == Qt::Popup) {
    return;
  }
  QWidget* window = now->window();
  FocusMark* mark = focusMarkOf(*now);
  if (mark == nullptr) {
    mark = new FocusMark(window);
  }
  mark->follow(now);
}

double channel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QColor c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

FocusMark::FocusMark(QWidget* window) : QWidget(window) {
  // focusMarkOf finds the mark by this name; the class has no Q_OBJECT, so the type alone would
  // match other widgets.
  setObjectName(QString::fromLatin1(kMarkName));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  window->installEventFilter(this);  // a resize lays the window out anew
  hide();
}

void FocusMark::follow(QWidget* control) {
  if (control_ == control) {
    place();
    return;
  }
  if (control_) {
    control_->removeEventFilter(this);
  }
  control_ = control;
  if (control_) {
    control_->installEventFilter(this);
  }
  place();
}

void FocusMark::place() {
  QWidget* window = parentWidget();
  // FocusOut arrives after Qt has moved the focus, so hasFocus() is already false and the mark
  // hides.
  if (!control_ || window == nullptr || !control_->isVisibleTo(window) || !control_->hasFocus()) {
    hide();
    return;
  }
  const QRect area(control_->mapTo(window, QPoint(0, 0)), control_->size());
  // A 100x20 control at (10,10) gets a 106x26 mark at (7,7).
  setGeometry(area.adjusted(-kMargin, -kMargin, kMargin, kMargin));
  raise();
  show();
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FocusOut:
    case QEvent::LayoutRequest:
      if (watched == control_ || watched == parentWidget()) {
        place();
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void FocusMark::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  setMask(ringOf(rect(), kMargin));  // the control itself stays as it draws itself
}

void FocusMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setClipRegion(ringOf(rect(), kOuterRing));
  p.fillRect(rect(), Qt::black);
  const QRect inner = rect().adjusted(kOuterRing, kOuterRing, -kOuterRing, -kOuterRing);
  p.setClipRegion(ringOf(inner, kInnerRing));
  p.fillRect(inner, Qt::white);
}

void installFocusMarks() {
  static bool installed = false;
  // Without an application the flag stays unset, so a later call can still install.
  if (installed || qApp == nullptr) {
    return;
  }
  installed = true;
  // Only the widget that gains the focus is touched: the one that loses it may be on its way
  // out with its window; its mark hides itself when its control loses the focus.
  QObject::connect(qApp, &QApplication::focusChanged, qApp,
                   [](QWidget*, QWidget* now) { markFocus(now); });
  // A control focused before the connection sends no signal, so it is marked here.
  markFocus(QApplication::focusWidget());
}

FocusMark* focusMarkOf(const QWidget& widget) {
  return widget.window()->findChild<FocusMark*>(QString::fromLatin1(kMarkName),
                                                Qt::FindDirectChildrenOnly);
}

double contrastRatio(QColor a, QColor b) {
  double la = luminance(a);
  double lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  // White on black gives 1.05 / 0.05 = 21, equal colours give 1; the swap makes the argument order
  // irrelevant.
  return (la + 0.05) / (lb + 0.05);
}

// Copies the active colours as they are at the call; the disabled group is left alone.
void keepSelectionColours(QWidget& list) {
  QPalette palette = list.palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  list.setPalette(palette);
}

}  // namespace vamo
