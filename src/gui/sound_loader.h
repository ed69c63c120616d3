#pragma once
// The program's sound player as it starts: Qt Multimedia and its libraries live in the sound
// module, which is loaded only once the main window is on screen, so that they cost the start
// nothing. Until the module's player is ready the sounds wait in order and are played then; a
// program whose module is missing gives the beep for every sound, as for a missing file.
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conversations/sound_player.h"

class QLibrary;

namespace vamo {

// Where the sound module is: beside the program in a build, in ../lib/vamo when installed.
QString soundModulePath(const QString& programDir);

class DeferredSoundPlayer final : public QObject, public SoundPlayer {
 public:
  // beep defaults to QApplication::beep.
  DeferredSoundPlayer(std::filesystem::path dir, QString modulePath,
                      std::function<void()> beep = {}, QObject* parent = nullptr);
  ~DeferredSoundPlayer() override;

  // Any thread; a sound before the player is ready is kept and played when it is.
  void PlayWave(const std::string& fileName) override;

  // Loads the module on a thread of its own; the player is then made on this object's thread.
  // Called once the main window is on screen; a second call does nothing.
  void startLoading();
  // Whether the module's player plays (or the module is known missing); for tests.
  bool settled() const { return player_ != nullptr || failed_; }

 private:
  void play(const std::string& fileName);
  void moduleLoaded(bool ok);

  std::filesystem::path dir_;
  QString modulePath_;
  std::function<void()> beep_;
  std::unique_ptr<QLibrary> library_;
  std::thread loader_;
  std::unique_ptr<SoundPlayer> player_;
  std::vector<std::string> waiting_;
  bool failed_ = false;
};

}  // namespace vamo
