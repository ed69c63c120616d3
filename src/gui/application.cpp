#include "gui/application.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef VAMO_WARM_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#ifdef VAMO_WARM_SESSION_BUS
#include <QDBusConnection>
#endif

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "app/instance_channel.h"
#include "app/journal.h"
#include "app/user_data.h"
#include "base/running_mark.h"
#include "gui/device_thread.h"
#include "gui/image_plugins.h"
#include "gui/main_window.h"
#include "gui/modal_runner.h"
#include "gui/qt_paths.h"
#include "gui/quit_signals.h"
#include "gui/simulated_device_menu.h"
#ifdef _WIN32
#include "gui/system_sound_player.h"
#else
#include "gui/sound_loader.h"
#endif

namespace vamo {

namespace {

// Where Debian's packages put their Tahoma-metric fonts.
constexpr const char* kTahomaFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/fonts/truetype/wine/tahoma.ttf",
};

// The folder the data files are read from and the settings written to, by the rule vamo-cli
// follows too; the process works in it, so that the files are named without a path.
std::filesystem::path workingDirectory() {
  const std::filesystem::path dir = workingDataDir(programFolder());
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  return std::filesystem::current_path(ec);
}

// What the start would wait for, made ready on a thread of its own while the window thread is
// busy elsewhere. First fontconfig's configuration (its many XML files, a quarter of what the
// start computes), read while the application connects to the window system, a time the window
// thread spends mostly waiting for answers. Then, once the application exists, the session bus:
// the platform's accessibility joins it when the first control is made, and would hold the
// window thread while it connects (or, with no bus, while it tries to start one); the connection
// is made once and shared. Last the data files of the start, read while the window's controls
// are made. Without a thread, each is done when first needed, as before.
class StartUpWarmUp {
 public:
  StartUpWarmUp() {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
  }
  StartUpWarmUp(const StartUpWarmUp&) = delete;
  StartUpWarmUp& operator=(const StartUpWarmUp&) = delete;
  ~StartUpWarmUp() { finish(); }

  // The application object exists; joinBus when its platform's accessibility uses the bus.
  void applicationReady(bool joinBus) {
    {
      const std::lock_guard lock(mutex_);
      ready_ = true;
      joinBus_ = joinBus;
    }
    changed_.notify_all();
  }
  void waitForFonts() {
    if (!thread_.joinable()) {
      return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return fontsRead_; });
  }
  // The start's data files from dir, read on the thread; no future without one.
  std::future<StartUpFiles> readAhead(const std::filesystem::path& dir) {
    {
      const std::lock_guard lock(mutex_);
      if (!thread_.joinable() || readDir_ || finishing_) {
        return {};
      }
      readDir_ = dir;
    }
    changed_.notify_all();
    return files_.get_future();
  }
  // Whatever it has not begun is left undone.
  void finish() {
    {
      const std::lock_guard lock(mutex_);
      ready_ = true;
      finishing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  void run() {
#ifdef VAMO_WARM_FONTCONFIG
    FcInit();
#endif
    bool joinBus = false;
    {
      std::unique_lock lock(mutex_);
      fontsRead_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return ready_; });
      joinBus = joinBus_ && !finishing_;
    }
#ifdef VAMO_WARM_SESSION_BUS
    if (joinBus) {
      QDBusConnection::sessionBus();
    }
#endif
    static_cast<void>(joinBus);
    std::filesystem::path dir;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return readDir_ || finishing_; });
      if (!readDir_) {
        return;
      }
      dir = *readDir_;
    }
    try {
      files_.set_value(readStartUpFiles(dir));
    } catch (...) {
      files_.set_exception(std::current_exception());  // thrown where the start takes them
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool fontsRead_ = false;
  bool ready_ = false;
  bool joinBus_ = false;
  bool finishing_ = false;
  std::optional<std::filesystem::path> readDir_;
  std::promise<StartUpFiles> files_;
  std::thread thread_;
};

// The platforms whose accessibility speaks over the session bus.
bool accessibilityUsesSessionBus() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

