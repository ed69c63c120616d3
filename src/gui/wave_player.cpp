#include "gui/wave_player.h"

#include <QApplication>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <system_error>

#include "base/utf8_path.h"

namespace vamo {

QtSoundPlayer::QtSoundPlayer(const std::filesystem::path& dir, std::function<void()> beep,
                             QObject* parent)
    : QObject(parent), beep_(beep ? std::move(beep) : [] { QApplication::beep(); }), dir_(dir) {
  QTimer::singleShot(0, this, [this] { load(); });
}

void QtSoundPlayer::load() {
  if (loaded_) {
    return;
  }
  loaded_ = true;
  for (const char* name : kSoundFiles) {
    const std::filesystem::path file = dir_ / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      continue;
    }
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(utf8FromPath(file))));
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
      if (effect == pending_ && effect->status() == QSoundEffect::Error) {
        pending_ = nullptr;
        beep_();
      } else if (effect == pending_ && effect->status() == QSoundEffect::Ready) {
        pending_ = nullptr;
      }
    });
    effects_.emplace(name, effect);
  }
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::PlayWave(const std::string& fileName) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, fileName] { play(fileName); }, Qt::QueuedConnection);
    return;
  }
  play(fileName);
}

void QtSoundPlayer::play(const std::string& fileName) {
  load();
  for (auto& [name, effect] : effects_) {
    effect->stop();
  }
  pending_ = nullptr;
  const auto found = effects_.find(fileName);
  if (found == effects_.end() || found->second->status() == QSoundEffect::Error) {
    beep_();
    return;
  }
  QSoundEffect* effect = found->second;
  if (effect->status() != QSoundEffect::Ready) {
    pending_ = effect;  // plays once loaded; beeps if loading fails
  }
  effect->play();
}

}  // namespace vamo
