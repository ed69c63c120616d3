#include "gui/wave_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSoundEffect>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/data_files.h"
#include "window_test_support.h"

namespace vamo {
namespace {

// A sound file that isn't there gives the default sound and stops nothing; so does a name that
// is no sound of the program. A call from another thread is played on the player's own.
TEST(QtSoundPlayer, MissingFilesGiveTheDefaultSound) {
  test::application();
  test::TempDir dir;
  int beeps = 0;
  QtSoundPlayer player(dir.path(), [&beeps] { ++beeps; });
  player.PlayWave("bom.wav");
  player.PlayWave("up.wav");
  player.PlayWave("other.wav");
  EXPECT_EQ(beeps, 3);

  std::thread device([&player] { player.PlayWave("down.wav"); });
  device.join();
  EXPECT_EQ(beeps, 3);  // queued, not played on the calling thread
  QCoreApplication::processEvents();
  EXPECT_EQ(beeps, 4);
}

#ifndef _WIN32
// The program works in its data folder: there the sounds load whatever the folder's name, even
// one that is no UTF-8 (Qt can't name such a path whole, but it can name the file in it).
TEST(QtSoundPlayer, SoundsLoadInAFolderWhoseNameIsNoUtf8) {
  test::application();
  test::TempDir temp;
  const std::filesystem::path dir = temp.path() / "d\xE9mo \xFF";
  std::filesystem::create_directories(dir);
  for (const char* name : kWaveFiles) {
    std::filesystem::copy_file(std::filesystem::path(VAMO_SAMPLE_DATA_DIR) / name, dir / name);
  }
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int beeps = 0;
  {
    QtSoundPlayer player(dir, [&beeps] { ++beeps; });
    QCoreApplication::processEvents();  // the sounds load after start-up
    const auto effects = player.findChildren<QSoundEffect*>();
    ASSERT_EQ(effects.size(), 3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (QSoundEffect* effect : effects) {
      while (effect->status() == QSoundEffect::Loading || effect->status() == QSoundEffect::Null) {
        if (std::chrono::steady_clock::now() > deadline) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      EXPECT_EQ(effect->status(), QSoundEffect::Ready) << effect->source().toString().toStdString();
    }
    player.PlayWave("bom.wav");
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(beeps, 0);
}
#endif

}  // namespace
}  // namespace vamo
