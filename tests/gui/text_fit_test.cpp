// Every caption of the main window and of the dialogs fits its control at the designed size in
// each sample language, measured with the control's font (Tahoma metrics); so do the electrode
// names in the electrode boxes and the lines the lists show. CTest runs it again at 150 % and
// 200 % (QT_SCALE_FACTOR).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>

#include "app/form_texts.h"
#include "conversations/status_display.h"
#include "gui/download_dialog.h"
#include "gui/language_dialog.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/qt_texts.h"
#include "gui/self_test_dialog.h"
#include "gui/status_dialog.h"
#include "gui/version_dialog.h"
#include "gui/warning_dialog.h"
#include "window_test_support.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

const fs::path kSampleData = VAMO_SAMPLE_DATA_DIR;
constexpr const char* kLanguages[] = {"Eng", "Deu", "Rus"};

// How a control shows its text, and what it takes of its width besides the text.
enum class Kind {
  Button,    // centred, with its frame and a few pixels each side
  Label,     // the whole width
  GroupBox,  // the title, set in from both ends
  Radio,     // beside its indicator
  ListLine,  // a line of a list box, inside its frame and the item's margins
  Title,     // a window's title bar, beside its icon and its close box
};

int besides(Kind kind, const QWidget* widget = nullptr) {
  switch (kind) {
    case Kind::Button:
      return 2 * 4;
    case Kind::Label:
      return 0;
    case Kind::GroupBox:
      return 2 * 8;
    case Kind::Radio: {
      const QStyle* style = widget ? widget->style() : QApplication::style();
      return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
    }
    case Kind::ListLine: {
      const QStyle* style = widget ? widget->style() : QApplication::style();
      return 2 * 2 + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    }
    case Kind::Title:
      return 60;
  }
  return 0;
}

struct Misfit {
  std::string language, control, text;
  int needed, width;
};

class Fit {
 public:
  explicit Fit(std::string language) : language_(std::move(language)) {}
  void check(const std::string& control, const QString& text, const QFont& font, Kind kind,
             int width, const QWidget* widget = nullptr) {
    if (text.trimmed().isEmpty()) return;
    ++measured;
    const int needed = QFontMetrics(font).horizontalAdvance(text) + besides(kind, widget);
    if (needed > width) misfits.push_back({language_, control, text.toStdString(), needed, width});
  }
  std::vector<Misfit> misfits;
  int measured = 0;

 private:
  std::string language_;
};

// What a dialog shows besides the captions its text table gives: the lines of its lists, and the
// run-control button's captions that the status dialog sets as it runs. A control that comes
// with a later dialog gets its row here.
struct MoreTexts {
  DialogId dialog;
  const char* control;
  std::vector<int> listTexts;
  std::vector<int> messages = {};
  std::vector<int> dialogTexts = {};
  int programLines = 0;       // "%3d " and each program's name text of this width
  bool selfTestLine = false;  // the self test's item as the status dialog's list shows it
};

// A line of a program item as the lists show it: the name cut to width units with "...".
std::u16string programLine(const ProgramName& p, int width) {
  const auto n = static_cast<size_t>(width);
  const std::u16string name = p.name.size() + 2 >= n ? p.name.substr(0, n - 3) + u"..." : p.name;
  return format16("%3d ", p.number) + name;
}

const MoreTexts kMoreTexts[] = {
    {DialogId::Download, "ListBox1", {4, 5, 6, 7, 8, 9}},
    {DialogId::Status, "ListBox1", {1, 3, 10, 11, 12, 17}, {4, 5, 6, 10}, {}, 45, true},
    {DialogId::Status, "ListBox6", {0, 13, 14, 15, 16}},
    {DialogId::Status, "WRCButton", {}, {}, {42, 44, 46}},
};

const char* dialogName(DialogId id) {
  switch (id) {
    case DialogId::Download:
      return "TDlForm";
    case DialogId::Warning:
      return "TWForm";
    case DialogId::SelfTest:
      return "TSTWForm";
    case DialogId::Status:
      return "TStatForm";
    case DialogId::Version:
      return "TVersionForm";
  }
  return "";
}

QString textOf(const QWidget* w) {
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  return {};
}

