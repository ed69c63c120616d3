/*
 * Makes a tone in two independent steps: samples are computed from a ToneSpec, then wrapped in a
 * 44-byte WAV header.
 */
#include "format/wave_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vamo {

std::vector<int16_t> toneSamples(const ToneSpec& tone) {
  const size_t count =
      static_cast<size_t>(tone.sampleRate) * static_cast<size_t>(tone.milliseconds) / 1000;
  // Eight milliseconds, 176 samples at 22050 Hz, but at most half the tone, so the two fades never
  // overlap.
  const size_t fade = std::min(count / 2, static_cast<size_t>(tone.sampleRate) * 8 / 1000);
  std::vector<int16_t> samples(count);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
    const double hz = tone.startHz + (tone.endHz - tone.startHz) * t;
    double gain = tone.volume;
    if (i < fade) gain *= static_cast<double>(i) / static_cast<double>(fade);
    if (count - 1 - i < fade)
      gain *= static_cast<double>(count - 1 - i) / static_cast<double>(fade);
    // A volume above 1 could leave the 16-bit range here.
    samples[i] = static_cast<int16_t>(std::lround(32767.0 * gain * std::sin(phase)));
    // Summing the phase step by step keeps the wave continuous while the pitch changes.
    phase += 2 * std::numbers::pi * hz / tone.sampleRate;
  }
  return samples;
}

std::vector<uint8_t> encodeWave16(int sampleRate, const std::vector<int16_t>& samples) {
  const auto dataSize = static_cast<uint32_t>(2 * samples.size());
  const auto rate = static_cast<uint32_t>(sampleRate);
  std::vector<uint8_t> bytes(44 + dataSize);
  size_t at = 0;
  const auto text = [&](const char(&four)[5]) {
    for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<uint8_t>(four[i]);
  };
  const auto put = [&](uint32_t value, int size) {
    // Lowest byte first, as RIFF demands, whatever the machine's own byte order.
    for (int i = 0; i < size; ++i) bytes[at++] = static_cast<uint8_t>(value >> (8 * i));
  };
  text("RIFF");
  // The size leaves out the 8 bytes up to its own end: 3307 samples give 6614 data bytes and 6650
  // here.
  put(36 + dataSize, 4);
  text("WAVE");
  text("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(rate, 4);
  put(rate * 2, 4);  // bytes per second
  put(2, 2);         // bytes per frame
  put(16, 2);        // bits per sample
  text("data");
  put(dataSize, 4);
  for (int16_t s : samples) put(static_cast<uint16_t>(s), 2);
  return bytes;
}

}  // namespace vamo
