/*
 * Sorts the updates that need an answer from those that only change the display, by their kind
 * alone.
 */
#include "conversations/update.h"

namespace vamo {

Question questionOf(UpdateKind kind) {
  switch (kind) {
    case UpdateKind::AskMessage:
      return Question::Message;
    case UpdateKind::AskVersion:
      return Question::Version;
    case UpdateKind::AskWarning:
      return Question::Warning;
    case UpdateKind::AskDownload:
      return Question::Download;
    default:
      return Question::None;
  }
}

}  // namespace vamo
