#include "gui/wave_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gui/qt_paths.h"
#include "gui/sound_loader.h"
#include "support/data_files.h"
#include "window_test_support.h"

namespace vamo {
namespace {

// Runs the window thread's events until the module has answered (it loads on a thread of its own).
void waitUntilSettled(const DeferredSoundPlayer& player) {
  QElapsedTimer clock;
  clock.start();
  while (!player.settled() && clock.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// A sound file that isn't there gives the default sound and stops nothing; so does a name that
// is no sound of the program, and a FIFO or a folder in a sound's place, which is never handed
// to Qt (a FIFO would hold its loader for good). A call from another thread is played on the
// player's own. The player is the sound module's, made through its entry as the program makes it.
TEST(QtSoundPlayer, MissingFilesGiveTheDefaultSound) {
  test::application();
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "up.wav").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.path() / "down.wav");
  QLibrary module(QStringLiteral(VAMO_SOUND_MODULE));
  ASSERT_TRUE(module.load()) << module.errorString().toStdString();
  const auto make =
      reinterpret_cast<MakeSoundPlayerFunction>(module.resolve(kMakeSoundPlayerSymbol));
  ASSERT_NE(make, nullptr);
  int beeps = 0;
  std::unique_ptr<SoundPlayer> player(make(dir.path(), [&beeps] { ++beeps; }));
  player->PlayWave("bom.wav");
  player->PlayWave("up.wav");
  player->PlayWave("other.wav");
  EXPECT_EQ(beeps, 3);

  std::thread device([&player] { player->PlayWave("down.wav"); });
  device.join();
  EXPECT_EQ(beeps, 3);  // queued, not played on the calling thread
  QCoreApplication::processEvents();
  EXPECT_EQ(beeps, 4);
}

// Sounds due before the module has loaded wait, in order, and play once it has: here every one
// is a missing file, so each gives its beep then, and none before. Later ones play at once.
TEST(DeferredSoundPlayer, SoundsBeforeTheModuleIsReadyPlayWhenItIs) {
  test::application();
  test::TempDir dir;
  int beeps = 0;
  DeferredSoundPlayer player(dir.path(), QStringLiteral(VAMO_SOUND_MODULE), [&beeps] { ++beeps; });
  player.PlayWave("bom.wav");
  std::thread device([&player] { player.PlayWave("down.wav"); });
  device.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(beeps, 0);  // nothing is loaded before the window shows
  player.startLoading();
  waitUntilSettled(player);
  ASSERT_TRUE(player.settled());
  QCoreApplication::processEvents();
  EXPECT_EQ(beeps, 2);
  player.PlayWave("up.wav");
  EXPECT_EQ(beeps, 3);
}

// Without the module every sound is the beep, as for a file that can't be played.
TEST(DeferredSoundPlayer, AMissingModuleGivesTheBeep) {
  test::application();
  test::TempDir dir;
  int beeps = 0;
  DeferredSoundPlayer player(dir.path(), QString::fromStdString((dir.path() / "none.so").string()),
                             [&beeps] { ++beeps; });
  player.PlayWave("bom.wav");
  player.startLoading();
  waitUntilSettled(player);
  EXPECT_EQ(beeps, 1);
  player.PlayWave("up.wav");
  EXPECT_EQ(beeps, 2);
}

// A build finds the module beside the program, an installed copy in ../lib/vamo.
TEST(DeferredSoundPlayer, ModulePath) {
  test::TempDir dir;
  const QString program = QString::fromStdString(dir.path().string());
  EXPECT_EQ(soundModulePath(program + QStringLiteral("/usr/bin")),
            program + QStringLiteral("/usr/lib/vamo/vamo-sound.so"));
  test::writeFile(dir.path() / "vamo-sound.so", std::vector<uint8_t>{});
  EXPECT_EQ(soundModulePath(program), program + QStringLiteral("/vamo-sound.so"));
}

#ifndef _WIN32
// The program works in its data folder: there its files are named to Qt whatever the folder's
// name, even one that is no UTF-8 (Qt can't name such a path whole, but it can name the file in
// it from the working folder). Elsewhere such a file has no name Qt could open.
TEST(QtFileName, AFileInAFolderWhoseNameIsNoUtf8) {
  test::TempDir temp;
  const std::filesystem::path dir = temp.path() / "d\xE9mo \xFF";
  std::filesystem::create_directories(dir);
  test::writeFile(dir / "bom.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F'});
  EXPECT_TRUE(qtFileName(temp.path() / "plain.wav").has_value());
  EXPECT_FALSE(qtFileName(dir / "bom.wav").has_value());

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::optional<QString> name = qtFileName(dir / "bom.wav");
  QFile file(name.value_or(QString()));
  const bool opened = file.open(QIODevice::ReadOnly);
  const QByteArray bytes = opened ? file.readAll() : QByteArray();
  std::filesystem::current_path(before);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, QStringLiteral("bom.wav"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(bytes, QByteArray("RIFF"));
}
#endif

}  // namespace
}  // namespace vamo
