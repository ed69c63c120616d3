#pragma once
// PlayWave: the device dialogs' three sounds, played asynchronously by file name ("up.wav",
// "down.wav", "bom.wav"); a new sound cuts off the one still playing, and a sound that can't be
// played stops nothing. The windows play them through Qt, vamo-cli and tests record the names.
#include <string>

namespace vamo {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void PlayWave(const std::string& fileName) = 0;
};

// Plays nothing (vamo-cli's quiet runs).
class SilentSoundPlayer final : public SoundPlayer {
 public:
  void PlayWave(const std::string&) override {}
};

}  // namespace vamo
