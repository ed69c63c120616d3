#pragma once
// What the window tests share: one application object on the offscreen platform, and modal
// boxes and dialogs that are answered in the test instead of blocking it.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <functional>
#include <utility>
#include <vector>

#include "gui/application_window.h"
#include "gui/modal_runner_window.h"
#include "support/sample_world.h"

namespace vamo::test {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "vamo-window-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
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
