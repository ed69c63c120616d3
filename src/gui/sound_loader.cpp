#include "gui/sound_loader.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <utility>

#include "gui/wave_player.h"

namespace vamo {

namespace {

constexpr const char* kSoundModuleName = "vamo-sound";

}  // namespace

QString soundModulePath(const QString& programDir) {
  const QString file = QString::fromLatin1(kSoundModuleName) + QStringLiteral(".so");
  QString beside = QDir(programDir).filePath(file);
  if (QFileInfo::exists(beside)) {
    return beside;
  }
  return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../lib/vamo/") + file));
}

DeferredSoundPlayer::DeferredSoundPlayer(std::filesystem::path dir, QString modulePath,
                                         std::function<void()> beep, QObject* parent)
    : QObject(parent),
      dir_(std::move(dir)),
      modulePath_(std::move(modulePath)),
      beep_(beep ? std::move(beep) : [] { QApplication::beep(); }) {}

DeferredSoundPlayer::~DeferredSoundPlayer() {
  if (loader_.joinable()) {
    loader_.join();
  }
  // The module stays loaded: the player's code is in it.
  player_.reset();
}

void DeferredSoundPlayer::startLoading() {
  if (library_) {
    return;
  }
  library_ = std::make_unique<QLibrary>(modulePath_);
  // Loading maps and relocates Qt Multimedia and its libraries: off the window thread, which
  // goes on painting meanwhile. The answer comes back as a queued call.
  // The destructor joins the thread, so this outlives the call it posts.
  QLibrary* library = library_.get();
  loader_ = std::thread([this, library] {
    const bool ok = library->load();
    QMetaObject::invokeMethod(
        this, [this, ok] { moduleLoaded(ok); }, Qt::QueuedConnection);
  });
}

void DeferredSoundPlayer::moduleLoaded(bool ok) {
  if (loader_.joinable()) {
    loader_.join();
  }
  const auto make =
      ok ? reinterpret_cast<MakeSoundPlayerFunction>(library_->resolve(kMakeSoundPlayerSymbol))
         : nullptr;
  if (make != nullptr) {
    player_.reset(make(dir_, beep_));
  } else {
    failed_ = true;
  }
  std::vector<std::string> waiting;
  waiting.swap(waiting_);
  for (const std::string& name : waiting) {
    play(name);
  }
}

void DeferredSoundPlayer::PlayWave(const std::string& fileName) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, fileName] { play(fileName); }, Qt::QueuedConnection);
    return;
  }
  play(fileName);
}

void DeferredSoundPlayer::play(const std::string& fileName) {
  if (player_) {
    player_->PlayWave(fileName);
  } else if (failed_) {
    beep_();
  } else {
    waiting_.push_back(fileName);
  }
}

}  // namespace vamo
