#pragma once
// Holding a device for as long as this program talks to it. A backend takes the device's lock
// when its link opens on the device, keeps it while the link closes and opens again on the same
// device (a time-out, a failed write), and lets it go only when told to: at the end of the
// dialog or command that talks to the device. A device whose lock another program has is not
// there for this one, and the backend says so.
#include <optional>
#include <string>

#include "device/device_lock.h"

namespace vamo {

class DeviceHold {
 public:
  // At the start of each search for the device: forgets what the last search found held.
  void startSearch() { heldElsewhere_.reset(); }
  // True when the device with this lock is this program's: it already was (and still is the
  // same device), or its lock was taken now. A device held before is let go only when another
  // is taken. Unavailable: the lock's file is not there (false, and nothing is noted); Held:
  // another program has it (false, noted for heldElsewhere()).
  LockResult take(const std::string& file, LockFile mode);
  // Lets the device go.
  void letGo() { lock_.release(); }
  bool holding() const { return lock_.held(); }
  // The lock of a device that the last search found held by another program.
  const std::optional<std::string>& heldElsewhere() const { return heldElsewhere_; }

 private:
  DeviceLock lock_;
  std::optional<std::string> heldElsewhere_;
};

}  // namespace vamo
