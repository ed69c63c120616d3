// The find line over the library pages, on the sample data: keys only, and what a found line
// gives is what the same line gives without a find.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <set>

#include "compose/library_find.h"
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

}  // namespace
}  // namespace vamo