Kind kindOf(const QWidget* w) {
  if (qobject_cast<const QRadioButton*>(w)) return Kind::Radio;
  if (qobject_cast<const QAbstractButton*>(w)) return Kind::Button;
  if (qobject_cast<const QGroupBox*>(w)) return Kind::GroupBox;
  return Kind::Label;
}

void measureMainWindow(TKTForm& form, const LanguageTexts& texts, Fit& fit) {
  for (const TextTarget& target : mainWindowTextTargets()) {
    if (target.role != TextRole::Caption || target.control.empty()) continue;
    const QString name = QString::fromLatin1(target.control.data(), target.control.size());
    const auto* w = form.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << target.control;
    fit.check("TKTForm." + std::string(target.control), textOf(w), w->font(), kindOf(w), w->width(),
              w);
  }
  // Each tab holds its caption, and the tabs stand side by side within the page control.
  const QTabBar* tabs = form.ProgPC->tabBar();
  for (int i = 0; i < tabs->count(); ++i) {
    fit.check("TKTForm.ProgPC tab " + std::to_string(i), tabs->tabText(i), tabs->font(),
              Kind::GroupBox, tabs->tabRect(i).width());
    fit.check("TKTForm.ProgPC tabs", tabs->tabText(i), tabs->font(), Kind::Label,
              tabs->width() - tabs->tabRect(i).left());
  }

  // The electrodes' labels, dialog texts of their own.
  for (const QLabel* label : {form.LabelA, form.LabelB, form.LabelC}) {
    EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
    fit.check("TKTForm." + label->objectName().toStdString(), label->text(), label->font(),
              Kind::Label, label->width(), label);
  }
  // What the lists show of the language's own texts.
  for (const auto* box : {form.ElectrodeALB, form.ElectrodeBLB, form.ElectrodeCLB}) {
    for (const auto& name : texts.electrodeNames) {
      fit.check("TKTForm." + box->objectName().toStdString(), toQString(name), box->font(),
                Kind::ListLine, box->width(), box);
    }
  }
  const QListWidget* control = form.ControlLB;
  for (const QString& line :
       {toQString(texts.listTexts[0]), toQString(texts.listTexts[1]) + "100:59",
        toQString(texts.listTexts[3])}) {
    fit.check("TKTForm.ControlLB", line, control->font(), Kind::ListLine, control->width(),
              control);
  }
  for (const ProgramName& p : texts.programNames) {
    fit.check("TKTForm.ControlLB", toQString(programLine(p, 32)), control->font(), Kind::ListLine,
              control->width(), control);
  }
  // The find line beside the tabs shows its text while empty, inside its frame and margins.
  form.openFind();
  const QLineEdit* find = form.FindEdit;
  fit.check("TKTForm.FindEdit", toQString(texts.dialogTexts[kFindPlaceholderText]), find->font(),
            Kind::Button, find->width(), find);
  form.closeFind();
}

void measureLanguageDialog(TLangForm& dialog, Fit& fit) {
  for (const auto* w : dialog.findChildren<QWidget*>()) {
    if (qobject_cast<const QComboBox*>(w)) continue;
    fit.check("TLangForm." + w->objectName().toStdString(), textOf(w), w->font(), kindOf(w),
              w->width(), w);
  }
  fit.check("TLangForm", dialog.windowTitle(), dialog.font(), Kind::Title, dialog.width());
  // The names stand in the drop-down list beside its arrow.
  const QComboBox* box = dialog.LanguageBox;
  const int arrow = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int i = 0; i < box->count(); ++i) {
    fit.check("TLangForm.LanguageBox", box->itemText(i), box->font(), Kind::ListLine,
              box->width() - arrow, box);
  }
}

// The dialogs whose forms are built, as the main window made them.
std::vector<std::pair<QWidget*, DialogId>> liveDialogs(TKTForm& form) {
  return {{form.dlForm(), DialogId::Download},
          {form.wForm(), DialogId::Warning},
          {form.stwForm(), DialogId::SelfTest},
          {form.statForm(), DialogId::Status},
          {form.versionForm(), DialogId::Version}};
}

