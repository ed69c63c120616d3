#pragma once
// Writes the short signal tones ("up.wav", "down.wav", "bom.wav") as 16-bit mono PCM WAV files.
#include <cstdint>
#include <vector>

namespace vamo {

struct ToneSpec {
  int sampleRate = 22050;
  int milliseconds = 150;
  double startHz = 440;  // the pitch glides from startHz to endHz
  double endHz = 440;
  double volume = 0.5;  // 0 to 1 of full scale
};

// A sine glide with short fades at both ends, so that it starts and stops without a click.
std::vector<int16_t> toneSamples(const ToneSpec& tone);

std::vector<uint8_t> encodeWave16(int sampleRate, const std::vector<int16_t>& samples);

}  // namespace vamo
