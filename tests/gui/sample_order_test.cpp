// On the sample data, "Alphabetical" shows the names in the order of each language.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include "format/name_order.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/qt_texts.h"
#include "window_test_support.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

TEST(SampleDataOrder, AlphabeticalShowsEachLanguagesOrderAndNumericalTheNumbers) {
  test::application();
  for (const char* code : {"Eng", "Deu", "Rus"}) {
    SCOPED_TRACE(code);
    test::TempDir dir;
    for (const auto& entry : fs::directory_iterator(VAMO_SAMPLE_DATA_DIR)) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    test::writeText(dir.path() / "vamo.cff",
                    std::string("Num\r\n") + code + "\r\n78\r\n590\r\n807\r\n948\r\n");
    World world;
    world.dir = dir.path();
    test::RecordingModals modals;
    TKTForm form(world, modals);
    form.show();
    ASSERT_TRUE(form.started());

    const auto& names = world.texts.programNames;
    ASSERT_EQ(names.size(), 300u);
    form.ProgPC->setActivePageIndex(1);
    QTest::mouseClick(form.OrderRGItem1, Qt::LeftButton);
    ASSERT_EQ(form.ProgLB->count(), 300);
    const NameKeyFunction key = nameKeyFunction(code);
    for (size_t k = 0; k < names.size(); ++k) {
      // Line k is the name at place k, and no later name comes before it.
      const QString line = form.ProgLB->item(static_cast<int>(k))->text();
      EXPECT_TRUE(line.contains(QString(" (%1) [").arg(names[k].number))) << line.toStdString();
      if (k > 0) {
        EXPECT_FALSE(key(names[k].name) < key(names[k - 1].name))
            << toUtf8(names[k - 1].name) << " before " << toUtf8(names[k].name);
      }
    }
    // The order differs from the numbers', which the other button shows.
    EXPECT_NE(names.front().number, 1);
    QTest::mouseClick(form.OrderRGItem0, Qt::LeftButton);
    EXPECT_TRUE(form.ProgLB->item(0)->text().startsWith("  1. "));
  }
}

}  // namespace
}  // namespace vamo
