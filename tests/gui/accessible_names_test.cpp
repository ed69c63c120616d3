// Every control of every window has a name that assistive technology reads, in each sample
// language: the accessibility tree of each window, walked as a screen reader would, holds no
// control without a name, and the status dialog's boxes of the same label differ.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <iostream>

#include "gui/download_dialog.h"
#include "gui/journal_desk.h"
#include "gui/language_dialog.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/self_test_dialog.h"
#include "gui/status_dialog.h"
#include "gui/version_dialog.h"
#include "gui/warning_dialog.h"
#include "window_test_support.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

const fs::path kSampleData = VAMO_SAMPLE_DATA_DIR;

// The roles of what an operator works or reads; the parts of a control (its lines, its scroll
// bars) and the plain containers are left to it.
bool isControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::ProgressBar:
    case QAccessible::EditableText:
    case QAccessible::StaticText:
    case QAccessible::Graphic:
    case QAccessible::Grouping:
    case QAccessible::PageTab:
    case QAccessible::Dialog:
    case QAccessible::Window:
      return true;
    default:
      return false;
  }
}

struct Walk {
  QStringList unnamed;
  QStringList names;  // of the controls, in tree order
  int controls = 0;
};

void walk(QAccessibleInterface* node, const QString& path, Walk& out, int depth = 0) {
  if (node == nullptr || depth > 30 || node->state().invisible) return;
  const QAccessible::Role role = node->role();
  QString where = path;
  if (const QObject* object = node->object(); object && !object->objectName().isEmpty()) {
    where += "/" + object->objectName();
  }
  // A window's live label has a name once it has said something.
  const bool live =
      node->object() != nullptr && node->object()->objectName() == QLatin1String("Announcements");
  if (isControl(role) && !live) {
    ++out.controls;
    const QString name = node->text(QAccessible::Name).trimmed();
    if (name.isEmpty()) {
      out.unnamed.append(where + " (role " + QString::number(role) + ")");
    } else {
      out.names.append(name);
    }
  }
  if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::ComboBox) {
    return;  // its lines are its content
  }
  for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), where, out, depth + 1);
}

Walk walkWindow(QWidget& window) {
  Walk out;
  walk(QAccessible::queryAccessibleInterface(&window), window.objectName(), out);
  return out;
}

TEST(AccessibleNames, NoControlOfAnyWindowIsWithoutANameInAnySampleLanguage) {
  test::application();
  for (const char* code : {"Eng", "Deu", "Rus"}) {
    SCOPED_TRACE(code);
    test::TempDir dir;
    for (const auto& entry : fs::directory_iterator(kSampleData)) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    test::writeText(dir.path() / "vamo.cff",
                    std::string("Num\r\n") + code + "\r\n78\r\n590\r\n807\r\n948\r\n");
    World world;
    world.dir = dir.path();
    test::RecordingModals modals;
    TKTForm form(world, modals);
    ASSERT_TRUE(form.started());
    form.show();

    std::vector<QWidget*> windows{&form,          form.langForm(), form.dlForm(),     form.wForm(),
                                  form.stwForm(), form.statForm(), form.versionForm()};
    for (QWidget* window : windows) {
      ASSERT_NE(window, nullptr);
      window->show();
      const Walk w = walkWindow(*window);
      EXPECT_GT(w.controls, 2) << window->objectName().toStdString();
      if (qEnvironmentVariableIsSet("VAMO_PRINT_NAMES")) {
        std::cout << window->objectName().toStdString() << ": " << w.names.join(" | ").toStdString()
                  << "\n";
      }
      EXPECT_TRUE(w.unnamed.isEmpty())
          << window->objectName().toStdString() << ": " << w.unnamed.join(", ").toStdString();
      if (window != &form) window->hide();
    }
    // The journal window: its one table, named by the window's title.
    QWidget* journal = form.journalDesk().showJournal();
    const Walk j = walkWindow(*journal);
    EXPECT_GE(j.controls, 1);
    EXPECT_TRUE(j.unnamed.isEmpty()) << j.unnamed.join(", ").toStdString();
    journal->hide();
    // Both library pages.
    form.ProgPC->setActivePageIndex(1);
    const Walk programs = walkWindow(form);
    EXPECT_TRUE(programs.unnamed.isEmpty()) << programs.unnamed.join(", ").toStdString();

    // The status dialog's two "Total time:" boxes are told apart by their groups.
    TStatForm& status = *form.statForm();
    const QString whole = status.ListBox2->accessibleName();
    const QString item = status.ListBox4->accessibleName();
    EXPECT_NE(whole, item);
    EXPECT_TRUE(whole.startsWith(status.GroupBox2->title().trimmed())) << whole.toStdString();
    EXPECT_TRUE(whole.endsWith(status.Label1->text().trimmed())) << whole.toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status.ListBox4)->text(QAccessible::Name),
              item);
  }
}

