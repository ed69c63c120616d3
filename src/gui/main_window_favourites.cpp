// The main window's favourites and recently added programs: the library views' context menu,
// Ctrl+D (mark or unmark the line in hand) and Ctrl+Shift+D ("Favourites only"), and the mark
// beside a favourite's name.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

#include "base/u16.h"
#include "compose/library_views.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/qt_texts.h"

namespace vamo {

namespace {

// The shell holds the favourites; the code here reads them through shell_.favourites() and changes
// them through the shell's calls. A menu click or a key is first resolved to a program number or a
// tree node, then handed to toggleFavouriteOf, which has the shell change its state, redraws the
// marks and, with only favourites showing, hides lines anew. That hiding is shared with the find,
// so a line shows only when it passes both tests. The marks are derived from the shell's state and
// must be set again when lines are made or filled anew.
const QKeySequence kFavouriteKeys(Qt::CTRL | Qt::Key_D);
const QKeySequence kFavouritesOnlyKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_D);

// A five-pointed star, filled for a favourite as marked, drawn hollow for one whose variant holds
// other programs now.
QIcon starIcon(bool filled) {
  QPixmap picture(12, 12);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    // Even points lie on the outer radius, odd ones on the inner. The angle starts at -90 degrees,
    // which is up because y grows downwards: i = 0 gives the tip at (6, 0.7), i = 5 the lower
    // notch at (6, 8.6).
    const double r = i % 2 == 0 ? 5.5 : 2.4;
    const double a = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(6 + r * std::cos(a), 6.2 + r * std::sin(a));
  }
  painter.setPen(QPen(QColor(150, 100, 0), 1));
  painter.setBrush(filled ? QBrush(QColor(240, 180, 0)) : QBrush(Qt::NoBrush));
  painter.drawPolygon(star);
  return QIcon(picture);
}

}  // namespace

void TKTForm::createFavouriteMenus() {
  for (QWidget* view : {static_cast<QWidget*>(ProgLB), static_cast<QWidget*>(ProtocolTW),
                        static_cast<QWidget*>(ProtocolProgLB)}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      if (QMenu* menu = libraryMenu(view, at)) {
        // For a scroll area Qt reports the position in the viewport's coordinates, so it is mapped
        // from there; mapping from the view itself would shift the menu by the frame or header.
        const auto* scroller = qobject_cast<QAbstractScrollArea*>(view);
        menu->popup((scroller != nullptr ? scroller->viewport() : view)->mapToGlobal(at));
      }
    });
  }
  connect(new QShortcut(kFavouriteKeys, this), &QShortcut::activated, this,
          [this] { toggleFavouriteHere(); });
  connect(new QShortcut(kFavouritesOnlyKeys, this), &QShortcut::activated, this,
          [this] { toggleFavouritesOnly(); });
}

// Rows are positions among all lines, hidden ones included, so a find or the favourites filter
// doesn't change the answer. A negative row (nothing current), a row past the selected protocol's
// programs or a view that is not a program list gives nullopt.
std::optional<int32_t> TKTForm::programOfLine(QWidget* view, int row) const {
  if (row < 0) {
    return std::nullopt;
  }
  if (view == ProgLB) {
    return shell_.views().programAtLine(row);
  }
  if (view == ProtocolProgLB) {
    const std::span<const int32_t> programs = shell_.views().selectedPrograms();
    if (static_cast<size_t>(row) < programs.size()) {
      return programs[static_cast<size_t>(row)];
    }
  }
  return std::nullopt;
}

