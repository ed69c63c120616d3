/*
 * Shows one page at a time above a row of tabs. A page's index in pages_ is also its tab's index,
 * and the tab bar alone holds the active one: clicks and setActivePageIndex both end in its
 * currentChanged signal, which switches the pages and then tells the listener. All positions come
 * from pageRect, on resize and when a page is added.
 */
#include "gui/page_control.h"

#include <QFrame>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>

#include "app/main_layout.h"

namespace vamo {

namespace {
constexpr int kTabHeight = 24;
}

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), frame_(new QFrame(this)), tabs_(new QTabBar(this)) {
  frame_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // The pages switch first, so the listener already finds the new page visible.
    showActivePage();
    if (changed_) {
      changed_(index);
    }
  });
}

QWidget* PageControl::addPage(const QString& name, const QString& caption) {
  auto* page = new QWidget(this);
  page->setObjectName(name);
  // Pages keep the style's face colour even on a coloured form.
  page->setAutoFillBackground(true);
  page->setPalette(style()->standardPalette());
  // The page must be in the list before its tab: the first tab added becomes current at once, and
  // the signal's handler goes through pages_.
  pages_.append(page);
  tabs_->addTab(caption);
  // Placed here as well, since adding a page brings no resize event.
  const Rect r = pageRect(width(), height());
  page->setGeometry(r.x, r.y, r.width, r.height);
  showActivePage();
  return page;
}

void PageControl::setPageCaption(QWidget* page, const QString& caption) {
  const auto index = pages_.indexOf(page);
  if (index >= 0) {
    tabs_->setTabText(static_cast<int>(index), caption);
  }
}

int PageControl::activePageIndex() const {
  return tabs_->currentIndex();
}

void PageControl::setActivePageIndex(int index) {
  tabs_->setCurrentIndex(index);
}

QWidget* PageControl::page(int index) const {
  return index >= 0 && index < pages_.size() ? pages_[index] : nullptr;
}

void PageControl::showActivePage() {
  for (qsizetype i = 0; i < pages_.size(); ++i) {
    pages_[i]->setVisible(i == tabs_->currentIndex());
  }
}

void PageControl::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width();
  const int h = event->size().height();
  const Rect r = pageRect(w, h);
  frame_->setGeometry(0, 0, w, r.y + r.height + 4);
  for (QWidget* page : pages_) {
    page->setGeometry(r.x, r.y, r.width, r.height);
  }
  // The tabs start 2 pixels below the page while the frame ends 4 below it, so they overlap the
  // frame's edge by 2 and are raised above it.
  tabs_->setGeometry(2, r.y + r.height + 2, w - 4, kTabHeight);
  tabs_->raise();
}

}  // namespace vamo