// Runs what is left of the start once the window's first paint is on screen.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, std::function<void()> then)
      : QObject(window), window_(window), then_(std::move(then)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) {
      window_->removeEventFilter(this);
      QTimer::singleShot(0, window_, then_);
    }
    return false;
  }

 private:
  QWidget* window_;
  std::function<void()> then_;
};

}  // namespace

QStyle* platformStyle() {
  // Windows' own look on Windows (Qt's windowsvista plugin, shipped beside the programs);
  // elsewhere, and where the plugin is missing, Fusion, the same on every desktop.
#ifdef _WIN32
  if (QStyle* native = QStyleFactory::create(QStringLiteral("windowsvista"))) {
    return native;
  }
#endif
  return QStyleFactory::create(QStringLiteral("Fusion"));
}

void useDesignedFont(QApplication& app) {
  QString family = QStringLiteral("Tahoma");
  if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
    family.clear();
    for (const char* file : kTahomaFiles) {
      if (!std::filesystem::exists(file)) {
        continue;
      }
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      if (!families.isEmpty()) {
        family = families.first();
        // Its bold face beside it: bold texts are as wide as they are on Windows, not a
        // thickened regular face.
        const std::filesystem::path bold =
            std::filesystem::path(file).replace_filename("tahomabd.ttf");
        if (std::filesystem::exists(bold)) {
          QFontDatabase::addApplicationFont(QString::fromStdString(bold.string()));
        }
        break;
      }
    }
  }
  QFont font =
      family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
  if (family.isEmpty()) {
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(13);
  // Glyphs are fitted to the pixel grid vertically only, so that a text is as wide on Windows
  // (where the default full hinting widens small Tahoma) as elsewhere, and fits where it fits.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  app.setFont(font);
}

void closeAsExit(QWidget& mainWindow, DeviceThread& device, ModalRunner& modals) {
  modals.refuseFromNowOn();
  device.stop();
  // Each dialog's exec() returns in its own turn of the event loop: the main window closes once
  // none is left, so that whatever ran a dialog has finished before the settings are written.
  auto* closer = new QTimer(&mainWindow);
  closer->setInterval(10);
  QObject::connect(closer, &QTimer::timeout, &mainWindow, [&mainWindow, closer] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // A conversation's dialog closes once its FormClose has come back; another at once.
      modal->close();
      return;
    }
    closer->stop();
    closer->deleteLater();
    mainWindow.close();
  });
  closer->start();
}

DeviceChoice hidDevice() {
  DeviceChoice choice;
  choice.makeBackend = [] { return makeHidapiBackend(); };
  return choice;
}

bool printVersionIfAsked(int argc, char** argv, const char* program, bool versionTakesValue) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--version") {
      continue;
    }
    // vamo-demo's --version A.B.C.D sets the simulated firmware; alone it asks for ours.
    const bool valueFollows = i + 1 < argc && argv[i + 1][0] != '-';
    if (versionTakesValue && valueFollows) {
      ++i;
      continue;
    }
    std::printf("%s %s\n", program, VAMO_VERSION);
    return true;
  }
  return false;
}

int runApplication(int argc, char** argv, const DeviceChoice& device,
                   const std::optional<std::filesystem::path>& listFile) {
  // Answered before the application object is made, so it needs no display.
  if (printVersionIfAsked(argc, argv, device.programName, device.versionTakesValue)) {
    return 0;
  }
  // Seen by the setup program and the uninstaller, which wait until it is closed.
  const RunningMark running;
  // The first copy of the program holds its channel; a later start with a list file hands the
  // file to it and ends (also before any display is needed). A later start without one, or one
  // whose file the running copy did not take, goes on as a program of its own.
  std::optional<std::filesystem::path> file;
  if (listFile) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(*listFile, ec);
    file = ec ? *listFile : absolute;  // named from the folder it was started in
  }
  std::optional<InstanceChannel> channel;
  if (const std::optional<std::string> address = InstanceChannel::addressFor(device.programName)) {
    channel.emplace(*address);
    if (!channel->listen()) {
      channel.reset();
      if (file && InstanceChannel::handOver(*address, *file)) {
        return 0;
      }
    }
  }
  QuitSignals::install();  // a signal from now on is kept until the window can close
