#include "gui/system_sound_player.h"

#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <cstdint>
#include <system_error>

#include "base/file_bytes.h"

namespace vamo {

namespace {

constexpr const char* kWaves[] = {"up.wav", "down.wav", "bom.wav"};

// A wave file larger than this is no sound of the program: it is not read.
constexpr std::uintmax_t kLargestWave = 16 * 1024 * 1024;

bool playSystemSound(const std::vector<char>& wave) {
  // SND_ASYNC from memory cuts off what still plays; SND_NODEFAULT makes a file the system
  // can't play a failure here (answered with the beep) rather than a sound of its choosing.
  return PlaySoundW(reinterpret_cast<LPCWSTR>(wave.data()), nullptr,
                    SND_MEMORY | SND_ASYNC | SND_NODEFAULT) != FALSE;
}

void stopSystemSound() {
  PlaySoundW(nullptr, nullptr, 0);
}

}  // namespace

SystemSoundPlayer::SystemSoundPlayer(const std::filesystem::path& dir, std::function<void()> beep,
                                     PlayMemory play, QObject* parent)
    : QObject(parent),
      beep_(beep ? std::move(beep) : [] { QApplication::beep(); }),
      play_(play ? std::move(play) : PlayMemory(playSystemSound)),
      dir_(dir) {
  QTimer::singleShot(0, this, [this] { load(); });
}

SystemSoundPlayer::~SystemSoundPlayer() {
  stopSystemSound();
}

void SystemSoundPlayer::load() {
  if (loaded_) {
    return;
  }
  loaded_ = true;
  for (const char* name : kWaves) {
    const std::filesystem::path file = dir_ / name;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > kLargestWave || !std::filesystem::is_regular_file(file, ec)) {
      continue;
    }
    // One byte more than its size: a file that grew meanwhile is not taken either.
    const auto bytes = readFileBytes(file, static_cast<size_t>(size) + 1);
    if (!bytes || bytes->size() != size) {
      continue;
    }
    waves_.emplace(name, std::vector<char>(bytes->begin(), bytes->end()));
  }
}

void SystemSoundPlayer::PlayWave(const std::string& fileName) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, fileName] { play(fileName); }, Qt::QueuedConnection);
    return;
  }
  play(fileName);
}

void SystemSoundPlayer::play(const std::string& fileName) {
  load();
  const auto found = waves_.find(fileName);
  if (found == waves_.end()) {
    stopSystemSound();
    beep_();
    return;
  }
  if (!play_(found->second)) {
    beep_();
  }
}

}  // namespace vamo
