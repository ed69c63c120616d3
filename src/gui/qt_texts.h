#pragma once
// The Qt edge of the texts: conversions, putting language texts on the controls of a form by
// object name, and the two list operations that add a numbered text as a list box line.
#include <QString>
#include <span>
#include <string>
#include <string_view>

#include "app/form_texts.h"

class QListWidget;
class QWidget;

namespace vamo {

struct LanguageTexts;

QString toQString(std::u16string_view text);
std::u16string toU16(const QString& text);

// Puts text number t.number (from textOf) on the control t.control of the form; controls the
// form doesn't have are passed over.
template <typename TextOf>
void applyTexts(QWidget& form, std::span<const TextTarget> targets, TextOf textOf);
void applyText(QWidget& form, const TextTarget& target, const QString& text);

// Gives each control of the sources its accessible name from the texts its form shows now; run
// again after every change of language.
void nameControls(QWidget& form, std::span<const NameSource> sources);

// Each dialog calls this when it is created; the language switch calls it for all of them.
void applyDialogTexts(QWidget& dialog, DialogId id, const LanguageTexts& texts);

// Appends place k of listTexts / messages as a new line of the list box.
void addListText(QListWidget& list, const LanguageTexts& texts, int k);
void addMessage(QListWidget& list, const LanguageTexts& texts, int k);

template <typename TextOf>
void applyTexts(QWidget& form, std::span<const TextTarget> targets, TextOf textOf) {
  for (const TextTarget& target : targets) {
    applyText(form, target, toQString(textOf(target.number)));
  }
}

}  // namespace vamo
