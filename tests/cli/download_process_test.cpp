// vamo-cli download in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "cli/commands.h"
#include "device/device_link.h"
#include "device/frames.h"
#include "device/socket_backend.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

using test::Child;

const std::string kData = VAMO_SAMPLE_DATA_DIR;

// The download against a device in another process, over its socket: loaded, started, and
// the device saw every request the dialog sends.
TEST(DownloadCommand, StartsTheDeviceServedBySimulate) {
  test::TempSocketPath temp;
  Child device({"simulate", "--socket", temp.path()});
  ASSERT_TRUE(device.running());
  ASSERT_TRUE(device.waitFor("serving on", 5000)) << device.err;

  Child download({"download", "--data", kData, "--device", "unix:" + temp.path(), "--start", "P1"});
  ASSERT_EQ(download.finish(10000), 0) << download.out << download.err;
  EXPECT_NE(download.out.find("progress 3/3\n"), std::string::npos) << download.out;
  EXPECT_EQ(download.out.rfind("started\n"), download.out.size() - 8) << download.out;
  EXPECT_TRUE(download.err.empty()) << download.err;

  ASSERT_TRUE(device.waitFor("StartRun  C0 02 C2 00", 5000)) << device.out;
  for (const char* request : {"Connect", "LoadInfoHead", "LoadControl", "LoadIndexs",
                              "LoadTherapies", "QueryChecksums"}) {
    EXPECT_NE(device.out.find(std::string(request) + "  "), std::string::npos) << request;
  }
  device.signal(SIGTERM);
  EXPECT_EQ(device.finish(5000), 0);
}

// The requests a device served by simulate saw for one download, from the connect to the start.
std::vector<std::string> requestsOfDownload(const std::vector<std::string>& items) {
  test::TempSocketPath temp;
  Child device({"simulate", "--socket", temp.path()});
  if (!device.waitFor("serving on", 5000)) return {"no device: " + device.err};
  std::vector<std::string> args{"download", "--data", kData, "--device", "unix:" + temp.path(),
                                "--start",  "--quiet"};
  args.insert(args.end(), items.begin(), items.end());
  Child download(args);
  if (download.finish(10000) != 0) return {"download failed: " + download.out + download.err};
  if (!device.waitFor("StartRun  ", 5000)) return {"not started: " + device.out};
  device.signal(SIGTERM);
  device.finish(5000);
  std::vector<std::string> lines;
  std::istringstream in(device.out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("Load") != std::string::npos || line.find("StartRun") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

// A saved list, with items given after it, goes into the device exactly as the same items given
// one by one.
TEST(DownloadCommand, ASavedListDownloadsAsItsItemsGivenOneByOne) {
  char folder[] = "/tmp/vamo-list-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/daily.json";
  Child save({"list", "--data", kData, "--save", file, "P3", "T90", "W", "P1"});
  ASSERT_EQ(save.finish(5000), 0) << save.err;

  const std::vector<std::string> byHand = requestsOfDownload({"P3", "T90", "W", "P1", "P2"});
  const std::vector<std::string> saved = requestsOfDownload({"--list", file, "P2"});
  ::unlink(file.c_str());
  ::rmdir(folder);
  ASSERT_GT(byHand.size(), 3u) << (byHand.empty() ? "" : byHand.front());
  EXPECT_EQ(saved, byHand);
}

// Started with its standard streams closed, vamo-cli still gives the device nothing but reports:
// its console text goes to the null device, not into the socket or the lock it opens.
TEST(DownloadCommand, ClosedStandardStreamsNeverReachTheDevice) {
  test::TempSocketPath temp;
  Child device({"simulate", "--socket", temp.path()});
  ASSERT_TRUE(device.waitFor("serving on", 5000)) << device.err;

  Child download({"download", "--data", kData, "--device", "unix:" + temp.path(), "--start", "P1"},
                 Child::Streams::Closed);
  ASSERT_TRUE(download.running());
  EXPECT_EQ(download.finish(10000), 0);
  ASSERT_TRUE(device.waitFor("StartRun  C0 02 C2 00", 5000)) << device.out;
  device.signal(SIGTERM);
  EXPECT_EQ(device.finish(5000), 0);
}

// While this program holds the device, a second program says that another program is using
// it, and which: that line alone, not the line about the cable first. The status does the same.
TEST(DownloadCommand, SecondProgramFindsTheDeviceHeld) {
  test::TempSocketPath temp;
  Child device({"simulate", "--socket", temp.path()});
  ASSERT_TRUE(device.waitFor("serving on", 5000)) << device.err;
  SocketBackend backend(temp.path());
  DeviceLink link(backend, kDefaultProductId);
  ASSERT_TRUE(link.send(buildConnect()));
  const std::string held =
      "Another program is using the device. (process " + std::to_string(::getpid()) + ")";

  Child download({"download", "--data", kData, "--device", "unix:" + temp.path(), "P1"});
  EXPECT_EQ(download.finish(10000), 1);
  EXPECT_EQ(download.err, "vamo-cli download: " + held + "\n");
  EXPECT_EQ(download.out.rfind("failed\n"), download.out.size() - 7) << download.out;

  Child status({"status", "--data", kData, "--device", "unix:" + temp.path()});
  EXPECT_EQ(status.finish(10000), 1);
  EXPECT_EQ(status.out, held + "\n");
  EXPECT_EQ(status.err, "");
  link.close();
}

// Ctrl-C is the close box: the conversation ends where it is, exit 130.
TEST(DownloadCommand, InterruptClosesWith130) {
  Child download({"download", "--data", kData, "--device", "sim", "--fault", "busy", "--running",
                  "abort", "--start", "P1"});
  ASSERT_TRUE(download.waitFor("\n", 5000));  // the first line: it is calling the device
  download.signal(SIGINT);
  EXPECT_EQ(download.finish(5000), 130) << download.out << download.err;
  EXPECT_EQ(download.out.rfind("interrupted\n"), download.out.size() - 12) << download.out;
}

}  // namespace
}  // namespace vamo