// Builds the menu anew on each call, so texts, checks and recent programs are as they stand at
// that moment. The window owns the result, and the next call discards it, so callers must not keep
// the pointer.
QMenu* TKTForm::libraryMenu(QWidget* view, const QPoint& at) {
  if (!started_ || closed_) {
    return nullptr;
  }
  if (libraryMenu_) {
    // deleteLater leaves the old menu a child of the window until the event loop runs; without its
    // name, a lookup of "LibraryMenu" can't find it instead of the new one.
    libraryMenu_->setObjectName(QString());
    libraryMenu_->deleteLater();
  }
  libraryMenu_ = new QMenu(this);
  libraryMenu_->setObjectName(QStringLiteral("LibraryMenu"));
  const auto text = [this](int n) { return toQString(world_.texts.dialogTexts[n]); };
  const Favourites& favourites = shell_.favourites();

  // The line the menu opened on (the current one when opened by the menu key), taken now as
  // the program or the node it stands for: the lines may be filled anew while the menu is open.
  std::optional<int32_t> program;
  std::optional<int> node;
  bool marked = false;
  if (auto* list = qobject_cast<QListWidget*>(view)) {
    QListWidgetItem* line = list->itemAt(at);
    // Off any line, the current line counts only while something is selected: closeFind can clear
    // the selection and still leave a current row.
    if (line == nullptr && !list->selectedItems().isEmpty()) line = list->currentItem();
    program = line != nullptr ? programOfLine(view, list->row(line)) : std::nullopt;
    marked = program && isFavouriteProgram(favourites, *program);
  } else if (view == ProtocolTW) {
    QTreeWidgetItem* item = ProtocolTW->itemAt(at);
    if (item == nullptr) item = ProtocolTW->currentItem();
    node = nodeOf(item);
    const auto& map = world_.protocols.nodeMap;
    // A node that carries no variant can't be a favourite. Dropping it here leaves the entry
    // disabled. A negative number would become a huge size_t and fail the same bound check.
    if (!node || static_cast<size_t>(*node) >= map.size() ||
        map[static_cast<size_t>(*node)].variant < 0) {
      node.reset();
    } else {
      marked = favouriteAt(favourites, map[static_cast<size_t>(*node)]) != nullptr;
    }
  }
  const bool markable = program.has_value() || node.has_value();
  QAction* favourite = libraryMenu_->addAction(text(kFavouriteText));
  favourite->setObjectName(QStringLiteral("FavouriteItem"));
  favourite->setCheckable(true);
  favourite->setChecked(marked);
  favourite->setEnabled(markable);
  favourite->setShortcut(kFavouriteKeys);
  connect(favourite, &QAction::triggered, this,
          [this, program, node] { toggleFavouriteOf(program, node); });
  QAction* only = libraryMenu_->addAction(text(kFavouritesOnlyText));
  only->setObjectName(QStringLiteral("FavouritesOnlyItem"));
  only->setCheckable(true);
  only->setChecked(favourites.onlyFavourites);
  only->setShortcut(kFavouritesOnlyKeys);
  connect(only, &QAction::triggered, this, [this] { toggleFavouritesOnly(); });

  // The programs added last, newest first: a click adds one again.
  QMenu* recent = libraryMenu_->addMenu(text(kRecentlyAddedText));
  recent->setObjectName(QStringLiteral("RecentlyAddedMenu"));
  recent->setEnabled(!favourites.recent.empty());
  int n = 0;
  for (int32_t added : favourites.recent) {
    const ProgramName* name = world_.texts.indexedName(added);
    const ProgramEntry* entry = world_.library.program(added);
    const QString shown = toQString(format16("%3d.", added) + (name ? name->name : u" ???") +
                                    timeText(entry ? entry->seconds : 0))
                              .replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The access keys run 1 to 9, then 0 for the tenth entry; an eleventh would share 1 with the
    // first.
    QAction* add = recent->addAction(QStringLiteral("&%1 %2").arg(++n % 10).arg(shown));
    add->setObjectName(QStringLiteral("RecentProgram%1").arg(n));
    add->setEnabled(entry != nullptr);
    connect(add, &QAction::triggered, this, [this, added] { shell_.addRecentProgram(added); });
  }

  // The favourites the library no longer holds as they were marked: kept, and said here.
  QStringList lost;
  const QString missing = text(kFavouriteMissingText);
  const QString changed = text(kFavouriteChangedText);
  for (int32_t favouriteProgram : favourites.programs) {
    if (programState(favouriteProgram, world_.library, world_.texts) == FavouriteState::Missing) {
      lost.append(QStringLiteral("%1 (%2)").arg(favouriteProgram).arg(missing));
    }
  }
  // Variants can be missing or changed, whereas programs are listed only when missing. A changed
  // variant 2 of protocol 5 reads "5.2", the protocol's present name, then the reason in brackets;
  // a missing one has just the numbers.
  for (const FavouriteVariant& v : favourites.variants) {
    const FavouriteState state = variantState(v, world_.protocols);
    if (state == FavouriteState::Present) continue;
    QString name = QStringLiteral("%1.%2").arg(v.protocol).arg(v.variant);
    if (state == FavouriteState::Changed &&
        static_cast<size_t>(v.protocol) < world_.texts.protocolNames.size()) {
      name +=
          QLatin1Char(' ') + toQString(world_.texts.protocolNames[static_cast<size_t>(v.protocol)]);
    }
    // Both values go in with one arg call, so a "%1" inside a protocol's name stays plain text.
    lost.append(
        QStringLiteral("%1 (%2)").arg(name, state == FavouriteState::Changed ? changed : missing));
  }
  if (!lost.isEmpty()) {
    libraryMenu_->addSeparator();
    libraryMenu_->addSection(text(kFavouritesNotFoundText));
    for (const QString& entry : lost) {
      libraryMenu_->addAction(QString(entry).replace(QLatin1Char('&'), QStringLiteral("&&")))
          ->setEnabled(false);
    }
  }
  return libraryMenu_;
}

