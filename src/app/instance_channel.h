#pragma once
// The running copy of a program takes the list files that later starts of the same program are
// given (a list opened from the file manager), so that a file never opens a second window on the
// same device: the later start hands its file over and ends. Each program (vamo, vamo-demo) has
// a channel of its own for each user.
//
// POSIX: a unix socket in $XDG_RUNTIME_DIR (else the per-user data folder), mode 0600, and the
// peer's user checked on every connection (SO_PEERCRED). Windows: a named pipe whose name holds
// the user's SID, open to that user alone, whose owner a client checks before it sends.
//
// The channel serves on a thread of its own (the same on both platforms: a named pipe has no
// descriptor to watch); what it takes goes to a callback on that thread.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vamo {

// No path a file manager hands on comes near this; a longer message is no hand-over.
inline constexpr size_t kMaxHandedPathBytes = size_t{32} * 1024;

class InstanceChannel {
 public:
  // The channel of program for the user running this process; nullopt when there is no place
  // for one (no runtime or data folder, a name too long for a socket address).
  static std::optional<std::string> addressFor(std::string_view program);

  explicit InstanceChannel(std::string address);
  ~InstanceChannel();  // stops serving
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // Takes the channel unless a running copy holds it (a socket left by a copy that ended is
  // taken over): true when this copy holds it now.
  bool listen();
  // Serves the held channel until stop: each file handed over goes to take (on the channel's
  // thread), whose answer goes back to the start that sent it. False when nothing is held or
  // no thread can be started.
  bool serve(std::function<bool(const std::filesystem::path&)> take);
  void stop();

  // Hands file to the copy holding the channel at address: true when it took the file; false
  // when no copy holds it, the holder is another user, or no answer came.
  static bool handOver(const std::string& address, const std::filesystem::path& file);

 private:
  void run();

  std::string address_;
  std::function<bool(const std::filesystem::path&)> take_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
#ifdef _WIN32
  void* pipe_ = nullptr;  // the first instance of the pipe, made by listen
#else
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // written by stop to end the thread's wait
#endif
};

}  // namespace vamo
