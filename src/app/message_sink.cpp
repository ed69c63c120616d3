/*
 * Turns two message numbers into text and caption through the language table, then hands both to
 * the sink.
 */
#include "app/message_sink.h"

#include "compose/control_list.h"

namespace vamo {

void showMessage(MessageSink& sink, const LanguageTexts& texts, int textNumber, int captionNumber) {
  sink.showError(messageLine(texts, textNumber), messageLine(texts, captionNumber));
}

}  // namespace vamo
