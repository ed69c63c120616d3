#pragma once
// Message boxes with the error icon, shown by whoever owns the screen; they return when the
// operator has closed them. Tests record them instead.
#include <string>

namespace vamo {

struct LanguageTexts;

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void showError(const std::u16string& text, const std::u16string& caption) = 0;
};

// Show message: messages[textNumber] with the caption messages[captionNumber]; a number outside
// the table gives an empty text.
void showMessage(MessageSink& sink, const LanguageTexts& texts, int textNumber, int captionNumber);

}  // namespace vamo
