#pragma once
// A download dialog that writes down every update it is handed, answers its questions (the
// warning from a queue the test sets), and a sound player that writes down the names it is
// given.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/u16.h"
#include "conversations/conversation.h"
#include "conversations/sound_player.h"
#include "conversations/version_check.h"

namespace vamo::test {

// The warning dialog's answers a test plays. Unanswered: the application quits while it waits,
// and the dialog is closed with nothing more sent.
enum class WarningAnswer { Abort, ContinueProcessing, Unanswered };

class RecordingDownloadView {
 public:
  std::vector<int> lines;  // listTexts numbers, in order
  std::vector<std::u16string> lineTexts;
  std::string progress;       // "p0 m3 p0 p1 ..." position and maximum calls in order
  std::string buttons;        // "S0 C0 C1 S1 ..."
  std::vector<int> messages;  // failDownload's message numbers
  std::vector<std::u16string> messageTexts;  // "text|caption"
  std::vector<std::string> versions;         // "required/device"
  std::deque<WarningAnswer> answers;         // the warning dialog's answers, in turn
  int warningsAsked = 0;
  int clears = 0;
  int closeCalls = 0;
  std::vector<Update> updates;  // all of them, in order
  // The conversation answerQuestion() answers; without it the questions wait for the test's own
  // answer() calls.
  Conversation* answerTo = nullptr;

  // The sink for the conversation; sounds go to `sounds`.
  UpdateSink sink(SoundPlayer& sounds) {
    sounds_ = &sounds;
    return [this](const Update& u) { record(u); };
  }

  void record(const Update& u) {
    updates.push_back(u);
    switch (u.kind) {
      case UpdateKind::ClearList:
        ++clears;
        break;
      case UpdateKind::AddLine:
        lines.push_back(u.number);
        lineTexts.push_back(u.text);
        break;
      case UpdateKind::ProgressMaximum:
        add(progress, "m" + std::to_string(u.value));
        break;
      case UpdateKind::ProgressPosition:
        add(progress, "p" + std::to_string(u.value));
        break;
      case UpdateKind::StartEnabled:
        add(buttons, u.value != 0 ? "S1" : "S0");
        break;
      case UpdateKind::CloseEnabled:
        add(buttons, u.value != 0 ? "C1" : "C0");
        break;
      case UpdateKind::CloseDialog:
        ++closeCalls;
        break;
      case UpdateKind::Sound:
        if (sounds_ != nullptr) sounds_->PlayWave(u.sound);
        break;
      case UpdateKind::AskMessage:
        messages.push_back(u.number);
        messageTexts.push_back(u.text + u"|" + u.text2);
        pending_ = [this] { answerTo->answer(Question::Message); };
        break;
      case UpdateKind::AskVersion:
        versions.push_back(toUtf8(FormatVersion(u.required)) + "/" +
                           toUtf8(FormatVersion(u.device)));
        pending_ = [this] { answerTo->answer(Question::Version); };
        break;
      case UpdateKind::AskWarning:
        ++warningsAsked;
        pending_ = [this] { answerWarning(); };
        break;
      default:
        ADD_FAILURE() << "an update the download dialog does not have";
        break;
    }
  }

  // Once the call that asked has returned: the operator's answer to the question asked, as an
  // ordinary call of its own (the warning's from `answers`). False when nothing was asked.
  bool answerQuestion() {
    if (!pending_ || answerTo == nullptr) return false;
    const std::function<void()> answer = std::move(pending_);
    pending_ = nullptr;
    answer();
    return true;
  }

  std::string lineNumbers() const {
    std::string out;
    for (int n : lines) add(out, std::to_string(n));
    return out;
  }

 private:
  void answerWarning() {
    if (answers.empty()) {
      ADD_FAILURE() << "the warning dialog was not expected";
      return;
    }
    const WarningAnswer a = answers.front();
    answers.pop_front();
    if (a == WarningAnswer::Unanswered) {
      answerTo->FormClose();  // the application quits: the dialog closes, nothing more is sent
    } else {
      answerTo->answer(Question::Warning, a == WarningAnswer::ContinueProcessing);
    }
  }

  SoundPlayer* sounds_ = nullptr;
  std::function<void()> pending_;

  static void add(std::string& to, const std::string& word) {
    if (!to.empty()) to += ' ';
    to += word;
  }
};

class RecordingSoundPlayer : public SoundPlayer {
 public:
  std::string played;  // "bom down ..." without ".wav"
  void PlayWave(const std::string& fileName) override {
    if (!played.empty()) played += ' ';
    played += fileName.substr(0, fileName.find('.'));
  }
};

}  // namespace vamo::test
