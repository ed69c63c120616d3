// The main window's find line on a big library (vamo-cli generate stress DIR makes one): the time
// from each keystroke's key event to the program list and the protocol tree showing their new
// rows (the event handled, then the views' delayed layout and their painting), for texts typed
// one key at a time on each page. The target: every keystroke within 16 ms, one frame.
//
//   vamo-find-bench DIR [TEXT...]     (QT_QPA_PLATFORM=offscreen runs it without a display)
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/world.h"
#include "gui/main_window.h"
#include "gui/modal_runner.h"
#include "gui/page_control.h"

namespace vamo {
namespace {

void key(QWidget* target, int code, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

int run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vamo-find-bench DIR [TEXT...]\n");
    return 2;
  }
  std::vector<QString> texts;
  for (int i = 2; i < argc; ++i) texts.push_back(QString::fromLocal8Bit(argv[i]));
  if (texts.empty()) {
    // Every name, then few, then none; Cyrillic and marks folded.
    texts = {QStringLiteral("stress name"), QStringLiteral("12"), QStringLiteral("имя äöü"),
             QStringLiteral("xyz qqq")};
  }
  World world;
  world.dir = std::filesystem::path(argv[1]);
  QtModalRunner modals;
  TKTForm form(world, modals);
  if (!form.started()) {
    std::fprintf(stderr, "vamo-find-bench: the window did not start on %s\n", argv[1]);
    return 2;
  }
  form.show();
  form.ProgPC->setActivePageIndex(1);  // the program list is filled once its page shows
  QApplication::processEvents();
  std::printf("program lines %d, protocol rows %d\n", form.ProgLB->count(),
              form.ProtocolTW->topLevelItemCount());

  int over = 0;
  double worstAll = 0;
  for (int page : {1, 0}) {
    form.ProgPC->setActivePageIndex(page);
    std::vector<double> ms;
    for (const QString& text : texts) {
      form.openFind();
      QApplication::processEvents();
      for (const QChar c : text) {
        QElapsedTimer clock;
        clock.start();
        key(form.FindEdit, c.isSpace() ? Qt::Key_Space : Qt::Key_A, QString(c));
        QApplication::processEvents();
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      }
      key(form.FindEdit, Qt::Key_Escape);
      QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double worst = ms.back();
    worstAll = std::max(worstAll, worst);
    over += static_cast<int>(std::count_if(ms.begin(), ms.end(), [](double m) { return m > 16; }));
    std::printf("%s page: %zu keystrokes, median %.2f ms, worst %.2f ms\n",
                page == 1 ? "program" : "protocol", ms.size(), median, worst);
  }
  std::printf("worst keystroke %.2f ms; %d over 16 ms: %s\n", worstAll, over,
              over == 0 ? "within one frame" : "TOO SLOW");
  return over == 0 ? 0 : 1;
}

}  // namespace
}  // namespace vamo

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return vamo::run(argc, argv);
}
