// The find line over the library pages and the favourites, on the sample data: keys only, and
// what a found line gives is what the same line gives without a find.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <set>

#include "compose/library_find.h"
#include "format/favourites.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/qt_texts.h"
#include "window_test_support.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

QStringList linesOf(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
  return lines;
}

std::vector<int> shownRows(const QListWidget* list) {
  std::vector<int> rows;
  for (int i = 0; i < list->count(); ++i) {
    if (!list->isRowHidden(i)) rows.push_back(i);
  }
  return rows;
}

class FindLineTest : public ::testing::Test {
 protected:
  explicit FindLineTest(const char* code = "Eng") {
    test::application();
    for (const auto& entry : fs::directory_iterator(VAMO_SAMPLE_DATA_DIR)) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    setLanguage(code);
    world.dir = dir.path();
  }
  void setLanguage(const char* code) {
    test::writeText(dir.path() / "vamo.cff",
                    std::string("Num\r\n") + code + "\r\n78\r\n590\r\n807\r\n948\r\n");
  }
  TKTForm& open() {
    form = std::make_unique<TKTForm>(world, modals);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(form->started());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return *form;
  }
  // Types into the focused view, whose first letter opens the find line, then into the line.
  void typeFind(QWidget* view, const QString& text) {
    view->setFocus();
    QTest::keyClicks(view, text.left(1));
    ASSERT_TRUE(form->FindEdit->isVisible());
    QTest::keyClicks(form->FindEdit, text.mid(1));
  }
  std::optional<int32_t> programOfRow(int row) const {
    return form->shell().views().programAtLine(row);
  }
  // The program of the item added last at the control list's selection (just above it).
  int32_t lastAdded() const {
    const ControlList& list = world.controlList;
    return list.selected > 0 ? list.items[static_cast<size_t>(list.selected - 1)].program : 0;
  }

  test::TempDir dir;
  World world;
  test::RecordingModals modals;
  std::unique_ptr<TKTForm> form;
};

class GermanFindLineTest : public FindLineTest {
 protected:
  GermanFindLineTest() : FindLineTest("Deu") {}
};

TEST_F(GermanFindLineTest, TypingAFoundNameAndEnterAddsItsProgram) {
  TKTForm& f = open();
  f.ProgPC->setActivePageIndex(1);
  typeFind(f.ProgLB, "ahrenfeld");
  EXPECT_EQ(f.FindEdit->text(), QStringLiteral("ahrenfeld"));
  QTest::keyClick(f.FindEdit, Qt::Key_Return);
  ASSERT_EQ(world.controlList.count, 1);
  EXPECT_EQ(world.controlList.items[0].program, 181);
  EXPECT_TRUE(f.ControlLB->item(0)->text().startsWith(QStringLiteral("181 ")));

  // The window shows what vamo-cli find prints for the same words: the same function.
  std::vector<int32_t> shown;
  for (int row : shownRows(f.ProgLB)) shown.push_back(*programOfRow(row));
  std::vector<int32_t> listed;
  for (const FoundProgram& p :
       findInLibrary(world.library, world.protocols, world.texts, u"ahrenfeld").programs) {
    listed.push_back(p.number);
  }
  EXPECT_EQ(shown, listed);
  EXPECT_EQ(shown, (std::vector<int32_t>{181, 182, 183, 184, 185}));
  // Down moves to the next match, whose Enter adds it behind the first.
  QTest::keyClick(f.FindEdit, Qt::Key_Down);
  QTest::keyClick(f.FindEdit, Qt::Key_Return);
  ASSERT_EQ(world.controlList.count, 2);
  EXPECT_EQ(world.controlList.items[1].program, 182);
}

