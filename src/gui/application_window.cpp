#include "gui/application_window.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "app/user_data.h"
#include "base/utf8_path.h"
#include "gui/device_thread.h"
#include "gui/main_window.h"
#include "gui/modal_runner_window.h"
#ifdef _WIN32
#include "gui/system_sound_player.h"
#else
#include "gui/wave_player.h"
#endif

namespace vamo {

namespace {

// Where Debian's packages put their Tahoma-metric fonts.
constexpr const char* kTahomaFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/fonts/truetype/wine/tahoma.ttf",
};

// An installed copy works in a per-user folder made from the installed data; a build runs in
// the folder it was started in (scripts/run starts it in the build's data folder).
std::filesystem::path workingDirectory() {
  std::error_code ec;
  const std::filesystem::path exeDir =
      pathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
  const std::optional<std::filesystem::path> installed = installedDataDir(exeDir);
  const std::optional<std::filesystem::path> user = userDataDir();
  if (installed && user && prepareUserDataDir(*installed, *user)) {
    std::filesystem::current_path(*user, ec);
  }
  return std::filesystem::current_path(ec);
}

// Closes the window after its first paint has been handled.
class CloseWhenPainted : public QObject {
 public:
  explicit CloseWhenPainted(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) {
      window_->removeEventFilter(this);
      QTimer::singleShot(0, window_, &QWidget::close);
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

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

DeviceChoice hidDevice() {
  return {[] { return makeHidapiBackend(); }, {}, "vamo"};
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
    std::cout << program << " " << VAMO_VERSION << "\n";
    return true;
  }
  return false;
}

int runApplication(int argc, char** argv, const DeviceChoice& device, RunMode mode) {
  // Answered before the application object is made, so it needs no display.
  if (printVersionIfAsked(argc, argv, device.programName, device.versionTakesValue)) {
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vamo"));
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  useDesignedFont(app);
  QtModalRunner modals;
  try {
    World world;
    world.dir = workingDirectory();
    if (device.makeBackend) {
      world.useBackend(device.makeBackend());
    }
    // The player outlives the device thread that may still call it; the thread is joined
    // before World goes, after the windows that post to it.
#ifdef _WIN32
    SystemSoundPlayer sounds(world.dir);
#else
    QtSoundPlayer sounds(world.dir);
#endif
    DeviceThread deviceThread;
    TKTForm form(world, modals, &deviceThread, &sounds);
    if (!form.started()) {
      return 1;
    }
    if (!device.titleNote.isEmpty()) {
      form.setWindowTitle(form.windowTitle() + device.titleNote);
    }
    if (mode == RunMode::CloseWhenShown) {
      new CloseWhenPainted(&form);
    }
    form.show();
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
