#include "gui/system_sound_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/data_files.h"
#include "window_test_support.h"

namespace vamo {
namespace {

// The files are read once, after start-up, and handed to the system whole; a file that isn't
// there, a name that is no sound of the program and a sound the system can't play give the
// default sound. A call from another thread is played on the player's own.
TEST(SystemSoundPlayer, PlaysTheFilesReadOnceAndBeepsForWhatCantBePlayed) {
  test::application();
  test::TempDir dir;
  const std::vector<uint8_t> up = {'R', 'I', 'F', 'F', 1, 2, 3};
  const std::vector<uint8_t> down = {'R', 'I', 'F', 'F', 9};
  test::writeFile(dir.path() / "up.wav", up);
  test::writeFile(dir.path() / "down.wav", down);
  int beeps = 0;
  bool playable = true;
  std::vector<std::vector<char>> played;
  SystemSoundPlayer player(
      dir.path(), [&beeps] { ++beeps; },
      [&](const std::vector<char>& wave) {
        played.push_back(wave);
        return playable;
      });
  QCoreApplication::processEvents();  // the files are read once the event loop runs
  std::filesystem::remove(dir.path() / "up.wav");

  player.PlayWave("up.wav");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], std::vector<char>(up.begin(), up.end()));
  EXPECT_EQ(beeps, 0);
  player.PlayWave("bom.wav");
  player.PlayWave("other.wav");
  EXPECT_EQ(played.size(), 1u);
  EXPECT_EQ(beeps, 2);
  playable = false;
  player.PlayWave("down.wav");
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1], std::vector<char>(down.begin(), down.end()));
  EXPECT_EQ(beeps, 3);

  std::thread device([&player] { player.PlayWave("bom.wav"); });
  device.join();
  EXPECT_EQ(beeps, 3);  // queued, not played on the calling thread
  QCoreApplication::processEvents();
  EXPECT_EQ(beeps, 4);
}

// Through the system itself: a folder without the files beeps for each sound, and a file that
// is no wave at all either plays nothing or beeps, never ends the program.
TEST(SystemSoundPlayer, SystemPlayerWithMissingAndDamagedFiles) {
  test::application();
  test::TempDir dir;
  test::writeFile(dir.path() / "down.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
  int beeps = 0;
  {
    SystemSoundPlayer player(dir.path(), [&beeps] { ++beeps; });
    player.PlayWave("up.wav");
    player.PlayWave("bom.wav");
    EXPECT_EQ(beeps, 2);
    player.PlayWave("down.wav");
    EXPECT_GE(beeps, 2);
  }
}

}  // namespace
}  // namespace vamo