TEST_F(FindLineTest, AFoundLineAddsWhatTheSameLineAddsWithoutAFind) {
  TKTForm& f = open();
  f.ProgPC->setActivePageIndex(1);
  for (QRadioButton* order : {f.OrderRGItem0, f.OrderRGItem1}) {
    order->click();
    for (const QString& text : {QStringLiteral("12"), QStringLiteral("evening ii"),
                                QStringLiteral("MORNING"), QStringLiteral("e")}) {
      SCOPED_TRACE(text.toStdString() + (order == f.OrderRGItem0 ? " numerical" : " alphabetical"));
      const QStringList unfiltered = linesOf(f.ProgLB);
      typeFind(f.ProgLB, text);
      const std::vector<int> rows = shownRows(f.ProgLB);
      ASSERT_FALSE(rows.empty());
      // The first match is selected; the lines stand where they stood, with their texts.
      EXPECT_EQ(f.ProgLB->currentRow(), rows.front());
      EXPECT_EQ(linesOf(f.ProgLB), unfiltered);
      const int row = rows.size() > 1 ? rows[1] : rows[0];
      if (rows.size() > 1) QTest::keyClick(f.FindEdit, Qt::Key_Down);
      EXPECT_EQ(f.ProgLB->currentRow(), row);
      QTest::keyClick(f.FindEdit, Qt::Key_Return);
      const int32_t found = lastAdded();
      // Escape: every line again, the focus back in the list.
      QTest::keyClick(f.FindEdit, Qt::Key_Escape);
      EXPECT_FALSE(f.FindEdit->isVisible());
      EXPECT_TRUE(shownRows(f.ProgLB).size() == static_cast<size_t>(f.ProgLB->count()));
      EXPECT_EQ(f.ProgLB->focusWidget(), f.ProgLB);
      // The same line without a find adds the same program, by Enter as by a double click.
      f.ProgLB->setCurrentRow(row);
      QTest::keyClick(f.ProgLB, Qt::Key_Return);
      EXPECT_EQ(lastAdded(), found);
      EXPECT_EQ(programOfRow(row), found);
      f.NewButton->click();
    }
  }
}

