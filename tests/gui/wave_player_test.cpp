#include "gui/wave_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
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

}  // namespace
}  // namespace vamo