// The program wins when both are given; with neither, nothing happens.
void TKTForm::toggleFavouriteOf(std::optional<int32_t> program, std::optional<int> node) {
  if (!started_ || closed_) {
    return;
  }
  if (program) {
    shell_.toggleFavouriteProgram(*program);
  } else if (node) {
    shell_.toggleFavouriteVariant(node);
  } else {
    return;
  }
  // All marks are gone over, since the same program can have a line in both lists.
  markFavourites();
  // Only with the filter on can a toggle change which lines show: one just unmarked must
  // disappear. Passing false keeps the filter from moving the selection.
  if (shell_.favourites().onlyFavourites) {
    applyFindToProgramList(false);
    applyFindToTree(false);
  }
}

void TKTForm::toggleFavouriteHere() {
  QWidget* focus = QApplication::focusWidget();
  // With the focus elsewhere, such as in the find line, the key acts on the active page's view, so
  // a found line can be marked without leaving the find.
  QWidget* view = focus == ProgLB || focus == ProtocolTW || focus == ProtocolProgLB
                      ? focus
                      : (programPageShown() ? static_cast<QWidget*>(ProgLB) : ProtocolTW);
  if (auto* list = qobject_cast<QListWidget*>(view)) {
    if (!list->selectedItems().isEmpty()) {
      toggleFavouriteOf(programOfLine(view, list->currentRow()), std::nullopt);
    }
  } else {
    toggleFavouriteOf(std::nullopt, nodeOf(ProtocolTW->currentItem()));
  }
}

void TKTForm::toggleFavouritesOnly() {
  if (!started_ || closed_) {
    return;
  }
  // The flag must change first, because the two calls below read it through favouriteShown and
  // favouriteNodeShown. Branches the filter opened stay open when it is switched off.
  shell_.setFavouritesOnly(!shell_.favourites().onlyFavourites);
  applyFindToProgramList(false);
  applyFindToTree(false);
}

bool TKTForm::favouriteShown(std::optional<int32_t> program) const {
  const Favourites& favourites = shell_.favourites();
  // With the filter on, a line that stands for no program is hidden too.
  return !favourites.onlyFavourites || (program && isFavouriteProgram(favourites, *program));
}

