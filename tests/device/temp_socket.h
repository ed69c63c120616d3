#pragma once
// A fresh directory for a test's socket, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vamo::test {

class TempSocketPath {
 public:
  TempSocketPath() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) dir_ = made;
  }
  ~TempSocketPath() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  TempSocketPath(const TempSocketPath&) = delete;
  TempSocketPath& operator=(const TempSocketPath&) = delete;
  std::string path() const { return (dir_ / "device.sock").string(); }

 private:
  std::filesystem::path dir_;
};

}  // namespace vamo::test
