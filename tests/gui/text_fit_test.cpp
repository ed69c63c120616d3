// Every caption of the main window and of the dialogs fits its control at the designed size in
// each sample language, measured with the control's font (Tahoma metrics); so do the electrode
// names in the electrode boxes and the lines the lists show.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>

#include "app/form_texts.h"
#include "gui/download_dialog.h"
#include "gui/form_texts_window.h"
#include "gui/language_dialog.h"
#include "gui/main_window.h"
#include "gui/page_control_window.h"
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

QFont designedFont(int pixels = 13, bool bold = false) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The controls of the dialogs whose forms aren't built yet, at designed widths within their
// client areas (self-test warning 523 x 185, status 385 x 483). When a form is built, its dialog
// goes to liveDialogs() below and its rows here go.
struct DesignedControl {
  DialogId dialog;
  const char* control;  // "" for the title bar
  Kind kind;
  int width;
  std::vector<int> dialogTexts;
  std::vector<int> listTexts = {};
  std::vector<int> messages = {};
  int fontPixels = 13;
  bool bold = false;
};

const std::vector<DesignedControl>& designedDialogControls() {
  static const std::vector<DesignedControl> controls = {
      {DialogId::SelfTest, "", Kind::Title, 523, {16}},
      {DialogId::SelfTest, "Label1", Kind::Label, 507, {17}, {}, {}, 16, true},
      {DialogId::SelfTest, "Label2", Kind::Label, 507, {18}, {}, {}, 16, true},
      {DialogId::SelfTest, "CancelButton", Kind::Button, 120, {19}, {}, {}, 16},
      {DialogId::SelfTest, "StartButton", Kind::Button, 120, {21}, {}, {}, 16},
      {DialogId::Status, "", Kind::Title, 385, {23}},
      {DialogId::Status, "GroupBox1", Kind::GroupBox, 369, {24}},
      {DialogId::Status, "ListBox1", Kind::ListLine, 353, {}, {10, 11, 12, 17}, {4, 5, 6}},
      // The two time groups side by side, each a label and a one-line list of the time.
      {DialogId::Status, "GroupBox2", Kind::GroupBox, 180, {26}},
      {DialogId::Status, "GroupBox3", Kind::GroupBox, 180, {29}},
      {DialogId::Status, "Label1", Kind::Label, 104, {27, 28}},
      {DialogId::Status, "Label5", Kind::Label, 76, {34, 36, 40}},
      {DialogId::Status, "ListBox6", Kind::ListLine, 280, {}, {0, 13, 14, 15, 16}},
      {DialogId::Status, "CloseButton", Kind::Button, 100, {38}},
      {DialogId::Status, "WRCButton", Kind::Button, 100, {42, 44, 46}},
  };
  return controls;
}

// The lines a built dialog's list shows, besides the captions its text table gives.
struct ListLines {
  DialogId dialog;
  const char* list;
  std::vector<int> listTexts;
};

const ListLines kDialogListLines[] = {
    {DialogId::Download, "ListBox1", {4, 5, 6, 7, 8, 9}},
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

  // What the lists show of the language's own texts.
  for (const auto* box : {form.ElectrodeALB, form.ElectrodeBLB, form.ElectrodeCLB})
    for (const auto& name : texts.electrodeNames)
      fit.check("TKTForm." + box->objectName().toStdString(), toQString(name), box->font(),
                Kind::ListLine, box->width(), box);
  const QListWidget* control = form.ControlLB;
  for (const QString& line :
       {toQString(texts.listTexts[0]), toQString(texts.listTexts[1]) + "100:59",
        toQString(texts.listTexts[3])})
    fit.check("TKTForm.ControlLB", line, control->font(), Kind::ListLine, control->width(),
              control);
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
  for (int i = 0; i < box->count(); ++i)
    fit.check("TLangForm.LanguageBox", box->itemText(i), box->font(), Kind::ListLine,
              box->width() - arrow, box);
}

// The dialogs whose forms are built, as the main window made them.
std::vector<std::pair<QWidget*, DialogId>> liveDialogs(TKTForm& form) {
  return {{form.dlForm(), DialogId::Download},
          {form.wForm(), DialogId::Warning},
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
  for (const ListLines& lines : kDialogListLines) {
    if (lines.dialog != id) continue;
    const auto* list = dialog.findChild<QListWidget*>(QString::fromLatin1(lines.list));
    ASSERT_NE(list, nullptr) << form << "." << lines.list;
    for (int n : lines.listTexts)
      fit.check(form + "." + lines.list, toQString(texts.listTexts[static_cast<size_t>(n)]),
                list->font(), Kind::ListLine, list->width(), list);
  }
}

void measureDesignedDialogs(const LanguageTexts& texts, Fit& fit) {
  for (const DesignedControl& c : designedDialogControls()) {
    const std::string control = std::string(dialogName(c.dialog)) +
                                (*c.control ? std::string(".") + c.control : std::string());
    const QFont font = designedFont(c.fontPixels, c.bold);
    for (int n : c.dialogTexts)
      fit.check(control, toQString(texts.dialogTexts[static_cast<size_t>(n)]), font, c.kind,
                c.width);
    for (int n : c.listTexts)
      fit.check(control, toQString(texts.listTexts[static_cast<size_t>(n)]), font, c.kind, c.width);
    for (int n : c.messages)
      fit.check(control, toQString(texts.messages[static_cast<size_t>(n)]), font, c.kind, c.width);
  }
}

TEST(TextFit, EveryTextFitsItsControlInEverySampleLanguage) {
  test::application();
  // The designed font: Tahoma, or a font of its metrics (fonts-wine), at 13 pixels.
  ASSERT_TRUE(QFontInfo(QApplication::font()).family().contains("Tahoma", Qt::CaseInsensitive))
      << QFontInfo(QApplication::font()).family().toStdString();
  std::vector<Misfit> misfits;
  for (const char* code : kLanguages) {
    test::TempDir dir;
    for (const auto& entry : fs::directory_iterator(kSampleData))
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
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

    Fit fit(code);
    measureMainWindow(form, world.texts, fit);
    measureLanguageDialog(*form.langForm(), fit);
    for (const auto& [dialog, id] : liveDialogs(form)) {
      ASSERT_NE(dialog, nullptr) << dialogName(id);
      measureLiveDialog(*dialog, id, world.texts, fit);
    }
    measureDesignedDialogs(world.texts, fit);
    EXPECT_GT(fit.measured, 150) << code;  // every control above had a text to measure
    for (Misfit& m : fit.misfits) {
      if (m.language.empty()) m.language = code;
      misfits.push_back(m);
    }
  }
  for (const Misfit& m : misfits)
    ADD_FAILURE() << m.language << ": " << m.control << ": \"" << m.text << "\" needs " << m.needed
                  << " pixels, the control has " << m.width;
}

}  // namespace
}  // namespace vamo