// The names follow the language: after a switch they are those of the new texts.
TEST(AccessibleNames, TheNamesFollowALanguageSwitch) {
  test::application();
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(kSampleData)) {
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  World world;
  world.dir = dir.path();
  test::RecordingModals modals;
  TKTForm form(world, modals);
  ASSERT_TRUE(form.started());
  TStatForm& status = *form.statForm();
  const QString english = status.ListBox2->accessibleName();
  const QString control = form.TimeLB->accessibleName();
  modals.answer = [](QDialog& dialog) {
    auto& lang = static_cast<TLangForm&>(dialog);
    lang.LanguageBox->setCurrentIndex(lang.LanguageBox->findText("Deutsch"));
    QTest::mouseClick(lang.OKButton, Qt::LeftButton);
  };
  form.shell().switchLanguage();
  ASSERT_EQ(world.settings.code(), "Deu");
  EXPECT_NE(status.ListBox2->accessibleName(), english);
  EXPECT_NE(form.TimeLB->accessibleName(), control);
  EXPECT_EQ(form.TimeLB->accessibleName(),
            form.ControlGB->title().trimmed() + " " + form.TimeLabel->text().trimmed());
}

// In the device dialogs and the warnings Enter presses nothing (no button is a default one), and
// Escape is the close box.
TEST(DialogKeys, NoDefaultButtonsAndEscapeClosesExceptOnTheProcessWarning) {
  test::application();
  test::TempDir dir;
  test::writeWindowWorld(dir.path());
  World world;
  world.dir = dir.path();
  test::RecordingModals modals;
  TKTForm form(world, modals);
  ASSERT_TRUE(form.started());
  for (QWidget* dialog : std::vector<QWidget*>{form.dlForm(), form.wForm(), form.stwForm(),
                                               form.statForm(), form.versionForm()}) {
    for (const QPushButton* b : dialog->findChildren<QPushButton*>()) {
      EXPECT_FALSE(b->isDefault() || b->autoDefault())
          << dialog->objectName().toStdString() << "." << b->objectName().toStdString();
    }
  }
  // Tab goes through each dialog in the order it reads.
  const auto chain = [](QWidget& dialog) {
    QStringList names;
    QWidget* w = dialog.nextInFocusChain();
    for (int guard = 0; guard < 100 && w != &dialog; ++guard, w = w->nextInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
          !w->objectName().startsWith("qt_")) {
        names.append(w->objectName());
      }
    }
    return names;
  };
  EXPECT_EQ(chain(*form.dlForm()), (QStringList{"ListBox1", "StartButton", "CloseButton"}));
  EXPECT_EQ(chain(*form.wForm()), (QStringList{"AbortButton", "ContButton"}));
  EXPECT_EQ(chain(*form.stwForm()), (QStringList{"CancelButton", "StartButton"}));
  EXPECT_EQ(chain(*form.statForm()), (QStringList{"ListBox1", "WRCButton", "CloseButton"}));
  EXPECT_EQ(chain(*form.versionForm()), QStringList{"CloseButton"});  // its boxes take no focus
  EXPECT_EQ(chain(*form.langForm()), (QStringList{"LanguageBox", "OKButton", "CancelButton"}));

  // The self-test warning: Escape is Cancel's close box, Space presses the focused Start.
  modals.answer = [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
  EXPECT_FALSE(modals.runDialog(*form.stwForm()) == QDialog::Accepted);
  EXPECT_FALSE(form.stwForm()->startChosen());
  modals.answer = [](QDialog& dialog) {
    auto& warning = static_cast<TSTWForm&>(dialog);
    QTest::keyClick(&dialog, Qt::Key_Return);  // nothing
    EXPECT_TRUE(dialog.isVisible());
    warning.StartButton->setFocus();
    QTest::keyClick(warning.StartButton, Qt::Key_Space);
  };
  modals.runDialog(*form.stwForm());
  EXPECT_TRUE(form.stwForm()->startChosen());
  // The version dialog closes by Escape.
  modals.answer = [](QDialog& dialog) {
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
  };
  modals.runDialog(*form.versionForm());
}

}  // namespace
}  // namespace vamo
