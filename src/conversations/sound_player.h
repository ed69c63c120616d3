#pragma once
// PlayWave: the device dialogs' three sounds, played asynchronously by file name; a new sound
// cuts off the one still playing, and a sound that can't be played stops nothing. The
// conversations name the sound in an update; the windows play it through their player,
// vamo-cli and tests record the names.
#include <string>

namespace vamo {

inline constexpr const char* kSoundUp = "up.wav";      // the device started
inline constexpr const char* kSoundDown = "down.wav";  // a process aborted, a run ended
inline constexpr const char* kSoundBom = "bom.wav";    // attention: a question, a list loaded
inline constexpr const char* kSoundFiles[] = {kSoundUp, kSoundDown, kSoundBom};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void PlayWave(const std::string& fileName) = 0;
};

// Plays nothing (a window without sounds).
class SilentSoundPlayer final : public SoundPlayer {
 public:
  void PlayWave(const std::string&) override {}
};

}  // namespace vamo
