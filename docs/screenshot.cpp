// Makes docs/main-window.png: the real main window on the data in the working directory, with a
// control list composed through its own controls, painted offscreen.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>

#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/modal_runner.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png (run in the data folder)\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  vamo::useDesignedFont(app);
  vamo::QtModalRunner modals;
  vamo::World world;
  world.dir = std::filesystem::current_path();
  vamo::TKTForm form(world, modals);
  if (!form.started()) return 1;
  form.show();
  QApplication::processEvents();

  // A protocol variant through a click and a double click, then a pause and a wait.
  QTreeWidget* tree = form.ProtocolTW;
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
  if (node == nullptr && tree->topLevelItemCount() > 0) node = tree->topLevelItem(0);
  if (node != nullptr) {
    tree->setCurrentItem(node);
    emit tree->itemClicked(node, 0);
    emit tree->itemDoubleClicked(node, 0);
  }
  form.MinEdit->setValue(2);
  form.SecEdit->setValue(30);
  form.APButton->click();
  form.AWButton->click();
  form.ControlLB->setCurrentRow(1);
  QApplication::processEvents();

  if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;
  std::printf("wrote %s\n", argv[1]);
  return 0;
}
