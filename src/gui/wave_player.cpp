#include "gui/wave_player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <string_view>

#include "gui/qt_paths.h"

namespace vamo {

namespace {

// On a machine without sound, asking for the audio outputs makes the sound server's client
// complain; that machine is normal for the program, which then gives the beep without a word.
QtMessageHandler previousHandler = nullptr;

// Drops two known messages and passes the others to the handler that was installed before.
void quietAboutMissingAudio(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (message.startsWith(QLatin1String("PulseAudioService:")) ||
      message == QLatin1String("No audio device detected")) {
    return;
  }
  if (previousHandler != nullptr) {
    previousHandler(type, context, message);
  }
}

// Whether the file is a regular one, found by opening it without waiting: Qt opens the file as it
// is asked to, and a FIFO put in a sound's place would hold its loader for good.
bool isRegularFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

// The message handler belongs to the whole process, so it is replaced just for this query and put
// back right after.
bool hasAudioOutput() {
  previousHandler = qInstallMessageHandler(quietAboutMissingAudio);
  const bool found = !QMediaDevices::audioOutputs().isEmpty();
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
  return found;
}

}  // namespace

QtSoundPlayer::QtSoundPlayer(const std::filesystem::path& dir, std::function<void()> beep,
                             QObject* parent)
    : QObject(parent), beep_(beep ? std::move(beep) : [] { QApplication::beep(); }), dir_(dir) {
  // Loading waits until the event loop runs, so the constructor returns quickly; the timer is tied
  // to this object and does not fire once it is gone.
  QTimer::singleShot(0, this, [this] { load(); });
}

void QtSoundPlayer::load() {
  if (loaded_) {
    return;
  }
  loaded_ = true;
  if (!hasAudioOutput()) {
    noOutput_ = true;
    return;
  }
  for (const char* name : kSoundFiles) {
    const std::filesystem::path file = dir_ / name;
    const std::optional<QString> qtName = qtFileName(file);
    if (!qtName || !isRegularFile(file)) {
      continue;  // the default sound
    }
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(*qtName));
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
  // A new sound cuts off the old one, even when the new one turns out to be just the beep.
  for (auto& [name, effect] : effects_) {
    effect->stop();
  }
  // Forgotten too, so that a late failure of the earlier sound does not beep over this one.
  pending_ = nullptr;
  const auto found = effects_.find(fileName);
  if (noOutput_ || found == effects_.end() || found->second->status() == QSoundEffect::Error) {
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

// The module's entry (gui/sound_loader.cpp finds it by this name).
extern "C" Q_DECL_EXPORT vamo::SoundPlayer* vamoMakeSoundPlayer(const std::filesystem::path& dir,
                                                                const std::function<void()>& beep) {
  // The caller owns the player, which has no parent; DeferredSoundPlayer keeps it in a unique_ptr.
  // It must be called on the thread that shall play, since the new object belongs to the calling
  // thread.
  return new vamo::QtSoundPlayer(dir, beep);
}
