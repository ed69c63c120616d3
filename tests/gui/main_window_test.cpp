#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "gui/download_dialog.h"
#include "gui/focus_mark.h"
#include "gui/journal_desk.h"
#include "gui/language_dialog.h"
#include "gui/page_control.h"
#include "gui/qt_paths.h"
#include "gui/qt_texts.h"
#include "gui/self_test_dialog.h"
#include "gui/status_dialog.h"
#include "gui/version_dialog.h"
#include "gui/warning_dialog.h"
#include "window_test_support.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// Puts a layout rectangle into the form QWidget::geometry() returns, so the two compare directly.
QRect qrect(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

// The closing end line is a row like the others, so an empty control list gives one line, not
// none.
QStringList linesOf(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
  return lines;
}

// Binary mode keeps each "\r\n" as it stands in the file; text mode would turn it into "\n" on
// Windows and the comparisons would fail.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// form is declared last and so destroyed first, while the world and modals it was given still
// exist. The window is built here without a device thread or a sound player.
class MainWindowTest : public ::testing::Test {
 protected:
  // Only the files are prepared here. The window reads them when open() builds it, which leaves a
  // test room to replace or remove one first.
  MainWindowTest() {
    test::application();
    test::writeWindowWorld(dir.path());
    world.dir = dir.path();
  }
  // May be called again in one test: the new window is built before the old one is destroyed, and
  // both use the same world. References to the old window are invalid afterwards.
  TKTForm& open() {
    form = std::make_unique<TKTForm>(world, modals);
    form->show();
    return *form;
  }
  // The frame the window has: the designed one where the platform draws none (offscreen), the
  // window manager's elsewhere (under Wine).
  static FrameSize frameOf(const TKTForm& f) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return {};
    const QSize frame = f.frameGeometry().size() - f.size();
    return {frame.width(), frame.height()};
  }
  // Every control of the layout stands where the layout puts it.
  void expectLayout(TKTForm& f, OuterSize outer) {
    // The layout is given in outer sizes, while QWidget::size() leaves the frame out. The frame is
    // therefore taken off before the comparison and also handed to mainLayout.
    const FrameSize frame = frameOf(f);
    EXPECT_EQ(f.size(), QSize(outer.width - frame.width, outer.height - frame.height));
    for (const ControlRect& c : mainLayout(outer, frame.width, frame.height)) {
      const auto* w = f.findChild<QWidget*>(QString::fromLatin1(c.name.data(), c.name.size()));
      // A fatal assertion in a helper leaves the helper only; the calling test goes on with its
      // next line.
      ASSERT_NE(w, nullptr) << c.name;
      EXPECT_EQ(w->geometry(), qrect(c.rect)) << c.name;
      const QString parent = QString::fromLatin1(c.parent.data(), c.parent.size());
      // An empty parent name in the layout means the form itself, whose object name is KTForm.
      EXPECT_EQ(w->parentWidget()->objectName(),
                parent.isEmpty() ? QStringLiteral("KTForm") : parent)
          << c.name;
    }
    // Both pages fill the same rectangle, worked out from the size of ProgPC, as only one of them
    // is shown at a time.
    const Rect pc = rectOf(mainLayout(outer), "ProgPC");
    EXPECT_EQ(f.ProtocolTS->geometry(), qrect(pageRect(pc.width, pc.height)));
    EXPECT_EQ(f.ProgTS->geometry(), qrect(pageRect(pc.width, pc.height)));
  }
  // The node is scrolled into view first, because visualItemRect gives viewport coordinates and a
  // node outside the view has no point to click. Scrolling also opens the node's closed parents.
  // The clicks go to the viewport, where Qt's item views take their mouse events.
  void clickNode(QTreeWidgetItem* item, bool twice = false) {
    QTreeWidget* tree = form->ProtocolTW;
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }
  // A single click comes before the double click, so the row is already selected when the double
  // click arrives.
  void doubleClickLine(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  // Sent without scrolling, so the row must already be in view.
  void clickLine(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }

  test::TempDir dir;
  World world;
  test::RecordingModals modals;
  std::unique_ptr<TKTForm> form;
};

TEST_F(MainWindowTest, DesignedGeometryAtTheMinimumSizeAndAfterAResize) {
  TKTForm& f = open();
  ASSERT_TRUE(f.started());
  EXPECT_EQ(f.outerSize(), (OuterSize{807, 590}));
  const FrameSize frame = frameOf(f);
  // Qt's minimum size excludes the frame, so the designed outer minimum of 807 x 590 is reduced by
  // it.
  EXPECT_EQ(f.minimumSize(), QSize(807 - frame.width, 590 - frame.height));
  expectLayout(f, {807, 590});
  EXPECT_EQ(f.palette().color(QPalette::Window), QColor(64, 160, 208));
  EXPECT_EQ(f.ProgPC->tabBar()->shape(), QTabBar::RoundedSouth);
  // With tabs of the south shape the tab bar has to lie below the page, not merely look that way.
  EXPECT_GT(f.ProgPC->tabBar()->geometry().top(), f.ProtocolTS->geometry().bottom());
  EXPECT_EQ(f.ProgPC->activePageIndex(), 0);
  EXPECT_EQ(f.font().pixelSize(), 13);
  EXPECT_EQ(f.ExitButton->toolTip(), QStringLiteral("Eng 2"));
  EXPECT_EQ(f.MinEdit->minimum(), 0);
  EXPECT_EQ(f.MinEdit->maximum(), 100);
  EXPECT_EQ(f.MinEdit->value(), 1);
  EXPECT_EQ(f.SecEdit->maximum(), 59);
  EXPECT_EQ(f.SecEdit->value(), 0);
  EXPECT_EQ(f.LabelA->text(), QStringLiteral("Input A"));

  // resize() also takes the size without the frame: asking for 1007 less the frame's width gives
  // an outer width of 1007.
  f.resize(1007 - frame.width, 690 - frame.height);
  expectLayout(f, {1007, 690});
  f.resize(500, 400);  // below the minimum: snaps back
  EXPECT_EQ(f.outerSize(), (OuterSize{807, 590}));
}

TEST_F(MainWindowTest, SettingsGiveTheWindowItsSizeAndOrder) {
  test::writeText(dir.path() / "vamo.cff", "Alpha\r\nEng\r\n78\r\n700\r\n1000\r\n948\r\n");
  TKTForm& f = open();
  EXPECT_EQ(f.outerSize(), (OuterSize{1000, 700}));
  expectLayout(f, {1000, 700});
  EXPECT_TRUE(f.OrderRGItem1->isChecked());
  f.ProgPC->setActivePageIndex(1);
  EXPECT_EQ(f.ProgLB->item(0)->text(), QStringLiteral(" Seven (7) [7:00]"));
}

TEST_F(MainWindowTest, StartUpFailuresShowTheirBoxAndWriteNoSettings) {
  struct Case {
    const char* file;
    const char* text;
  };
  // One file is missing in each case, and each has its own message.
  const Case cases[] = {{"vamo.mcb", "Not find data file"},
                        {"ktprot2.spb", "Not find protocol information file"},
                        {"Eng.txt", "Not find language information file"},
                        {"Eng_flag.bmp", "Cannot open file \"Eng_flag.bmp\"."}};
  for (const Case& c : cases) {
    // A folder, world and recorder of its own for each case, so that nothing from an earlier
    // failure is carried on.
    test::TempDir own;
    test::writeWindowWorld(own.path());
    fs::remove(own.path() / c.file);
    World w;
    w.dir = own.path();
    test::RecordingModals m;
    {
      // The form is closed and destroyed within this block, so the check for vamo.cff below covers
      // both moments.
      TKTForm f(w, m);
      EXPECT_FALSE(f.started()) << c.file;
      f.close();
    }
    // Exactly one box: the failed start doesn't go on to report further trouble.
    ASSERT_EQ(m.errors.size(), 1u) << c.file;
    EXPECT_EQ(m.errors[0].first, QString::fromUtf8(c.text));
    EXPECT_FALSE(fs::exists(own.path() / "vamo.cff")) << c.file;
  }
}

TEST_F(MainWindowTest, WrongProtocolHeaderIsReportedAndTheWindowOpensWithoutProtocols) {
  // The file exists but its header is not the expected one. Unlike a missing file, this doesn't
  // stop the start: the message is shown and the tree stays empty.
  test::writeFile(dir.path() / "ktprot2.spb", test::protocolBytes({{{{1}}}}, "QVA", 3));
  TKTForm& f = open();
  ASSERT_TRUE(f.started());
  ASSERT_EQ(modals.errors.size(), 1u);
  EXPECT_EQ(modals.errors[0].second, QStringLiteral("Error"));
  EXPECT_EQ(f.ProtocolTW->topLevelItemCount(), 0);
}

TEST_F(MainWindowTest, CompositionThroughClicksAndDoubleClicks) {
  TKTForm& f = open();
  ASSERT_EQ(f.ProtocolTW->topLevelItemCount(), 2);
  // A branch shows that it opens; its lines are there once it has opened.
  EXPECT_EQ(f.ProtocolTW->topLevelItem(0)->childIndicatorPolicy(),
            QTreeWidgetItem::DontShowIndicatorWhenChildless);
  EXPECT_EQ(f.ProtocolTW->topLevelItem(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  f.ProtocolTW->topLevelItem(1)->setExpanded(true);
  ASSERT_EQ(f.ProtocolTW->topLevelItem(1)->childCount(), 3);
  EXPECT_EQ(f.ProtocolTW->topLevelItem(1)->child(2)->text(0), QStringLiteral("Variant three"));
  f.ProtocolTW->topLevelItem(1)->setExpanded(false);
  EXPECT_EQ(linesOf(f.ControlLB), QStringList{"--- end ---"});
  EXPECT_FALSE(f.DlButton->isEnabled());
  EXPECT_FALSE(f.NewButton->isEnabled());
  EXPECT_FALSE(f.DelButton->isEnabled());
  EXPECT_TRUE(f.StatButton->isEnabled());
  EXPECT_TRUE(f.TestButton->isEnabled());

  // The single variant: a click shows it, "<< Add to Control" replaces the list with it.
  clickNode(f.ProtocolTW->topLevelItem(0));
  EXPECT_EQ(linesOf(f.ProtocolProgLB), (QStringList{"  7  Seven [7:00]", "  3  Three [3:00]"}));
  EXPECT_EQ(linesOf(f.ElectrodeALB), QStringList{"Hands"});
  EXPECT_EQ(linesOf(f.ElectrodeCLB), QStringList{"Neck"});
  QTest::mouseClick(f.ACButton, Qt::LeftButton);
  EXPECT_EQ(linesOf(f.ControlLB), (QStringList{"  7  Seven", "  3  Three", "--- end ---"}));
  EXPECT_EQ(linesOf(f.TimeLB), QStringList{" 10:00"});
  EXPECT_TRUE(f.DlButton->isEnabled());

  // A parent node clears the details, its double click changes nothing.
  QTreeWidgetItem* triple = f.ProtocolTW->topLevelItem(1);
  clickNode(triple, true);
  EXPECT_EQ(f.ProtocolProgLB->count(), 0);
  EXPECT_EQ(f.ElectrodeALB->count(), 0);
  EXPECT_EQ(f.ControlLB->count(), 3);

  // Double click on the second variant replaces the list; the branch opens again with the
  // lines it made the first time.
  triple->setExpanded(true);
  ASSERT_EQ(triple->childCount(), 3);
  clickNode(triple->child(1), true);
  EXPECT_EQ(linesOf(f.ControlLB),
            (QStringList{"  2  Two", " 12  Twelve", "  5  Five", "--- end ---"}));
  EXPECT_EQ(f.ControlLB->currentRow(), 3);

  // Programs page: a double click adds in front of the selected line.
  f.ProgPC->setActivePageIndex(1);
  clickLine(f.ControlLB, 1);
  EXPECT_TRUE(f.DelButton->isEnabled());
  doubleClickLine(f.ProgLB, 0);  // program 1
  EXPECT_EQ(f.ControlLB->item(1)->text(), QStringLiteral("  1  One"));
  EXPECT_EQ(f.ControlLB->currentRow(), 2);
  clickLine(f.ProgLB, 2);  // program 3
  QTest::mouseClick(f.ACButton, Qt::LeftButton);
  EXPECT_EQ(f.ControlLB->item(2)->text(), QStringLiteral("  3  Three"));

  // Pause and wait; an empty pause becomes one second.
  f.MinEdit->setValue(0);
  QTest::mouseClick(f.APButton, Qt::LeftButton);
  EXPECT_EQ(f.SecEdit->value(), 1);
  EXPECT_EQ(f.ControlLB->item(3)->text(), QStringLiteral("Pause 0:01"));
  QTest::mouseClick(f.AWButton, Qt::LeftButton);
  EXPECT_EQ(f.ControlLB->item(4)->text(), QStringLiteral("Wait for key"));
  EXPECT_EQ(linesOf(f.TimeLB), QStringList{" 23:01"});

  // Delete the selected line, then the end line leaves Delete disabled.
  clickLine(f.ControlLB, 0);
  QTest::mouseClick(f.DelButton, Qt::LeftButton);
  EXPECT_EQ(f.ControlLB->item(0)->text(), QStringLiteral("  1  One"));
  clickLine(f.ControlLB, f.ControlLB->count() - 1);
  EXPECT_FALSE(f.DelButton->isEnabled());

  // Filling up to 20 disables the add buttons; New Program enables them again.
  while (world.controlList.count < 20) QTest::mouseClick(f.AWButton, Qt::LeftButton);
  EXPECT_FALSE(f.ACButton->isEnabled());
  EXPECT_FALSE(f.APButton->isEnabled());
  EXPECT_FALSE(f.AWButton->isEnabled());
  QTest::mouseClick(f.NewButton, Qt::LeftButton);
  EXPECT_EQ(linesOf(f.ControlLB), QStringList{"--- end ---"});
  EXPECT_EQ(f.TimeLB->count(), 0);
  EXPECT_TRUE(f.AWButton->isEnabled());
  EXPECT_FALSE(f.DlButton->isEnabled());
}

// The keys do what the clicks do, and no key replaces the list by accident.
TEST_F(MainWindowTest, KeysDeleteAddAndOpenBranches) {
  TKTForm& f = open();
  f.activateWindow();
  QTreeWidgetItem* triple = f.ProtocolTW->topLevelItem(1);
  // Enter opens a branch whose lines were never made.
  f.ProtocolTW->setCurrentItem(triple);
  f.ProtocolTW->setFocus();
  QTest::keyClick(f.ProtocolTW, Qt::Key_Return);
  ASSERT_TRUE(triple->isExpanded());
  ASSERT_EQ(triple->childCount(), 3);
  clickNode(triple->child(1));  // its second variant, not added
  triple->setExpanded(false);
  f.ProtocolTW->setCurrentItem(triple);
  f.ProtocolTW->setFocus();
  QTest::keyClick(f.ProtocolTW, Qt::Key_Return);
  EXPECT_TRUE(triple->isExpanded());
  f.ProtocolTW->setCurrentItem(triple->child(1));
  QTest::keyClick(f.ProtocolTW, Qt::Key_Enter, Qt::KeypadModifier);  // a leaf: nothing
  EXPECT_EQ(world.controlList.count, 0);
  f.ProtocolTW->setCurrentItem(triple);
  QTest::keyClick(f.ProtocolTW, Qt::Key_Return);
  EXPECT_FALSE(triple->isExpanded());
  EXPECT_EQ(world.controlList.count, 0);

  // Enter on a program adds it at the selected line, as its double click does.
  f.ProgPC->setActivePageIndex(1);
  clickLine(f.ProgLB, 2);  // program 3
  QTest::keyClick(f.ProgLB, Qt::Key_Return);
  QTest::keyClick(f.ProgLB, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(linesOf(f.ControlLB), (QStringList{"  3  Three", "  3  Three", "--- end ---"}));

  // Delete removes the selected item; on the end line it does nothing, as the button can't.
  clickLine(f.ControlLB, 0);
  QTest::keyClick(f.ControlLB, Qt::Key_Delete);
  EXPECT_EQ(linesOf(f.ControlLB), (QStringList{"  3  Three", "--- end ---"}));
  clickLine(f.ControlLB, 1);
  ASSERT_FALSE(f.DelButton->isEnabled());
  QTest::keyClick(f.ControlLB, Qt::Key_Delete);
  EXPECT_EQ(world.controlList.count, 1);

  // Space and Enter press the focused button; a disabled one takes neither.
  f.NewButton->setFocus();
  QTest::keyClick(f.NewButton, Qt::Key_Space);
  EXPECT_EQ(world.controlList.count, 0);
  f.AWButton->setFocus();
  QTest::keyClick(f.AWButton, Qt::Key_Space);
  EXPECT_EQ(world.controlList.count, 1);
  QTest::keyClick(f.AWButton, Qt::Key_Return);
  QTest::keyClick(f.AWButton, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(world.controlList.count, 3);
  f.NewButton->setFocus();
  QTest::keyClick(f.NewButton, Qt::Key_Return);
  EXPECT_EQ(world.controlList.count, 0);
  ASSERT_FALSE(f.NewButton->isEnabled());
  QTest::keyClick(f.NewButton, Qt::Key_Return);
  EXPECT_EQ(world.controlList.count, 0);
}

// On the Protocols page Space on a node, and Enter on a node without children, do what a click
// does: the details show, and "<< Add to Control" takes that variant. The arrows alone change
// nothing, and Enter on a branch opens and closes it.
TEST_F(MainWindowTest, TreeKeysDoWhatAClickDoes) {
  TKTForm& f = open();
  f.activateWindow();
  QTreeWidgetItem* single = f.ProtocolTW->topLevelItem(0);
  QTreeWidgetItem* triple = f.ProtocolTW->topLevelItem(1);
  triple->setExpanded(true);
  ASSERT_EQ(triple->childCount(), 3);
  const QStringList singleLines{"  7  Seven [7:00]", "  3  Three [3:00]"};
  const QStringList secondLines{"  2  Two [2:00]", " 12  Twelve [12:00]", "  5  Five [5:00]"};
  struct Case {
    const char* name;
    QTreeWidgetItem* from;      // the node the details were shown for first (by a click)
    QTreeWidgetItem* at;        // the node the keys go to
    Qt::Key key;                // then pressed there; Key_unknown: the arrows only
    QStringList details;        // what ProtocolProgLB then shows
    bool expandedAfter = true;  // the branch's state after the key
  };
  const Case cases[] = {
      {"arrow down alone", single, triple->child(1), Qt::Key_unknown, singleLines},
      {"space on a variant", single, triple->child(1), Qt::Key_Space, secondLines},
      {"enter on a variant", single, triple->child(1), Qt::Key_Return, secondLines},
      {"enter on a single protocol", triple->child(1), single, Qt::Key_Return, singleLines},
      {"space on a single protocol", triple->child(1), single, Qt::Key_Space, singleLines},
      {"space on a branch", single, triple, Qt::Key_Space, {}},
      {"enter on a branch", single, triple, Qt::Key_Return, singleLines, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    triple->setExpanded(true);
    clickNode(c.from);
    f.ProtocolTW->setFocus();
    f.ProtocolTW->setCurrentItem(c.at);  // where the arrows take the selection
    if (c.key != Qt::Key_unknown) QTest::keyClick(f.ProtocolTW, c.key);
    EXPECT_EQ(linesOf(f.ProtocolProgLB), c.details);
    EXPECT_EQ(triple->isExpanded(), c.expandedAfter);
    EXPECT_EQ(world.controlList.count, 0);  // no key replaces the list
  }
  // After Space on a variant, "<< Add to Control" takes it, as after a click.
  triple->setExpanded(true);
  f.ProtocolTW->setCurrentItem(triple->child(1));
  QTest::keyClick(f.ProtocolTW, Qt::Key_Space);
  f.ACButton->setFocus();
  QTest::keyClick(f.ACButton, Qt::Key_Return);
  EXPECT_EQ(linesOf(f.ControlLB),
            (QStringList{"  2  Two", " 12  Twelve", "  5  Five", "--- end ---"}));
}

// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z, and the menu's entries: a variant's replacement is undone to
// the very list composed before it, with its selection and its buttons' states.
TEST_F(MainWindowTest, UndoAndRedoTheControlList) {
  TKTForm& f = open();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.ProgPC->setActivePageIndex(1);
  for (int i = 0; i < kMaxControlItems - 1; ++i) QTest::mouseClick(f.AWButton, Qt::LeftButton);
  doubleClickLine(f.ProgLB, 0);  // the 20th item: the add buttons are disabled
  clickLine(f.ControlLB, 3);
  struct Look {
    QStringList lines, total;
    int row;
    bool add, del, dl, newer;
    bool operator==(const Look&) const = default;
  };
  const auto look = [&f] {
    return Look{linesOf(f.ControlLB),    linesOf(f.TimeLB),        f.ControlLB->currentRow(),
                f.ACButton->isEnabled(), f.DelButton->isEnabled(), f.DlButton->isEnabled(),
                f.NewButton->isEnabled()};
  };
  const Look composed = look();
  ASSERT_FALSE(composed.add);
  ASSERT_TRUE(composed.del);

  f.ProgPC->setActivePageIndex(0);
  f.ProtocolTW->topLevelItem(0)->setExpanded(true);
  clickNode(f.ProtocolTW->topLevelItem(0), true);  // replaces the whole list
  const Look replaced = look();
  ASSERT_EQ(replaced.lines, (QStringList{"  7  Seven", "  3  Three", "--- end ---"}));

  f.ControlLB->setFocus();
  QTest::keyClick(f.ControlLB, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(look(), composed);
  QTest::keyClick(f.ControlLB, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(look(), replaced);
  QTest::keyClick(f.ControlLB, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(f.ControlLB, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(look(), replaced);

  // The menu's entries, enabled when there is a step to take.
  QMenu* menu = f.controlListMenu();
  QAction* undo = menu->findChild<QAction*>("UndoItem");
  QAction* redo = menu->findChild<QAction*>("RedoItem");
  ASSERT_TRUE(undo != nullptr && redo != nullptr);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  undo->trigger();
  EXPECT_EQ(look(), composed);
  menu = f.controlListMenu();
  EXPECT_TRUE(menu->findChild<QAction*>("RedoItem")->isEnabled());
  menu->findChild<QAction*>("RedoItem")->trigger();
  EXPECT_EQ(look(), replaced);
}

// "<< Add to Control" says what it does on each page: it adds on the program page and replaces
// on the Protocols page.
TEST_F(MainWindowTest, TheAddButtonsHintFollowsThePage) {
  TKTForm& f = open();
  EXPECT_EQ(f.ACButton->toolTip(),
            QStringLiteral("Replaces the control list by the programs of the selected variant."));
  f.ProgPC->setActivePageIndex(1);
  EXPECT_EQ(f.ACButton->toolTip(), QStringLiteral("Eng 12"));
  f.ProgPC->setActivePageIndex(0);
  EXPECT_TRUE(f.ACButton->toolTip().startsWith("Replaces"));
}

// Tab goes through the controls in the order the window reads, each library page in its turn.
TEST_F(MainWindowTest, TabFollowsTheLayout) {
  TKTForm& f = open();
  const auto chain = [&f] {
    QStringList names;
    QWidget* w = f.nextInFocusChain();
    for (int guard = 0; guard < 200 && w != &f; ++guard, w = w->nextInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&f) && w->isEnabled() &&
          !w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) {
        names.append(w->objectName());
      }
    }
    return names;
  };
  // The read-only boxes (electrodes, total time) are no stops.
  const QStringList right{"ControlLB",    "ACButton",     "APButton",   "MinEdit",
                          "SecEdit",      "AWButton",     "TestButton", "FlagImage",
                          "OrderRGItem0", "OrderRGItem1", "StatButton", "ExitButton"};  // New,
  // Delete and Download: disabled while empty
  EXPECT_EQ(chain(), QStringList({"ProtocolTW", "ProtocolProgLB", "ProgPCTabs"}) + right);
  f.ProgPC->setActivePageIndex(1);
  EXPECT_EQ(chain(), QStringList({"ProgLB", "ProgPCTabs"}) + right);
}

TEST_F(MainWindowTest, TheJournalOpensFromTheListMenu) {
  TKTForm& f = open();
  QMenu* menu = f.controlListMenu();
  ASSERT_NE(menu, nullptr);
  QAction* journal = menu->findChild<QAction*>("JournalItem");
  ASSERT_NE(journal, nullptr);
  journal->trigger();
  QApplication::processEvents();  // it opens once the menu's activation is over
  JournalWindow* shown = f.journalDesk().journalWindow();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("Run journal"));
  EXPECT_FALSE(shown->isModal());  // the main window goes on beside it
  shown->close();
}

TEST_F(MainWindowTest, SavedListsThroughTheMenuAndADrop) {
  TKTForm& f = open();
  QMenu* menu = f.controlListMenu();
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (QAction* a : menu->actions()) captions.append(a->text());
  // The sample world's languages don't have the menu's places: their built-in English shows.
  EXPECT_EQ(captions, (QStringList{QString::fromUtf16(u"Open list\u2026"),
                                   QString::fromUtf16(u"Save list as\u2026"),
                                   QString::fromUtf16(u"Journal\u2026"), "", "Undo", "Redo"}));
  EXPECT_FALSE(menu->actions()[1]->isEnabled());  // nothing to save yet
  EXPECT_FALSE(menu->actions()[4]->isEnabled());  // nor to undo or redo
  EXPECT_FALSE(menu->actions()[5]->isEnabled());
  // The menu key brings it up on the list, and Ctrl+O and Ctrl+S are the window's.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                        f.ControlLB->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(f.ControlLB, &key);
  QMenu* shown = f.findChild<QMenu*>("ControlListMenu");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  shown->close();
  QStringList keys;
  for (const QShortcut* shortcut : f.findChildren<QShortcut*>()) {
    keys.append(shortcut->key().toString());
  }
  EXPECT_TRUE(keys.contains("Ctrl+O") && keys.contains("Ctrl+S")) << keys.join(" ").toStdString();

  f.ProgPC->setActivePageIndex(1);
  doubleClickLine(f.ProgLB, 0);
  QTest::mouseClick(f.AWButton, Qt::LeftButton);
  const QStringList composed = linesOf(f.ControlLB);
  const fs::path file = dir.path() / "Daily & night.json";
  ASSERT_TRUE(f.shell().saveList(file));
  QTest::mouseClick(f.NewButton, Qt::LeftButton);

  menu = f.controlListMenu();
  // open, save, the journal, undo and redo, and the list saved, each group after a separator
  ASSERT_EQ(menu->actions().size(), 8);
  QAction* recent = menu->actions()[7];
  EXPECT_EQ(recent->text(), "&1 " + QString::fromStdString(file.string()).replace("&", "&&"));
  recent->trigger();
  QApplication::processEvents();
  EXPECT_EQ(linesOf(f.ControlLB), composed);

  // A file dropped on the window opens once the drop is over; a refused one leaves the list.
  QTest::mouseClick(f.NewButton, Qt::LeftButton);
  const auto drop = [&f](const fs::path& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &dropped);
    QApplication::processEvents();
  };
  drop(file);
  EXPECT_EQ(linesOf(f.ControlLB), composed);
  test::writeText(dir.path() / "notes.json", "[]");
  drop(dir.path() / "notes.json");
  EXPECT_EQ(linesOf(f.ControlLB), composed);
  ASSERT_EQ(modals.errors.size(), 1u);
  EXPECT_TRUE(modals.errors[0].first.startsWith("The file is not a saved control list."));
}

// Plays the operator's part in the next file dialog that opens, from inside its modal loop: the
// handler is posted again on each turn of the event loop until the dialog is there.
void whenFileDialogOpens(std::function<void(QFileDialog&)> handle, int turnsLeft = 10000) {
  QMetaObject::invokeMethod(
      qApp,
      [handle = std::move(handle), turnsLeft]() mutable {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
          handle(*dialog);
        } else if (turnsLeft > 0) {
          whenFileDialogOpens(std::move(handle), turnsLeft - 1);
        } else {
          ADD_FAILURE() << "no file dialog opened";
        }
      },
      Qt::QueuedConnection);
}

// The menu's items go through a real click on the shown menu; the file dialog (Qt's own) opens
// only after the menu has closed and the click's activation has returned, and the menu is not
// deleted under it.
TEST_F(MainWindowTest, FileDialogsOfTheListMenuOpenAfterTheMenuHasClosed) {
  // Saved lists start in a folder of their own among the documents.
  const char* oldDocuments = std::getenv("XDG_DOCUMENTS_DIR");
  const std::optional<std::string> keptDocuments =
      oldDocuments ? std::optional<std::string>(oldDocuments) : std::nullopt;
  qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString((dir.path() / "documents").string()));
  TKTForm& f = open();
  f.ProgPC->setActivePageIndex(1);
  doubleClickLine(f.ProgLB, 0);
  QTest::mouseClick(f.AWButton, Qt::LeftButton);
  const QStringList composed = linesOf(f.ControlLB);
  const fs::path lists = dir.path() / "documents" / "vamo";
  const fs::path file = lists / "evening.vamolist";

  struct Case {
    const char* item;
    std::function<void(QFileDialog&)> answer;
  };
  const Case cases[] = {
      {"SaveListItem",
       [&](QFileDialog& dialog) {
         EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
         EXPECT_EQ(pathFromQt(dialog.directory().absolutePath()), lists);
         EXPECT_EQ(dialog.nameFilters(), QStringList{"Control lists (*.vamolist *.json)"});
         dialog.selectFile(QString::fromStdString((lists / "evening").string()));
         static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, as its button does
       }},
      {"OpenListItem",
       [&](QFileDialog& dialog) {
         EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
         EXPECT_EQ(dialog.nameFilters(), QStringList{"Control lists (*.vamolist *.json)"});
         dialog.selectFile(QString::fromStdString(file.string()));
         static_cast<QDialog&>(dialog).accept();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    if (std::string_view(c.item) == "OpenListItem") {
      QTest::mouseClick(f.NewButton, Qt::LeftButton);
      ASSERT_EQ(linesOf(f.ControlLB), QStringList{"--- end ---"});
    }
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          f.ControlLB->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f.ControlLB, &key);
    QPointer<QMenu> menu = f.findChild<QMenu*>("ControlListMenu");
    ASSERT_TRUE(menu && menu->isVisible());
    QAction* action = menu->findChild<QAction*>(c.item);
    ASSERT_NE(action, nullptr);
    bool activationOver = false;
    bool dialogSeen = false;
    // Connected after the item's own handler: it runs once that handler has returned.
    QObject::connect(action, &QAction::triggered, &f, [&activationOver] { activationOver = true; });
    whenFileDialogOpens([&](QFileDialog& dialog) {
      dialogSeen = true;
      EXPECT_TRUE(activationOver);
      EXPECT_TRUE(menu && !menu->isVisible());
      // What a platform's own modal loop may do meanwhile: run the deferred deletions.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      c.answer(dialog);
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    for (int turn = 0; turn < 100 && !dialogSeen; ++turn) QApplication::processEvents();
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(menu);  // it stays until the next menu replaces it
  }
  EXPECT_TRUE(fs::is_regular_file(file));  // the extension added to the name typed
  EXPECT_EQ(linesOf(f.ControlLB), composed);
  EXPECT_TRUE(modals.errors.empty());
  if (keptDocuments) {
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(*keptDocuments));
  } else {
    qunsetenv("XDG_DOCUMENTS_DIR");
  }
}

// A list handed over by a later start opens as Open list opens it, but not while a device dialog
// is open: then once it has closed. A refused one says why.
TEST_F(MainWindowTest, AHandedListOpensOnceNoDeviceDialogIsOpen) {
  TKTForm& f = open();
  f.ProgPC->setActivePageIndex(1);
  doubleClickLine(f.ProgLB, 0);
  QTest::mouseClick(f.AWButton, Qt::LeftButton);
  const QStringList composed = linesOf(f.ControlLB);
  const fs::path file = dir.path() / "handed.json";  // a list saved before lists had their own
  ASSERT_TRUE(f.shell().saveList(file));
  QTest::mouseClick(f.NewButton, Qt::LeftButton);
  const QStringList empty = linesOf(f.ControlLB);

  f.openHandedList(file);
  QApplication::processEvents();
  EXPECT_EQ(linesOf(f.ControlLB), composed);

  QTest::mouseClick(f.NewButton, Qt::LeftButton);
  QWidget* dialog = f.versionForm();
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  f.openHandedList(file);
  for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
  EXPECT_EQ(linesOf(f.ControlLB), empty);  // the dialog is still open
  dialog->hide();
  QApplication::processEvents();
  EXPECT_EQ(linesOf(f.ControlLB), composed);

  test::writeText(dir.path() / "notes.vamolist", "{}");
  f.openHandedList(dir.path() / "notes.vamolist");
  QApplication::processEvents();
  EXPECT_EQ(linesOf(f.ControlLB), composed);
  ASSERT_EQ(modals.errors.size(), 1u);
  EXPECT_TRUE(modals.errors[0].first.startsWith("The file is not a saved control list."));
}

// A click below the lines selects nothing new: the highlight stays where it was, and what is
// highlighted is what Delete removes.
TEST_F(MainWindowTest, AClickBelowTheLinesKeepsTheLineThatDeleteRemoves) {
  TKTForm& f = open();
  // 100 minutes and 59 seconds are the highest values the two fields take.
  f.MinEdit->setValue(100);
  f.SecEdit->setValue(59);
  QTest::mouseClick(f.APButton, Qt::LeftButton);
  QTest::mouseClick(f.AWButton, Qt::LeftButton);
  ASSERT_EQ(linesOf(f.ControlLB), (QStringList{"Pause 100:59", "Wait for key", "--- end ---"}));
  clickLine(f.ControlLB, 0);
  // Three pixels above the bottom edge of the viewport; the assertion after it makes sure no line
  // reaches that far down.
  const QPoint below(10, f.ControlLB->viewport()->height() - 3);
  ASSERT_FALSE(f.ControlLB->indexAt(below).isValid());
  // Qt's item views choose what a click does to the selection partly by the modifier keys, so a
  // click with Ctrl is tried as well as a plain one.
  for (Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ControlModifier}}) {
    QTest::mouseClick(f.ControlLB->viewport(), Qt::LeftButton, modifiers, below);
    // In Qt the selected items and the current row are separate states and can differ, so both are
    // checked.
    ASSERT_EQ(f.ControlLB->selectedItems().size(), 1);
    EXPECT_EQ(f.ControlLB->selectedItems().front()->text(), QStringLiteral("Pause 100:59"));
    EXPECT_EQ(f.ControlLB->currentRow(), 0);
    EXPECT_TRUE(f.DelButton->isEnabled());
  }
  QTest::mouseClick(f.DelButton, Qt::LeftButton);
  EXPECT_EQ(linesOf(f.ControlLB), (QStringList{"Wait for key", "--- end ---"}));
  // The line that moved up into the freed row is now selected, and a further Delete would remove
  // it.
  ASSERT_EQ(f.ControlLB->selectedItems().size(), 1);
  EXPECT_EQ(f.ControlLB->selectedItems().front()->text(), QStringLiteral("Wait for key"));
}

// A size no screen holds: the window starts at most screen-sized, paints, and writes back on
// close a size that fits.
TEST_F(MainWindowTest, AHugeSizeInTheSettingsStartsAScreenSizedWindow) {
  test::writeText(dir.path() / "vamo.cff", "Num\r\nEng\r\n78\r\n99999\r\n99999\r\n948\r\n");
  TKTForm& f = open();
  ASSERT_TRUE(f.started());
  const QSize area = f.screen()->availableGeometry().size();
  // The expected size comes from the same fitting function, given the screen's free area, so the
  // test holds on a screen of any size.
  EXPECT_EQ(f.outerSize(), fitOuterSize({99999, 99999}, {area.width(), area.height()}));
  // Grabbing renders the window into a pixmap, which shows that painting works at this size.
  EXPECT_FALSE(f.grab().isNull());
  QTest::mouseClick(f.ExitButton, Qt::LeftButton);
  const Settings back = loadSettings(dir.path() / "vamo.cff");
  const OuterSize written{back.windowWidth, back.windowHeight};
  EXPECT_EQ(written, f.outerSize());
  // On a screen smaller than the design the minimum of 807 x 590 wins, hence the larger of the two
  // as the limit.
  EXPECT_LE(written.width, std::max(area.width(), 807));
  EXPECT_LE(written.height, std::max(area.height(), 590));
}

// The list is filled while its page is shown; an order chosen on the other page shows with it.
TEST_F(MainWindowTest, OrderRadioGroupRefillsTheProgramList) {
  TKTForm& f = open();
  f.ProgPC->setActivePageIndex(1);
  EXPECT_EQ(f.ProgLB->item(0)->text(), QStringLiteral("  1.  One [1:00]"));
  QTest::mouseClick(f.OrderRGItem1, Qt::LeftButton);
  EXPECT_EQ(linesOf(f.ProgLB).first(), QStringLiteral(" Seven (7) [7:00]"));
  EXPECT_EQ(f.ProgLB->count(), 6);
  QTest::mouseClick(f.ProgPC->tabBar(), Qt::LeftButton, {},
                    f.ProgPC->tabBar()->tabRect(0).center());
  ASSERT_EQ(f.ProgPC->activePageIndex(), 0);
  QTest::mouseClick(f.OrderRGItem0, Qt::LeftButton);
  QTest::mouseClick(f.ProgPC->tabBar(), Qt::LeftButton, {},
                    f.ProgPC->tabBar()->tabRect(1).center());
  ASSERT_EQ(f.ProgPC->activePageIndex(), 1);
  EXPECT_EQ(linesOf(f.ProgLB).first(), QStringLiteral("  1.  One [1:00]"));
  EXPECT_EQ(f.ProgLB->count(), 6);
}

TEST_F(MainWindowTest, LanguageSwitchThroughTheFlagAndTheDialog) {
  TKTForm& f = open();
  // A dialog made later registers and gets its texts now and on each switch.
  QDialog download(&f);
  auto* start = new QPushButton(&download);
  start->setObjectName(QStringLiteral("StartButton"));
  f.addDialog(&download, DialogId::Download);
  EXPECT_EQ(download.windowTitle(), QStringLiteral("Download"));
  ASSERT_NE(f.dlForm(), nullptr);
  EXPECT_EQ(f.dlForm()->windowTitle(), QStringLiteral("Download"));

  clickNode(f.ProtocolTW->topLevelItem(0));
  f.ProgPC->setActivePageIndex(1);
  doubleClickLine(f.ProgLB, 0);
  f.ProgPC->setActivePageIndex(0);
  ASSERT_EQ(f.ProtocolProgLB->count(), 2);

  TLangForm* lang = f.langForm();
  ASSERT_NE(lang, nullptr);
  EXPECT_EQ(lang->LanguageBox->count(), 3);
  EXPECT_EQ(lang->LanguageBox->itemText(2), QString::fromUtf8("Fran\u00E7ais"));
  EXPECT_EQ(lang->LanguageBox->currentIndex(), 0);

  // Cancel changes nothing.
  modals.answer = [](QDialog& d) {
    QTest::mouseClick(static_cast<TLangForm&>(d).CancelButton, Qt::LeftButton);
  };
  QTest::mouseClick(f.FlagImage, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(modals.dialogsRun, 1);
  EXPECT_EQ(f.ExitButton->text(), QStringLiteral("Eng 1"));
  EXPECT_EQ(f.ProtocolProgLB->count(), 2);

  modals.answer = [](QDialog& d) {
    auto& l = static_cast<TLangForm&>(d);
    l.LanguageBox->setCurrentIndex(1);
    QTest::mouseClick(l.OKButton, Qt::LeftButton);
  };
  QTest::mouseClick(f.FlagImage, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(f.ExitButton->text(), QStringLiteral("Deu 1"));
  EXPECT_EQ(f.ExitButton->toolTip(), QStringLiteral("Deu 2"));
  EXPECT_EQ(f.OrderRGItem1->text(), QStringLiteral("Deu 37"));
  EXPECT_EQ(f.ProgPC->tabBar()->tabText(1), QStringLiteral("Deu 29"));
  EXPECT_EQ(f.ControlGB->title(), QStringLiteral("Deu 24"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("vamo " VAMO_VERSION));
  EXPECT_EQ(f.LabelA->text(), QStringLiteral("Input A"));
  EXPECT_EQ(f.FlagImage->pixmap().toImage().pixelColor(1, 1), QColor(Qt::yellow));
  EXPECT_EQ(f.ProtocolTW->topLevelItem(0)->text(0), QStringLiteral("Einzeln"));
  EXPECT_EQ(f.ProtocolProgLB->count(), 0);
  EXPECT_EQ(f.ElectrodeALB->count(), 0);
  EXPECT_EQ(linesOf(f.ControlLB), (QStringList{"  1  Eins", "--- Ende ---"}));
  EXPECT_EQ(download.windowTitle(), QStringLiteral("Herunterladen"));
  EXPECT_EQ(f.dlForm()->windowTitle(), QStringLiteral("Herunterladen"));
  EXPECT_EQ(start->text(), QString());
  EXPECT_EQ(world.settings.code(), "Deu");
  EXPECT_EQ(world.settings.charWidth, 60);
  EXPECT_TRUE(modals.errors.empty());

  f.close();
  EXPECT_EQ(readAll(dir.path() / "vamo.cff"), "Num\r\nDeu\r\n60\r\n590\r\n807\r\n948\r\n");
}

// The dialogs are built when first opened, not at start-up: one built after a language switch
// has the new language's texts at once, as if it had been built at start and switched with the
// rest; the language list is the one read at start-up, whatever the file holds by then.
TEST_F(MainWindowTest, DialogsAreBuiltWhenFirstOpenedInTheCurrentLanguage) {
  TKTForm& f = open();
  // Must come before the first call of dlForm, langForm and the like, as each of them builds its
  // dialog on first use.
  EXPECT_TRUE(f.findChildren<QDialog*>().isEmpty());
  TDlForm* download = f.dlForm();  // with the two it shows
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(f.findChildren<QDialog*>().size(), 3);
  EXPECT_EQ(download->windowTitle(), QStringLiteral("Download"));

  // Removed before the language dialog is first built, so its entries can only come from what was
  // read at the start.
  fs::remove(dir.path() / "language.def");  // read at start-up: the dialog still offers it
  modals.answer = [](QDialog& d) {
    auto& l = static_cast<TLangForm&>(d);
    l.LanguageBox->setCurrentIndex(1);
    QTest::mouseClick(l.OKButton, Qt::LeftButton);
  };
  QTest::mouseClick(f.FlagImage, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(world.settings.code(), "Deu");
  EXPECT_EQ(download->windowTitle(), QStringLiteral("Herunterladen"));  // built before: switched
  // Built after: already in German, so putting the German texts on it changes nothing.
  for (const auto& [dialog, id] : {std::pair<QWidget*, DialogId>{f.statForm(), DialogId::Status},
                                   {f.stwForm(), DialogId::SelfTest}}) {
    ASSERT_NE(dialog, nullptr);
    // Tooltips, button texts and the title are noted before and after the texts are applied once
    // more. Equal lists mean the dialog had them already.
    QStringList before;
    for (const QWidget* w : dialog->findChildren<QWidget*>()) before << w->toolTip();
    for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) before << b->text();
    before << dialog->windowTitle();
    vamo::applyDialogTexts(*dialog, id, world.texts);
    QStringList after;
    for (const QWidget* w : dialog->findChildren<QWidget*>()) after << w->toolTip();
    for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) after << b->text();
    after << dialog->windowTitle();
    EXPECT_EQ(before, after);
  }
  // Two calls must give the same pointer.
  EXPECT_EQ(f.versionForm(), f.versionForm());  // built once
}

TEST_F(MainWindowTest, LanguageDialogWithoutAListOffersNothing) {
  // Has to go before open(), since the language list is read when the window starts.
  fs::remove(dir.path() / "language.def");
  TKTForm& f = open();
  TLangForm* lang = f.langForm();
  EXPECT_EQ(lang->LanguageBox->count(), 0);
  EXPECT_FALSE(lang->OKButton->isEnabled());
  EXPECT_EQ(lang->windowTitle(), QStringLiteral("Select language"));
  modals.answer = [](QDialog& d) {
    // Qt ignores a click on a disabled button, so the dialog ends without a choice and the
    // language stays Eng.
    QTest::mouseClick(static_cast<TLangForm&>(d).OKButton, Qt::LeftButton);  // disabled
  };
  QTest::mouseClick(f.FlagImage, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(modals.dialogsRun, 1);
  EXPECT_EQ(world.settings.code(), "Eng");
}

TEST_F(MainWindowTest, LanguageDialogWithNoEntrySelectedChoosesNothing) {
  // The list offers only Deu while the settings say Eng, so no entry matches the current language
  // and none is selected.
  test::writeText(dir.path() / "language.def", "Deu Deutsch 60\r\n");
  TKTForm& f = open();
  EXPECT_EQ(f.langForm()->LanguageBox->currentIndex(), -1);
  modals.answer = [](QDialog& d) {
    QTest::mouseClick(static_cast<TLangForm&>(d).OKButton, Qt::LeftButton);
  };
  QTest::mouseClick(f.FlagImage, Qt::LeftButton, {}, QPoint(5, 5));
  // OK without a selected entry gives no choice at all, rather than the first entry.
  EXPECT_FALSE(f.langForm()->choice().has_value());
  EXPECT_EQ(f.ExitButton->text(), QStringLiteral("Eng 1"));
}

// Also in a folder whose name is no UTF-8 where names are bytes: the flag is read all the same.
TEST(MainWindowOnSampleData, StartsWithoutAnyMessage) {
  test::application();
  const fs::path data = VAMO_SAMPLE_DATA_DIR;
  std::vector<fs::path> folders{"plain"};
#ifndef _WIN32
  folders.emplace_back("d\xE9mo \xFF");
#endif
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.native());
    test::TempDir temp;
    const fs::path dir = temp.path() / folder;
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(data)) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    World world;
    world.dir = dir;
    test::RecordingModals modals;
    TKTForm form(world, modals);
    form.show();
    ASSERT_TRUE(form.started());
    EXPECT_TRUE(modals.errors.empty());
    EXPECT_GT(form.ProtocolTW->topLevelItemCount(), 0);
    form.ProgPC->setActivePageIndex(1);
    EXPECT_GT(form.ProgLB->count(), 0);
    EXPECT_FALSE(form.FlagImage->pixmap().isNull());
    EXPECT_GT(form.langForm()->LanguageBox->count(), 1);
  }
}

TEST_F(MainWindowTest, DialogTextsGoToTheirControlsByNumber) {
  test::application();
  LanguageTexts texts;
  // Each text is its own number, so an expected "t27" says directly that the control takes text
  // 27.
  for (int n = 0; n < kDialogTextCount; ++n) {
    texts.dialogTexts[static_cast<size_t>(n)] = u"t" + fromAscii(std::to_string(n));
  }
  QDialog status;
  auto* label1 = new QLabel(QStringLiteral("Total time:"), &status);
  label1->setObjectName(QStringLiteral("Label1"));
  auto* label3 = new QLabel(&status);
  label3->setObjectName(QStringLiteral("Label3"));
  auto* group = new QGroupBox(&status);
  group->setObjectName(QStringLiteral("GroupBox3"));
  auto* close = new QPushButton(&status);
  close->setObjectName(QStringLiteral("CloseButton"));
  auto* wrc = new QPushButton(QStringLiteral("Wait"), &status);
  wrc->setObjectName(QStringLiteral("WRCButton"));
  applyDialogTexts(status, DialogId::Status, texts);
  EXPECT_EQ(status.windowTitle(), QStringLiteral("t23"));
  EXPECT_EQ(label1->text(), QStringLiteral("t27"));
  // Two labels take the same text 27, so a number can serve more than one control.
  EXPECT_EQ(label3->text(), QStringLiteral("t27"));
  EXPECT_EQ(group->title(), QStringLiteral("t29"));
  EXPECT_EQ(close->text(), QStringLiteral("t38"));
  EXPECT_EQ(close->toolTip(), QStringLiteral("t39"));
  EXPECT_EQ(wrc->text(), QStringLiteral("Wait"));  // the status dialog sets it as it runs

  // A language without dialog texts leaves them empty.
  applyDialogTexts(status, DialogId::Status, LanguageTexts{});
  // The earlier "t23" and "t27" are replaced by empty strings and don't stay behind.
  EXPECT_EQ(status.windowTitle(), QString());
  EXPECT_EQ(label1->text(), QString());
}

TEST_F(MainWindowTest, ClosingWritesTheSettings) {
  struct Case {
    bool maximised;
    const char* file;
  };
  // A maximised window writes the designed 807 x 590, neither its size on screen nor the 900 x 650
  // it was given before.
  const Case cases[] = {{false, "Num\r\nEng\r\n78\r\n650\r\n900\r\n948\r\n"},
                        {true, "Num\r\nEng\r\n78\r\n590\r\n807\r\n948\r\n"}};
  for (const Case& c : cases) {
    // Without this, the second case would start from the 900 x 650 the first one wrote, and a file
    // left from that close could pass for a new one.
    fs::remove(dir.path() / "vamo.cff");
    TKTForm& f = open();
    // 16 and 38 are the width and height of the designed frame: a size of 884 x 612 without it is
    // written as 900 x 650, the outer size.
    f.resize(900 - 16, 650 - 38);
    if (c.maximised) f.showMaximized();
    QTest::mouseClick(f.ExitButton, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    // Compared as a whole, so the order of the lines and their endings count too.
    EXPECT_EQ(readAll(dir.path() / "vamo.cff"), c.file) << c.maximised;
  }
}

}  // namespace
}  // namespace vamo

namespace vamo {
namespace {

// Every control the keyboard reaches, in the main window and in each dialog, is ringed by the
// focus mark when it has the focus; on each side where the mark meets the window's face, its
// outer ring and the face have a contrast of at least 3:1 (measured on the drawn pixels).
TEST_F(MainWindowTest, EveryFocusableControlGetsAMarkThatStandsOut) {
  TKTForm& f = open();
  std::vector<QWidget*> windows{&f,           f.dlForm(),      f.wForm(),   f.stwForm(),
                                f.statForm(), f.versionForm(), f.langForm()};
  int marked = 0;
  for (QWidget* window : windows) {
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !w->isEnabled() ||
          w->focusProxy() != nullptr) {
        continue;
      }
      const std::string name =
          window->objectName().toStdString() + "." + w->objectName().toStdString();
      w->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      ASSERT_EQ(QApplication::focusWidget(), w) << name;
      FocusMark* mark = focusMarkOf(*w);
      ASSERT_NE(mark, nullptr) << name;
      EXPECT_EQ(mark->control(), w) << name;
      EXPECT_TRUE(mark->isVisible()) << name;
      const QImage shot = window->grab().toImage();
      const QRect ring(mark->mapTo(window, QPoint(0, 0)), mark->size());
      EXPECT_TRUE(ring.contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()))) << name;
      // The middle of each side: the outer ring's pixel and the face's just outside it.
      const QPoint sides[][2] = {
          {QPoint(ring.left(), ring.center().y()), QPoint(ring.left() - 1, ring.center().y())},
          {QPoint(ring.right(), ring.center().y()), QPoint(ring.right() + 1, ring.center().y())},
          {QPoint(ring.center().x(), ring.top()), QPoint(ring.center().x(), ring.top() - 1)},
          {QPoint(ring.center().x(), ring.bottom()), QPoint(ring.center().x(), ring.bottom() + 1)},
      };
      const qreal ratio = shot.devicePixelRatio();
      int measured = 0;
      for (const auto& side : sides) {
        const QPoint on = (QPointF(side[0]) * ratio).toPoint();
        const QPoint out = (QPointF(side[1]) * ratio).toPoint();
        if (!shot.rect().contains(on) || !shot.rect().contains(out)) continue;
        ++measured;
        EXPECT_GE(contrastRatio(shot.pixelColor(on), shot.pixelColor(out)), 3.0)
            << name << " at " << side[0].x() << "," << side[0].y();
      }
      EXPECT_GT(measured, 0) << name;
      ++marked;
    }
    window->hide();
  }
  EXPECT_GT(marked, 20);
}

// The selected line of the control list and the status dialog's current line keep the active
// selection colours when their list loses the focus.
TEST_F(MainWindowTest, SelectedLinesKeepTheirColoursWithoutTheFocus) {
  TKTForm& f = open();
  for (QWidget* list :
       {static_cast<QWidget*>(f.ControlLB), static_cast<QWidget*>(f.statForm()->ListBox1)}) {
    const QPalette p = list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
      EXPECT_EQ(p.color(QPalette::Inactive, role), p.color(QPalette::Active, role))
          << list->objectName().toStdString();
    }
  }
  EXPECT_GE(contrastRatio(Qt::black, QColor(64, 160, 208)), 3.0);  // the mark on the blue face
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}

}  // namespace
}  // namespace vamo