bool TKTForm::favouriteNodeShown(int node) const {
  const Favourites& favourites = shell_.favourites();
  if (!favourites.onlyFavourites) {
    return true;
  }
  const auto& map = world_.protocols.nodeMap;
  return node >= 0 && static_cast<size_t>(node) < map.size() &&
         favouriteAt(favourites, map[static_cast<size_t>(node)]) != nullptr;
}

void TKTForm::markFavourites() {
  // Also while the start-up fills the views: the favourites are read before them.
  const Favourites& favourites = shell_.favourites();
  const QString mark =
      QStringLiteral(", ") + toQString(world_.texts.dialogTexts[kFavouriteMarkText]);
  for (QListWidget* list : {ProgLB, ProtocolProgLB}) {
    for (int row = 0; row < list->count(); ++row) {
      QListWidgetItem* item = list->item(row);
      const std::optional<int32_t> program = programOfLine(list, row);
      const bool marked = program && isFavouriteProgram(favourites, *program);
      // The icon doubles as the record of whether a line is marked, so unchanged lines are
      // skipped. Giving these lines an icon for another purpose would break this test.
      const bool had = !item->icon().isNull();
      if (marked == had) continue;
      item->setIcon(marked ? starIcon(true) : QIcon());
      // An empty QVariant removes the spoken text, so that assistive technology falls back on the
      // line's own.
      item->setData(Qt::AccessibleTextRole, marked ? item->text() + mark : QVariant());
    }
  }
  for (int r = 0; r < ProtocolTW->topLevelItemCount(); ++r) {
    markTreeBranch(ProtocolTW->topLevelItem(r));
  }
}

void TKTForm::markTreeBranch(QTreeWidgetItem* row) {
  const int r = ProtocolTW->indexOfTopLevelItem(row);
  // treeRows_ runs parallel to the top-level rows; a row without an entry there has no known node
  // and is left alone.
  if (r < 0 || static_cast<size_t>(r) >= treeRows_.size()) {
    return;
  }
  const TreeBranch& branch = treeRows_[static_cast<size_t>(r)];
  if (branch.children == 0) {
    markNode(row, branch.node);
  }
  // Children's nodes follow their branch's directly: a branch at node 10 with three children has
  // 11, 12 and 13. The loop goes by childCount, not branch.children, because the lines don't exist
  // until the branch is first opened; they need marking once made. The branch's own row gets no
  // star.
  for (int c = 0; c < row->childCount(); ++c) {
    markNode(row->child(c), branch.node + 1 + c);
  }
}

void TKTForm::markNode(QTreeWidgetItem* item, int node) {
  const auto& map = world_.protocols.nodeMap;
  const FavouriteVariant* favourite =
      node >= 0 && static_cast<size_t>(node) < map.size()
          ? favouriteAt(shell_.favourites(), map[static_cast<size_t>(node)])
          : nullptr;
  if (favourite == nullptr) {
    if (!item->icon(0).isNull()) {
      item->setIcon(0, QIcon());
      item->setData(0, Qt::AccessibleTextRole, QVariant());
    }
    return;
  }
  // Unlike in the lists, a marked line is always set again, because its star may have to turn from
  // filled to hollow or back while it remains a favourite.
  const bool asMarked = variantState(*favourite, world_.protocols) == FavouriteState::Present;
  item->setIcon(0, starIcon(asMarked));
  // Built from the line's text each time, not from the earlier spoken text, so repeated calls
  // don't pile up the additions.
  QString heard = item->text(0) + QStringLiteral(", ") +
                  toQString(world_.texts.dialogTexts[kFavouriteMarkText]);
  if (!asMarked) {
    heard += QStringLiteral(", ") + toQString(world_.texts.dialogTexts[kFavouriteChangedText]);
  }
  item->setData(0, Qt::AccessibleTextRole, heard);
}

}  // namespace vamo