TEST_F(FindLineTest, EscapeGivesBackTheSelectionAndTheTextSurvivesAPageSwitch) {
  TKTForm& f = open();
  f.ProgPC->setActivePageIndex(1);
  f.ProgLB->setCurrentRow(5);
  QTreeWidgetItem* branch = f.ProtocolTW->topLevelItem(0);
  f.ProtocolTW->setCurrentItem(branch);
  typeFind(f.ProgLB, "9");
  EXPECT_NE(f.ProgLB->currentRow(), 5);
  // The page switch keeps the find; the list filled anew is found in too.
  f.ProgPC->setActivePageIndex(0);
  EXPECT_EQ(f.FindEdit->text(), QStringLiteral("9"));
  EXPECT_TRUE(f.FindEdit->isVisible());
  f.OrderRGItem1->click();  // refills the program list while the find is open
  f.ProgPC->setActivePageIndex(1);
  EXPECT_LT(shownRows(f.ProgLB).size(), static_cast<size_t>(f.ProgLB->count()));
  for (int row : shownRows(f.ProgLB)) {
    EXPECT_TRUE(f.ProgLB->item(row)->text().contains(QLatin1Char('9')) || *programOfRow(row) == 9)
        << f.ProgLB->item(row)->text().toStdString();
  }
  f.OrderRGItem0->click();
  f.FindEdit->setFocus();
  QTest::keyClick(f.FindEdit, Qt::Key_Escape);
  EXPECT_EQ(f.ProgLB->currentRow(), 5);
  EXPECT_EQ(f.ProtocolTW->currentItem(), branch);
  EXPECT_FALSE(branch->isExpanded());
  EXPECT_FALSE(f.FindEdit->isVisible());

  // Ctrl+F opens the line with the text selected; a language load clears it.
  f.ProgLB->setFocus();
  QTest::keyClicks(f.ProgLB, "x");
  QTest::keyClick(f.ProgLB, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(f.FindEdit->selectedText(), QStringLiteral("x"));
  ASSERT_EQ(f.shell().loadLanguage("Deu"), LanguageLoad::Applied);
  EXPECT_TRUE(f.FindEdit->text().isEmpty());
  EXPECT_FALSE(f.FindEdit->isVisible());
  EXPECT_EQ(shownRows(f.ProgLB).size(), static_cast<size_t>(f.ProgLB->count()));
}

TEST_F(FindLineTest, TreeMatchesShowTheirVariantsAndEnterShowsTheDetails) {
  TKTForm& f = open();
  ASSERT_EQ(f.ProgPC->activePageIndex(), 0);
  typeFind(f.ProtocolTW, "Fresh morning variant 3");
  QTreeWidgetItem* current = f.ProtocolTW->currentItem();
  ASSERT_NE(current, nullptr);
  ASSERT_NE(current->parent(), nullptr);
  EXPECT_TRUE(current->parent()->isExpanded());
  EXPECT_EQ(current->text(0), QStringLiteral("Variant 3"));
  int shownTop = 0;
  for (int r = 0; r < f.ProtocolTW->topLevelItemCount(); ++r) {
    shownTop += f.ProtocolTW->topLevelItem(r)->isHidden() ? 0 : 1;
  }
  EXPECT_EQ(shownTop, 1);
  EXPECT_TRUE(linesOf(f.ProtocolProgLB).isEmpty());  // selected, not yet clicked
  QTest::keyClick(f.FindEdit, Qt::Key_Return);
  const QStringList found = linesOf(f.ProtocolProgLB);
  EXPECT_FALSE(found.isEmpty());
  EXPECT_EQ(world.controlList.count, 0);  // no key replaces the list
  // The same node without a find shows the same details; "<< Add to Control" takes them.
  QTest::keyClick(f.FindEdit, Qt::Key_Escape);
  f.ProtocolProgLB->clear();
  f.ProtocolTW->setFocus();
  current->parent()->setExpanded(true);
  f.ProtocolTW->setCurrentItem(current);
  QTest::keyClick(f.ProtocolTW, Qt::Key_Space);
  EXPECT_EQ(linesOf(f.ProtocolProgLB), found);
}

TEST_F(FindLineTest, TheLineStandsBesideTheTabsAndIsNamed) {
  TKTForm& f = open();
  EXPECT_FALSE(f.FindEdit->isVisible());
  QTest::keyClick(f.ProtocolTW, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(f.FindEdit->isVisible());
  EXPECT_EQ(f.FindEdit->parentWidget(), f.ProgPC);
  const QRect line = f.FindEdit->geometry();
  EXPECT_TRUE(f.ProgPC->rect().contains(line));
  const QTabBar* tabs = f.ProgPC->tabBar();
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_FALSE(line.intersects(tabs->tabRect(i).translated(tabs->pos()))) << i;
  }
  for (QWidget* page : {f.ProtocolTS, f.ProgTS}) {
    EXPECT_FALSE(line.intersects(page->geometry()));
  }
  EXPECT_EQ(f.FindEdit->accessibleName(), toQString(world.texts.dialogTexts[kFindNameText]));
  EXPECT_FALSE(f.FindEdit->accessibleName().isEmpty());
  // Space in a view is not a find: it keeps doing what it does there.
  QTest::keyClick(f.FindEdit, Qt::Key_Escape);
  f.ProtocolTW->setFocus();
  QTest::keyClick(f.ProtocolTW, Qt::Key_Space);
  EXPECT_FALSE(f.FindEdit->isVisible());
}

QAction* actionNamed(QMenu* menu, const char* name) {
  return menu != nullptr ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

QStringList disabledEntries(QMenu* menu) {
  QStringList entries;
  for (QAction* a : menu->actions()) {
    if (!a->isEnabled() && !a->isSeparator() && a->menu() == nullptr && !a->text().isEmpty())
      entries.append(a->text());
  }
  return entries;
}

TEST_F(FindLineTest, FavouritesAreMarkedFilteredAndLastAcrossARestart) {
  {
    TKTForm& f = open();
    f.ProgPC->setActivePageIndex(1);
    f.ProgLB->setFocus();
    f.ProgLB->setCurrentRow(4);
    const int32_t program = *programOfRow(4);
    QTest::keyClick(f.ProgLB, Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(f.ProgLB->item(4)->icon().isNull());
    EXPECT_TRUE(f.ProgLB->item(3)->icon().isNull());
    EXPECT_TRUE(f.ProgLB->item(4)
                    ->data(Qt::AccessibleTextRole)
                    .toString()
                    .endsWith(QStringLiteral(", favourite")));
    EXPECT_EQ(f.ProgLB->item(4)->text(), linesOf(f.ProgLB)[4]);  // the line's text stays
    // A variant from the tree's menu.
    QTreeWidgetItem* branch = f.ProtocolTW->topLevelItem(1);
    branch->setExpanded(true);
    ASSERT_GE(branch->childCount(), 3);
    f.ProtocolTW->setCurrentItem(branch->child(2));
    QMenu* menu = f.libraryMenu(f.ProtocolTW, QPoint(-1, -1));
    QAction* mark = actionNamed(menu, "FavouriteItem");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isEnabled());
    EXPECT_FALSE(mark->isChecked());
    mark->trigger();
    EXPECT_FALSE(branch->child(2)->icon(0).isNull());
    // "Favourites only" on its key: the one program and the one variant's branch stay.
    QTest::keyClick(f.ProgLB, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownRows(f.ProgLB), std::vector<int>{4});
    int shownTop = 0;
    for (int r = 0; r < f.ProtocolTW->topLevelItemCount(); ++r)
      shownTop += f.ProtocolTW->topLevelItem(r)->isHidden() ? 0 : 1;
    EXPECT_EQ(shownTop, 1);
    EXPECT_FALSE(branch->isHidden());
    EXPECT_FALSE(branch->child(2)->isHidden());
    EXPECT_TRUE(branch->child(1)->isHidden());
    // A language switch keeps them: by number and by place, not by name.
    ASSERT_EQ(f.shell().loadLanguage("Deu"), LanguageLoad::Applied);
    EXPECT_EQ(shownRows(f.ProgLB), std::vector<int>{4});
    EXPECT_EQ(*programOfRow(4), program);
    EXPECT_FALSE(f.ProgLB->item(4)->icon().isNull());
    EXPECT_EQ(loadFavourites(dir.path() / kFavouritesFileName).programs,
              std::vector<int32_t>{program});
    f.close();
  }
  // A restart: the same marks and the same filter.
  TKTForm& again = open();
  again.ProgPC->setActivePageIndex(1);
  EXPECT_EQ(shownRows(again.ProgLB), std::vector<int>{4});
  EXPECT_FALSE(again.ProgLB->item(4)->icon().isNull());
  QMenu* menu = again.libraryMenu(again.ProgLB, QPoint(-1, -1));
  ASSERT_NE(actionNamed(menu, "FavouritesOnlyItem"), nullptr);
  EXPECT_TRUE(actionNamed(menu, "FavouritesOnlyItem")->isChecked());
  actionNamed(menu, "FavouritesOnlyItem")->trigger();
  EXPECT_EQ(shownRows(again.ProgLB).size(), static_cast<size_t>(again.ProgLB->count()));
}

TEST_F(FindLineTest, RecentlyAddedProgramsAreOneClickAway) {
  {
    TKTForm& f = open();
    f.ProgPC->setActivePageIndex(1);
    f.ProgLB->setFocus();
    for (int row : {2, 7, 2}) {
      f.ProgLB->setCurrentRow(row);
      QTest::keyClick(f.ProgLB, Qt::Key_Return);
    }
    f.close();
  }
  TKTForm& f = open();
  QMenu* menu = f.libraryMenu(f.ProtocolTW, QPoint(-1, -1));
  QMenu* recent = menu->findChild<QMenu*>(QStringLiteral("RecentlyAddedMenu"));
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->actions().size(), 2);  // newest first, each once
  f.ProgPC->setActivePageIndex(1);
  EXPECT_TRUE(recent->actions()[0]->text().contains(
      QString("%1.").arg(*programOfRow(2)).rightJustified(4, QLatin1Char(' '))));
  EXPECT_TRUE(recent->actions()[1]->text().contains(QString("%1.").arg(*programOfRow(7))));
  const int before = world.controlList.count;  // the world's list outlives the first window
  recent->actions()[1]->trigger();
  ASSERT_EQ(world.controlList.count, before + 1);
  EXPECT_EQ(lastAdded(), *programOfRow(7));
  // It is the newest now.
  EXPECT_EQ(loadFavourites(dir.path() / kFavouritesFileName).recent.front(), *programOfRow(7));
}

TEST_F(FindLineTest, FavouritesTheLibraryLostAreShownNeverDropped) {
  // A program the library lacks, a variant whose place holds other programs now, and one whose
  // place is gone: none is dropped, each is said in the menu; the changed one keeps a mark.
  const std::string lost = "program 1\nprogram 549\nvariant 1 2 1 2 3\nvariant 1 9 4\n";
  test::writeText(dir.path() / kFavouritesFileName, lost);
  TKTForm& f = open();
  ASSERT_LT(world.library.programCount, 549);
  QMenu* menu = f.libraryMenu(f.ProgLB, QPoint(-1, -1));
  const QStringList said = disabledEntries(menu);
  EXPECT_TRUE(said.contains(QStringLiteral("549 (missing)"))) << said.join('|').toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("1.9 (missing)"))) << said.join('|').toStdString();
  bool changed = false;
  for (const QString& s : said) changed = changed || s.endsWith(QStringLiteral("(changed)"));
  EXPECT_TRUE(changed) << said.join('|').toStdString();
  QTreeWidgetItem* branch = f.ProtocolTW->topLevelItem(1);
  branch->setExpanded(true);
  ASSERT_GE(branch->childCount(), 3);
  EXPECT_FALSE(branch->child(2)->icon(0).isNull());
  EXPECT_TRUE(branch->child(2)
                  ->data(0, Qt::AccessibleTextRole)
                  .toString()
                  .endsWith(QStringLiteral(", favourite, changed")));
  // Unmarking another favourite writes the file again with the lost ones still in it.
  f.ProgPC->setActivePageIndex(1);
  f.ProgLB->setFocus();
  f.ProgLB->setCurrentRow(0);
  ASSERT_EQ(programOfRow(0), 1);
  QTest::keyClick(f.ProgLB, Qt::Key_D, Qt::ControlModifier);
  const Favourites kept = loadFavourites(dir.path() / kFavouritesFileName);
  EXPECT_EQ(kept.programs, std::vector<int32_t>{549});
  EXPECT_EQ(kept.variants.size(), 2u);
}

