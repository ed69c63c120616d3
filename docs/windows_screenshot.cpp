// Makes docs/windows-demo.png: the demo's main window on the data in the working directory under
// Wine, a control list composed through its own controls, downloaded into the simulated device
// and started, and the status dialog above it watching the run, as the screen shows them.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "conversations/sound_player.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "gui/application.h"
#include "gui/device_thread.h"
#include "gui/download_dialog.h"
#include "gui/main_window.h"
#include "gui/modal_runner.h"
#include "gui/status_dialog.h"

namespace {

// The screen where both windows stand; when the screen can't be read (all one colour), the two
// windows painted where they stand instead.
QImage picture(QWidget& main, QWidget& dialog) {
  const QRect area = main.frameGeometry().united(dialog.frameGeometry()).adjusted(-8, -8, 8, 8);
  QImage shot = QGuiApplication::primaryScreen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .toImage();
  const QRgb first = shot.isNull() ? 0 : shot.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < shot.height() && !varied; y += 7) {
    for (int x = 0; x < shot.width() && !varied; x += 7) varied = shot.pixel(x, y) != first;
  }
  if (varied) return shot;
  QImage painted(main.size(), QImage::Format_RGB32);
  QPainter p(&painted);
  p.drawPixmap(0, 0, main.grab());
  p.drawPixmap(main.mapFromGlobal(dialog.mapToGlobal(QPoint(0, 0))), dialog.grab());
  return painted;
}

// The operator: presses Start once the list is in the device, and lets the status dialog watch
// for a few seconds before the picture is taken and the dialog closed.
class PictureModals final : public vamo::ModalRunner {
 public:
  PictureModals(QString output) : output_(std::move(output)) {}
  QWidget* main = nullptr;
  bool saved = false;

  void showError(QWidget* owner, const QString& text, const QString& caption) override {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    real_.showError(owner, text, caption);
  }
  int runDialog(QDialog& dialog) override {
    QTimer turn;
    turn.setInterval(100);
    int turns = 0;
    if (auto* download = dynamic_cast<vamo::TDlForm*>(&dialog)) {
      QObject::connect(&turn, &QTimer::timeout, [download, &turns] {
        if (download->StartButton->isEnabled()) download->StartButton->click();
        if (++turns > 600) download->reject();
      });
    } else if (auto* status = dynamic_cast<vamo::TStatForm*>(&dialog)) {
      QObject::connect(&turn, &QTimer::timeout, [this, status, &turns] {
        if (++turns == 50) {
          saved = picture(*main, *status).save(output_);
          status->CloseButton->click();
        }
      });
    } else {
      return real_.runDialog(dialog);
    }
    turn.start();
    return real_.runDialog(dialog);
  }

 private:
  QString output_;
  vamo::QtModalRunner real_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png (run in the data folder)\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setStyle(vamo::platformStyle());  // windowsvista, as the programs draw
  vamo::useDesignedFont(app);
  PictureModals modals(QString::fromLocal8Bit(argv[1]));
  vamo::SilentSoundPlayer sounds;
  auto device = std::make_unique<vamo::DeviceThread>();
  vamo::SimulatedDeviceConfig config;
  config.speed = 20;
  vamo::SimulatedDevice sim(config, [&device] { return device->clock().nowMs(); });
  vamo::World world;
  world.dir = std::filesystem::current_path();
  world.useBackend(std::make_unique<vamo::SimulatedBackend>(sim));
  auto form = std::make_unique<vamo::TKTForm>(world, modals, device.get(), &sounds);
  if (!form->started()) return 1;
  form->setWindowTitle(form->windowTitle() + QStringLiteral(" \u2014 simulated device"));
  modals.main = form.get();
  form->move(40, 40);
  form->show();

  // A protocol variant through a click and a double click, then a pause.
  QTimer::singleShot(1000, form.get(), [&form] {
    QTreeWidget* tree = form->ProtocolTW;
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && node == nullptr; ++i) {
      QTreeWidgetItem* top = tree->topLevelItem(i);
      top->setExpanded(true);  // a branch's lines are made as it opens
      if (top->childCount() > 1) {
        node = top->child(1);
      } else {
        top->setExpanded(false);
      }
    }
    if (node != nullptr) {
      tree->setCurrentItem(node);
      emit tree->itemClicked(node, 0);
      emit tree->itemDoubleClicked(node, 0);
    }
    form->MinEdit->setValue(2);
    form->SecEdit->setValue(30);
    form->APButton->click();
    form->DlButton->click();  // returns when the status dialog has closed
    QApplication::quit();
  });
  QApplication::exec();
  device->stop();
  form.reset();
  if (!modals.saved) return 1;
  std::printf("wrote %s\n", argv[1]);
  return 0;
}