#ifdef __GLIBC__
  // Every thread allocates from the one heap: what the start-up thread frees goes back to the
  // system with the rest, where a thread's own arena would keep it. The program's few threads
  // seldom allocate at the same moment.
  mallopt(M_ARENA_MAX, 1);
#endif
  StartUpWarmUp warmUp;
  QApplication app(argc, argv);
  // The thread ends before the application does.
  const struct FinishWarmUp {
    StartUpWarmUp& warmUp;
    ~FinishWarmUp() { warmUp.finish(); }
  } finishWarmUp{warmUp};
  warmUp.applicationReady(accessibilityUsesSessionBus());
  warmUp.waitForFonts();  // read once: nothing else reads it meanwhile
  QApplication::setApplicationName(QStringLiteral("vamo"));
  QApplication::setStyle(platformStyle());
  useDesignedFont(app);
  // The painter hands a stretched picture of more than a few dozen lines (the group boxes'
  // frames) to Qt's shared thread pool, which then starts a thread a core on the first paint
  // and keeps them. One helper draws a window of this size as soon; the pixels are the same.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  holdBackImagePlugins();
  QtModalRunner modals;
  try {
    World world;
    world.dir = workingDirectory();
    world.startUpFiles = warmUp.readAhead(world.dir);
    // The operator's, whatever folder the data is in; a simulated device's beside it.
    world.journal = Journal(journalPath(device.journal));
    if (device.makeBackend) {
      world.useBackend(device.makeBackend());
    }
    // The player outlives the device thread that may still call it; the thread is joined
    // before World goes, after the windows that post to it.
#ifdef _WIN32
    // The system's own player: winmm is part of Windows, so there is nothing to load later.
    SystemSoundPlayer sounds(world.dir);
#else
    DeferredSoundPlayer sounds(world.dir, soundModulePath(QCoreApplication::applicationDirPath()));
#endif
    // Nothing speaks to the device before the window is on screen.
    DeviceThread deviceThread(1.0, DeviceThread::Start::Later);
    TKTForm form(world, modals, &deviceThread, &sounds);
    if (!form.started()) {
      return 1;
    }
    if (device.titleNote) {
      form.setTitleNote(device.titleNote);
    }
    std::unique_ptr<SimulatedDeviceMenu> deviceMenu;
    if (SimulatedDevice* simulated = device.simulatedDevice ? device.simulatedDevice() : nullptr) {
      // Made before the device thread starts: it reads the device's starting state here.
      deviceMenu = std::make_unique<SimulatedDeviceMenu>(*simulated, deviceThread);
      form.setListMenuExtension(
          [&deviceMenu, &world](QMenu& menu) { deviceMenu->addTo(menu, world.texts); });
    }
    new AfterFirstPaint(&form, [&sounds, &deviceThread] {
      releaseImagePlugins();
      deviceThread.start();
#ifndef _WIN32
      sounds.startLoading();
#endif
    });
#ifdef __GLIBC__
    // What start-up freed (the data files' buffers) goes back to the system before the window
    // shows, instead of staying in the heap for good.
    malloc_trim(0);
#endif
    form.show();
    const QuitSignals quitSignals(
        [&form, &deviceThread, &modals] { closeAsExit(form, deviceThread, modals); });
    if (file) {
      form.openHandedList(*file);
    }
    // The channel's thread hands each file to the window's thread; it ends before the window.
    const struct StopChannel {
      std::optional<InstanceChannel>& channel;
      ~StopChannel() {
        if (channel) {
          channel->stop();
        }
      }
    } stopChannel{channel};
    if (channel) {
      channel->serve([&form](const std::filesystem::path& handed) {
        QMetaObject::invokeMethod(
            &form, [&form, handed] { form.openHandedList(handed); }, Qt::QueuedConnection);
        return true;
      });
    }
    const int result = QApplication::exec();
    // Whatever still runs on the device ends before the windows it posts to go.
    deviceThread.stop();
    return result;
  } catch (const std::exception& e) {
    // What the window system does with an error while the forms are made: report and end.
    modals.showError(nullptr, QString::fromLocal8Bit(e.what()), QStringLiteral("vamo"));
    return 1;
  }
}

}  // namespace vamo
