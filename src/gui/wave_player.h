#pragma once
// PlayWave in the windows: one player on the window thread with the three sounds loaded once.
// A new sound cuts off the one still playing; a file that is missing or can't be played gives
// the system's default sound, and nothing stops. It may be called from any thread: a call from
// another thread (the device thread) reaches it as a queued call.
//
// It lives in the sound module (vamo-sound), with Qt Multimedia, so that the program loads
// those libraries only once its window is on screen (gui/sound_loader.h).
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "conversations/sound_player.h"

class QSoundEffect;

namespace vamo {

class QtSoundPlayer final : public QObject, public SoundPlayer {
 public:
  // The files are looked for in dir; beep defaults to QApplication::beep.
  explicit QtSoundPlayer(const std::filesystem::path& dir, std::function<void()> beep = {},
                         QObject* parent = nullptr);
  ~QtSoundPlayer() override;

  void PlayWave(const std::string& fileName) override;

 private:
  void play(const std::string& fileName);
  // The files are loaded once, after start-up has shown the window.
  void load();

  std::function<void()> beep_;
  std::filesystem::path dir_;
  bool loaded_ = false;
  bool noOutput_ = false;  // the machine has no audio output: every sound is the beep
  std::map<std::string, QSoundEffect*> effects_;  // only the files that exist
  QSoundEffect* pending_ = nullptr;               // asked to play while still loading
};

// The sound module's one entry, looked up by name (kMakeSoundPlayerSymbol) once it is loaded:
// a QtSoundPlayer on the calling thread.
using MakeSoundPlayerFunction = SoundPlayer* (*)(const std::filesystem::path& dir,
                                                 const std::function<void()>& beep);
inline constexpr const char* kMakeSoundPlayerSymbol = "vamoMakeSoundPlayer";

}  // namespace vamo
