/*
 * Puts language texts on a form's controls, found by object name, and derives accessible names
 * from the result. applyDialogTexts() runs both steps in that order: applyTexts() sends each
 * numbered text through applyText(), then nameControls() reads the captions back from the widgets.
 * Text crosses between UTF-16 strings and QString by copying.
 */
#include "gui/qt_texts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "compose/control_list.h"
#include "format/language_texts.h"
#include "gui/page_control.h"

namespace vamo {

QString toQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string toU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

void applyText(QWidget& form, const TextTarget& target, const QString& text) {
  QWidget* control = &form;
  // An empty control name means the form itself.
  if (!target.control.empty()) {
    control = form.findChild<QWidget*>(
        QString::fromLatin1(target.control.data(), static_cast<qsizetype>(target.control.size())));
    if (control == nullptr) {
      return;
    }
  }
  switch (target.role) {
    case TextRole::Hint:
      control->setToolTip(text);
      break;
    case TextRole::TabCaption:
      // The caption sits on the tab, so the page's parent has to set it; PageControl lacks
      // Q_OBJECT, which rules out qobject_cast.
      if (auto* pages = dynamic_cast<PageControl*>(control->parentWidget())) {
        pages->setPageCaption(control, text);
      }
      break;
    case TextRole::Caption:
      if (control == &form) {
        form.setWindowTitle(text);
      } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
      } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
      } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
      }
      break;
  }
}

namespace {

QWidget* childNamed(QWidget& form, std::string_view name) {
  // An empty name must not reach findChild(), where a null one matches any child.
  return name.empty() ? nullptr
                      : form.findChild<QWidget*>(
                            QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace

void nameControls(QWidget& form, std::span<const NameSource> sources) {
  for (const NameSource& source : sources) {
    QWidget* control = childNamed(form, source.control);
    if (control == nullptr) {
      continue;
    }
    QStringList parts;
    if (const auto* group = qobject_cast<QGroupBox*>(childNamed(form, source.group))) {
      parts.append(group->title().trimmed());
    }
    if (const auto* label = qobject_cast<QLabel*>(childNamed(form, source.label))) {
      parts.append(label->text().trimmed());
    }
    // Drops empty parts so that no stray space is joined in: group "Time" with an empty label
    // gives "Time", not "Time ".
    parts.removeAll(QString());
    QString name = parts.join(QLatin1Char(' '));
    // Controls without group or label text fall back to their hint, then to the form's title.
    if (name.isEmpty()) {
      name = control->toolTip().trimmed();
    }
    if (name.isEmpty()) {
      name = form.windowTitle().trimmed();
    }
    control->setAccessibleName(name);
    // A spin box is read through its edit field.
    for (QLineEdit* edit : control->findChildren<QLineEdit*>()) edit->setAccessibleName(name);
  }
}

void applyDialogTexts(QWidget& dialog, DialogId id, const LanguageTexts& texts) {
  applyTexts(dialog, dialogTextTargets(id), [&texts](int number) -> std::u16string_view {
    // A number outside 0 to kDialogTextCount - 1 yields an empty text, which clears the caption or
    // hint it is meant for.
    return number >= 0 && number < kDialogTextCount ? texts.dialogTexts[static_cast<size_t>(number)]
                                                    : std::u16string_view();
  });
  // Must follow applyTexts(), or the names would come from the previous captions.
  nameControls(dialog, dialogNameSources(id));
}

void addListText(QListWidget& list, const LanguageTexts& texts, int k) {
  list.addItem(toQString(listTextLine(texts, k)));
}

void addMessage(QListWidget& list, const LanguageTexts& texts, int k) {
  list.addItem(toQString(messageLine(texts, k)));
}

}  // namespace vamo
