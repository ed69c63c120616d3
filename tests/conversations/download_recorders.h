#pragma once
// A download dialog that writes down everything it is told, answers its warning dialog from a
// queue the test sets, and a sound player that writes down the names it is given.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/u16.h"
#include "conversations/download_view.h"
#include "conversations/sound_player.h"
#include "conversations/version_check.h"

namespace vamo::test {

class RecordingDownloadView : public DownloadView {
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

  void clearList() override { ++clears; }
  void addListLine(int textNumber, const std::u16string& text) override {
    lines.push_back(textNumber);
    lineTexts.push_back(text);
  }
  void setProgressMaximum(int maximum) override { add(progress, "m" + std::to_string(maximum)); }
  void setProgressPosition(int position) override { add(progress, "p" + std::to_string(position)); }
  void setStartEnabled(bool enabled) override { add(buttons, enabled ? "S1" : "S0"); }
  void setCloseEnabled(bool enabled) override { add(buttons, enabled ? "C1" : "C0"); }
  void closeDialog() override { ++closeCalls; }
  void showMessage(int messageNumber, const std::u16string& text,
                   const std::u16string& caption) override {
    messages.push_back(messageNumber);
    messageTexts.push_back(text + u"|" + caption);
  }
  void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device) override {
    versions.push_back(toUtf8(FormatVersion(required)) + "/" + toUtf8(FormatVersion(device)));
  }
  WarningAnswer askWarning() override {
    ++warningsAsked;
    if (answers.empty()) {
      ADD_FAILURE() << "the warning dialog was not expected";
      return WarningAnswer::Unanswered;
    }
    const WarningAnswer a = answers.front();
    answers.pop_front();
    return a;
  }

  std::string lineNumbers() const {
    std::string out;
    for (int n : lines) add(out, std::to_string(n));
    return out;
  }

 private:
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
