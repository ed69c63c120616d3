#pragma once
// What the window tests share: one application object on the offscreen platform, and modal
// boxes and dialogs that are answered in the test instead of blocking it.
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "gui/application.h"
#include "gui/modal_runner.h"
#include "support/sample_world.h"

namespace vamo::test {

// The offscreen platform's screen is 800 x 600, smaller than the window sizes the tests give: the
// tests get a screen of a common size instead. The platform reads the file as the application is
// made; returns it, to be removed then.
inline std::filesystem::path useLargerOffscreenScreen() {
  if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return {};
  std::filesystem::path config =
      std::filesystem::temp_directory_path() /
      ("vamo-window-tests-screen-" + std::to_string(::getpid()) + ".json");
  std::ofstream(config) << R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1920,)"
                           R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96,)"
                           R"( "dpr": 1}]})";
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.string().c_str());
  return config;
}

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "vamo-window-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    const std::filesystem::path screen = useLargerOffscreenScreen();
    auto* a = new QApplication(argc, argv);
    std::error_code ignored;
    if (!screen.empty()) std::filesystem::remove(screen, ignored);
    QApplication::setStyle(platformStyle());  // as the programs draw
    useDesignedFont(*a);
    return a;
  }();
  return *app;
}

struct RecordingModals : ModalRunner {
  std::vector<std::pair<QString, QString>> errors;
  // Plays the operator's part while the dialog is open.
  std::function<void(QDialog&)> answer;
  int dialogsRun = 0;

  void showError(QWidget*, const QString& text, const QString& caption) override {
    errors.emplace_back(text, caption);
  }
  int runDialog(QDialog& dialog) override {
    ++dialogsRun;
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (answer) answer(dialog);
    dialog.hide();
    return dialog.result();
  }
};

inline void writeFlag(const std::filesystem::path& file, QColor colour) {
  QImage picture(38, 25, QImage::Format_RGB32);
  picture.fill(colour);
  picture.save(QString::fromStdString(file.string()), "BMP");
}

// The sample world with real flag pictures.
inline void writeWindowWorld(const std::filesystem::path& dir) {
  writeSampleWorld(dir);
  writeFlag(dir / "Eng_flag.bmp", Qt::red);
  writeFlag(dir / "Deu_flag.bmp", Qt::yellow);
}

}  // namespace vamo::test