TEST_F(FindLineTest, TheProtocolsProgramListMarksItsPrograms) {
  TKTForm& f = open();
  QTreeWidgetItem* single = nullptr;
  for (int r = 0; r < f.ProtocolTW->topLevelItemCount() && single == nullptr; ++r) {
    QTreeWidgetItem* row = f.ProtocolTW->topLevelItem(r);
    if (row->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator) single = row;
  }
  // A protocol of one variant, or else the first variant of the first branch.
  if (single == nullptr) f.ProtocolTW->topLevelItem(0)->setExpanded(true);
  QTreeWidgetItem* item = single != nullptr ? single : f.ProtocolTW->topLevelItem(0)->child(0);
  ASSERT_NE(item, nullptr);
  f.ProtocolTW->setFocus();
  f.ProtocolTW->setCurrentItem(item);
  QTest::keyClick(f.ProtocolTW, Qt::Key_Space);  // its details
  ASSERT_GT(f.ProtocolProgLB->count(), 1);
  f.ProtocolProgLB->setFocus();
  f.ProtocolProgLB->setCurrentRow(1);
  QTest::keyClick(f.ProtocolProgLB, Qt::Key_D, Qt::ControlModifier);
  const int32_t program = f.shell().views().selectedPrograms()[1];
  EXPECT_EQ(f.shell().favourites().programs, std::vector<int32_t>{program});
  EXPECT_FALSE(f.ProtocolProgLB->item(1)->icon().isNull());
  // The program list shows the same mark on that program's line.
  f.ProgPC->setActivePageIndex(1);
  for (int row = 0; row < f.ProgLB->count(); ++row) {
    EXPECT_EQ(!f.ProgLB->item(row)->icon().isNull(), programOfRow(row) == program) << row;
  }
  // Its menu unmarks it again.
  QMenu* menu = f.libraryMenu(f.ProtocolProgLB, QPoint(-1, -1));
  ASSERT_TRUE(actionNamed(menu, "FavouriteItem")->isChecked());
  actionNamed(menu, "FavouriteItem")->trigger();
  EXPECT_TRUE(f.shell().favourites().programs.empty());
  EXPECT_TRUE(f.ProtocolProgLB->item(1)->icon().isNull());
}

}  // namespace
}  // namespace vamo
