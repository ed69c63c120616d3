// The main window's find line: as the operator types, the program list and the protocol tree show
// only what matches. Lines are hidden, never removed, so that a line still stands for the program
// or the node it stood for, and what a double click, Enter or "<< Add to Control" takes from a
// found line is what the same line gives without a find.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

#include "gui/announce.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/qt_texts.h"

namespace vamo {

namespace {

constexpr int kFindLineMinWidth = 80;

bool isBranch(const QTreeWidgetItem* item) {
  return item != nullptr &&
         (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

std::optional<int> selectedRow(const QListWidget* list) {
  if (list->selectedItems().isEmpty()) {
    return std::nullopt;
  }
  return list->currentRow();
}

}  // namespace

void TKTForm::createFindLine() {
  // Over the right-hand part of the page tabs' row, which holds nothing but the tabs: no designed
  // control moves, and none is covered while the line is hidden.
  FindEdit = new QLineEdit(ProgPC);
  FindEdit->setObjectName(QStringLiteral("FindEdit"));
  FindEdit->setClearButtonEnabled(false);
  FindEdit->hide();
  FindEdit->installEventFilter(this);
  connect(FindEdit, &QLineEdit::textEdited, this, [this] { applyFind(); });
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this,
          [this] { openFind(); });
  applyFindTexts();
}

void TKTForm::applyFindTexts() {
  if (FindEdit == nullptr) {
    return;
  }
  FindEdit->setAccessibleName(toQString(world_.texts.dialogTexts[kFindNameText]));
  FindEdit->setPlaceholderText(toQString(world_.texts.dialogTexts[kFindPlaceholderText]));
  FindEdit->setToolTip(toQString(world_.texts.dialogTexts[kFindHintText]));
  FindEdit->setAccessibleDescription(FindEdit->toolTip());
  placeFindLine();
}

void TKTForm::placeFindLine() {
  if (FindEdit == nullptr) {
    return;
  }
  const QTabBar* tabs = ProgPC->tabBar();
  const QRect row = tabs->geometry();
  int left = row.x() + 8;
  for (int i = 0; i < tabs->count(); ++i) {
    left = std::max(left, row.x() + tabs->tabRect(i).right() + 8);
  }
  const int right = ProgPC->width() - 4;
  // Tabs that leave too little room (long captions in a narrow window) keep the line at its
  // least width at the right edge, over the row's end rather than over a tab's text.
  left = std::min(left, right - kFindLineMinWidth);
  FindEdit->setGeometry(left, row.y() + 1, right - left, std::max(row.height() - 2, 16));
  FindEdit->raise();
}

void TKTForm::openFind(const QString& typed) {
  if (!started_ || closed_) {
    return;
  }
  if (!findReturn_) {
    FindReturn back;
    back.programRow = selectedRow(ProgLB).value_or(-1);
    if (QTreeWidgetItem* item = ProtocolTW->currentItem()) {
      QTreeWidgetItem* parent = item->parent();
      const int row = ProtocolTW->indexOfTopLevelItem(parent != nullptr ? parent : item);
      if (row >= 0) {
        back.treeItem = std::make_pair(row, parent != nullptr ? parent->indexOfChild(item) : -1);
      }
    }
    back.expanded.resize(static_cast<size_t>(ProtocolTW->topLevelItemCount()));
    for (int r = 0; r < ProtocolTW->topLevelItemCount(); ++r) {
      back.expanded[static_cast<size_t>(r)] = ProtocolTW->topLevelItem(r)->isExpanded();
    }
    QWidget* focus = QApplication::focusWidget();
    back.focus = focus == ProgLB || focus == ProtocolTW ? focus : nullptr;
    findReturn_ = std::move(back);
  }
  placeFindLine();
  FindEdit->show();
  FindEdit->setFocus(Qt::ShortcutFocusReason);
  if (!typed.isEmpty()) {
    FindEdit->setText(FindEdit->text() + typed);
    applyFind();
  } else {
    FindEdit->selectAll();
  }
}

void TKTForm::applyFind() {
  if (!finder_) {
    finder_ = std::make_unique<LibraryFinder>(world_.library, world_.protocols, world_.texts);
  }
  findMatches_ = finder_->find(FindEdit->text().toStdU16String());
  applyFindToProgramList(true);
  applyFindToTree(true);
  if (findMatches_.active && selectedRow(ProgLB) == std::nullopt &&
      ProtocolTW->currentItem() == nullptr) {
    announcer_->say(toQString(world_.texts.dialogTexts[kNothingFoundText]));
  }
}

void TKTForm::applyFindToProgramList(bool selectFirst) {
  const LibraryViews& views = shell_.views();
  int first = -1;
  ProgLB->setUpdatesEnabled(false);
  for (int row = 0; row < ProgLB->count(); ++row) {
    const bool shown =
        views.programLineMatches(row, findMatches_) && favouriteShown(views.programAtLine(row));
    if (ProgLB->isRowHidden(row) == shown) ProgLB->setRowHidden(row, !shown);
    if (shown && first < 0) first = row;
  }
  if (selectFirst && findMatches_.active) {
    if (first >= 0) {
      ProgLB->setCurrentRow(first);
      ProgLB->scrollToItem(ProgLB->item(first));
    } else {
      ProgLB->clearSelection();
      ProgLB->setCurrentRow(-1);
    }
  }
  ProgLB->setUpdatesEnabled(true);
}

void TKTForm::applyFindToTree(bool selectFirst) {
  const bool filtering = findMatches_.active || shell_.favourites().onlyFavourites;
  const auto shownNode = [this](int node) {
    return findMatches_.node(static_cast<size_t>(node)) && favouriteNodeShown(node);
  };
  QTreeWidgetItem* first = nullptr;
  ProtocolTW->setUpdatesEnabled(false);
  for (int r = 0; r < ProtocolTW->topLevelItemCount() && static_cast<size_t>(r) < treeRows_.size();
       ++r) {
    QTreeWidgetItem* item = ProtocolTW->topLevelItem(r);
    const TreeBranch& branch = treeRows_[static_cast<size_t>(r)];
    if (!filtering) {
      item->setHidden(false);
      for (int c = 0; c < item->childCount(); ++c) item->child(c)->setHidden(false);
      continue;
    }
    if (branch.children == 0) {
      // A protocol of one variant, or of none (which no find nor favourite shows).
      const bool shown = branch.node >= 0 &&
                         static_cast<size_t>(branch.node) < world_.protocols.nodeMap.size() &&
                         world_.protocols.nodeMap[static_cast<size_t>(branch.node)].variant >= 0 &&
                         shownNode(branch.node);
      item->setHidden(!shown);
      if (shown && first == nullptr) first = item;
      continue;
    }
    // A branch shows when one of its variants does, opened on them.
    bool any = false;
    for (int c = 0; c < branch.children && !any; ++c) any = shownNode(branch.node + 1 + c);
    item->setHidden(!any);
    if (!any) continue;
    growBranch(item);
    item->setExpanded(true);
    for (int c = 0; c < item->childCount(); ++c) {
      const bool childShown = shownNode(branch.node + 1 + c);
      item->child(c)->setHidden(!childShown);
      if (childShown && first == nullptr) first = item->child(c);
    }
  }
  if (selectFirst && findMatches_.active) {
    if (first != nullptr) {
      // Selected, not clicked: the details follow a click or Enter, as without a find.
      ProtocolTW->setCurrentItem(first);
      ProtocolTW->scrollToItem(first);
    } else {
      ProtocolTW->clearSelection();
      ProtocolTW->setCurrentItem(nullptr);
    }
  }
  ProtocolTW->setUpdatesEnabled(true);
}

void TKTForm::closeFind() {
  if (!findReturn_) {
    FindEdit->hide();
    return;
  }
  const FindReturn back = std::move(*findReturn_);
  FindEdit->clear();
  findMatches_ = FindMatches{};
  applyFindToProgramList(false);
  applyFindToTree(false);
  findReturn_.reset();
  FindEdit->hide();
  // The selection the operator had, and the branches open as they were.
  if (back.programRow >= 0 && back.programRow < ProgLB->count()) {
    ProgLB->setCurrentRow(back.programRow);
    ProgLB->scrollToItem(ProgLB->item(back.programRow));
  } else {
    ProgLB->clearSelection();
  }
  for (int r = 0; r < ProtocolTW->topLevelItemCount(); ++r) {
    const auto at = static_cast<size_t>(r);
    ProtocolTW->topLevelItem(r)->setExpanded(at < back.expanded.size() && back.expanded[at]);
  }
  QTreeWidgetItem* item = nullptr;
  if (back.treeItem) {
    item = ProtocolTW->topLevelItem(back.treeItem->first);
    if (item != nullptr && back.treeItem->second >= 0) item = item->child(back.treeItem->second);
  }
  ProtocolTW->setCurrentItem(item);
  if (item == nullptr) {
    ProtocolTW->clearSelection();
  }
  QWidget* focus = back.focus ? back.focus.data()
                              : (programPageShown() ? static_cast<QWidget*>(ProgLB) : ProtocolTW);
  focus->setFocus(Qt::OtherFocusReason);
}

void TKTForm::dropFind() {
  finder_.reset();
  findMatches_ = FindMatches{};
  findReturn_.reset();
  if (FindEdit != nullptr) {
    FindEdit->clear();
    if (FindEdit->hasFocus()) {
      ProgPC->tabBar()->setFocus(Qt::OtherFocusReason);
    }
    FindEdit->hide();
  }
}

void TKTForm::findEnter() {
  if (programPageShown()) {
    addFromProgramList();  // as a double click on the found line
    return;
  }
  // A variant shows its programs and electrodes, as a click on it does; a branch opens or closes.
  // No key replaces the control list.
  QTreeWidgetItem* item = ProtocolTW->currentItem();
  if (item == nullptr || item->isHidden()) {
    return;
  }
  if (isBranch(item)) {
    item->setExpanded(!item->isExpanded());
    return;
  }
  item->setSelected(true);
  shell_.protocolClick(nodeOf(item));
}

bool TKTForm::findKeyPressed(QObject* watched, const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if ((watched == ProgLB || watched == ProtocolTW) && mods == Qt::NoModifier) {
    const QString text = key.text();
    if (text.size() == 1 && text.front().isLetterOrNumber()) {
      openFind(text);
      return true;
    }
    return false;
  }
  if (watched != FindEdit || mods != Qt::NoModifier) {
    return false;
  }
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      findEnter();
      return true;
    case Qt::Key_Escape:
      closeFind();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The active page's view moves through its shown lines, which skip the hidden ones.
      QWidget* view = programPageShown() ? static_cast<QWidget*>(ProgLB) : ProtocolTW;
      QKeyEvent moved(QEvent::KeyPress, key.key(), Qt::NoModifier);
      QApplication::sendEvent(view, &moved);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vamo
