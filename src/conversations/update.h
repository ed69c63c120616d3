#pragma once
// What a conversation tells its dialog, as plain values handed over in order: a line, a caption,
// an enabled state, a position, a sound, the close, or a question to ask. The windows post each
// one to their form's apply function, vamo-cli prints them, tests, fuzzers and benchmarks record
// them. A value carries copies only, never references into the lists or the texts.
#include <functional>
#include <string>

#include "device/device_states.h"

namespace vamo {

enum class UpdateKind {
  ClearList,         // ListBox1 emptied
  AddLine,           // ListBox1: text; number is the listTexts number, -1 when it has none
  SelectLine,        // ListBox1: line value selected (-1, or a line it doesn't have: none)
  ClearBox,          // the one-line box number emptied
  SetBoxLine,        // the one-line box number emptied and given text
  ProgressMaximum,   // the progress bar's maximum: value
  ProgressPosition,  // the progress bar's position: value
  PowerPosition,     // the power bar's position: value
  StartEnabled,      // value 0 or 1
  CloseEnabled,      // value 0 or 1
  WRCText,           // WRCButton's caption text and hint text2
  WRCEnabled,        // value 0 or 1
  Sound,             // PlayWave(sound)
  CloseDialog,       // the conversation asks its dialog to close; FormClose is to run
  // The questions. The conversation waits, its timer off, until the answer comes back through
  // Conversation::answer.
  AskMessage,   // the error box: messages number as text, messages 0 as text2
  AskVersion,   // TVersionForm with the required and the device's version
  AskWarning,   // TWForm: abort the process the device runs, or let it continue
  AskDownload,  // the restart's download dialog, on the control list as it stands
};

// The question a conversation waits on, if any.
enum class Question { None, Message, Version, Warning, Download };

struct Update {
  UpdateKind kind = UpdateKind::ClearList;
  int number = -1;  // a text number or a box number
  int value = 0;    // a position, a maximum, a line, an enabled state
  std::u16string text;
  std::u16string text2;
  std::string sound;
  DeviceVersion required{};
  DeviceVersion device{};

  static Update of(UpdateKind kind, int value = 0) {
    Update u;
    u.kind = kind;
    u.value = value;
    return u;
  }
  static Update line(int number, std::u16string text) {
    Update u = of(UpdateKind::AddLine);
    u.number = number;
    u.text = std::move(text);
    return u;
  }
  static Update boxLine(int box, std::u16string text) {
    Update u = of(UpdateKind::SetBoxLine);
    u.number = box;
    u.text = std::move(text);
    return u;
  }
  static Update playWave(std::string name) {
    Update u = of(UpdateKind::Sound);
    u.sound = std::move(name);
    return u;
  }
};

// The question an update asks; None for every other update.
Question questionOf(UpdateKind kind);

// Where a conversation hands its updates; called on the conversation's own thread.
using UpdateSink = std::function<void(Update)>;

}  // namespace vamo
