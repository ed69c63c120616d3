#pragma once
// PlayWave on Windows: the system's own PlaySoundW (winmm). The three files are read into memory
// once, after start-up has shown the window, and played asynchronously from there; a new sound
// cuts off the one still playing, and a file that is missing or can't be played gives the
// default sound, and nothing stops. It may be called from any thread: a call from another thread
// (the device thread) reaches it as a queued call.
#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "conversations/sound_player.h"

namespace vamo {

class SystemSoundPlayer final : public QObject, public SoundPlayer {
 public:
  // Plays a whole wave file held in memory without waiting for it; false when it can't.
  using PlayMemory = std::function<bool(const std::vector<char>& wave)>;

  // The files are looked for in dir; beep defaults to QApplication::beep, play to PlaySoundW.
  explicit SystemSoundPlayer(const std::filesystem::path& dir, std::function<void()> beep = {},
                             PlayMemory play = {}, QObject* parent = nullptr);
  // Stops the sound still playing before the memory it plays from goes.
  ~SystemSoundPlayer() override;

  void PlayWave(const std::string& fileName) override;

 private:
  void play(const std::string& fileName);
  void load();

  std::function<void()> beep_;
  PlayMemory play_;
  std::filesystem::path dir_;
  bool loaded_ = false;
  std::map<std::string, std::vector<char>> waves_;  // only the files that could be read
};

}  // namespace vamo