void measureLiveDialog(QWidget& dialog, DialogId id, const LanguageTexts& texts, Fit& fit) {
  const std::string form = dialogName(id);
  for (const TextTarget& target : dialogTextTargets(id)) {
    if (target.role != TextRole::Caption) continue;
    if (target.control.empty()) {
      fit.check(form, dialog.windowTitle(), dialog.font(), Kind::Title, dialog.width());
      continue;
    }
    const QString name = QString::fromLatin1(target.control.data(), target.control.size());
    const auto* w = dialog.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << form << "." << target.control;
    fit.check(form + "." + std::string(target.control), textOf(w), w->font(), kindOf(w), w->width(),
              w);
  }
  for (const MoreTexts& more : kMoreTexts) {
    if (more.dialog != id) continue;
    const auto* w = dialog.findChild<QWidget*>(QString::fromLatin1(more.control));
    ASSERT_NE(w, nullptr) << form << "." << more.control;
    const Kind kind = qobject_cast<const QListWidget*>(w) ? Kind::ListLine : kindOf(w);
    const std::string control = form + "." + more.control;
    const auto check = [&](const std::u16string& text) {
      fit.check(control, toQString(text), w->font(), kind, w->width(), w);
    };
    for (int n : more.listTexts) check(texts.listTexts[static_cast<size_t>(n)]);
    for (int n : more.messages) check(texts.messages[static_cast<size_t>(n)]);
    for (int n : more.dialogTexts) check(texts.dialogTexts[static_cast<size_t>(n)]);
    if (more.programLines > 0)
      for (const ProgramName& p : texts.programNames) check(programLine(p, more.programLines));
    if (more.selfTestLine) {
      ControlList test;
      test.count = 1;
      test.items[0] = ControlItem{kKindProgram, texts.programCapacity + 1, 0, 0, 240};
      ASSERT_EQ(ShowProgramList(test, texts).size(), 1u);
      const std::u16string line = ShowProgramList(test, texts)[0];
      EXPECT_EQ(line.find(u"???"), std::u16string::npos) << form;
      check(line);
    }
  }
}

TEST(TextFit, EveryTextFitsItsControlInEverySampleLanguage) {
  test::application();
  // The designed font: Tahoma, or a font of its metrics (fonts-wine), at 13 pixels.
  ASSERT_TRUE(QFontInfo(QApplication::font()).family().contains("Tahoma", Qt::CaseInsensitive))
      << QFontInfo(QApplication::font()).family().toStdString();
  // The style the programs use on this platform: its margins and indicators are what must fit.
#ifdef _WIN32
  const QString expectedStyle = QStringLiteral("windowsvista");
#else
  const QString expectedStyle = QStringLiteral("fusion");
#endif
  ASSERT_EQ(QApplication::style()->name().toLower(), expectedStyle)
      << QApplication::style()->name().toStdString();
  std::vector<Misfit> misfits;
  for (const char* code : kLanguages) {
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
    form.show();
    ASSERT_TRUE(form.started()) << code;
    ASSERT_EQ(world.settings.code(), code);
    ASSERT_EQ(form.outerSize(), (OuterSize{807, 590})) << code;

    // The scale the test runs at (QT_SCALE_FACTOR, for 150 % and 200 %) is the window's.
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    EXPECT_DOUBLE_EQ(form.devicePixelRatioF(), scale) << code;

    Fit fit(code);
    measureMainWindow(form, world.texts, fit);
    measureLanguageDialog(*form.langForm(), fit);
    for (const auto& [dialog, id] : liveDialogs(form)) {
      ASSERT_NE(dialog, nullptr) << dialogName(id);
      measureLiveDialog(*dialog, id, world.texts, fit);
    }
    EXPECT_GT(fit.measured, 150) << code;  // every control above had a text to measure
    for (Misfit& m : fit.misfits) {
      if (m.language.empty()) m.language = code;
      misfits.push_back(m);
    }
  }
  for (const Misfit& m : misfits) {
    ADD_FAILURE() << m.language << ": " << m.control << ": \"" << m.text << "\" needs " << m.needed
                  << " pixels, the control has " << m.width;
  }
}

}  // namespace
}  // namespace vamo
