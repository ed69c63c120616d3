#pragma once
// While a vamo program runs on Windows it holds two named mutexes by which the setup program and
// the uninstaller see that it runs, and wait for it to be closed instead of replacing its files
// under it: "Global\vamo-running", one object for every session and user of the machine (what an
// all-users installation asks about: any user may run its programs), and "Local\vamo-running",
// the session's own (what a per-user installation asks about: only its user runs it, and another
// user's copy elsewhere is no reason to wait). Elsewhere nothing is held.

namespace vamo {

class RunningMark {
 public:
  RunningMark();
  ~RunningMark();
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

  // Whether both marks are held (always true where there are none to hold).
  bool held() const;

 private:
#ifdef _WIN32
  void* global_ = nullptr;
  void* local_ = nullptr;
#endif
};

}  // namespace vamo
