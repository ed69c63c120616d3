#pragma once
// Serves a simulated device on a local stream socket, so that a host in another process can
// drive it through the socket backend. One host at a time: a new connection replaces the old,
// and a host that sends a report without the report ID, or doesn't take its reply within a
// second, is dropped. stop() ends the serving within that second too. While the device's held
// fault is on, the server holds the device's lock beside the socket as another program would,
// so that every host finds the device held and names this process as its holder.
#include <functional>
#include <string>

#include "device/device_lock.h"
#include "device/simulated_device.h"

namespace vamo {

class SocketDeviceServer {
 public:
  // Binds and listens at path (a stale socket file there is replaced); see error().
  SocketDeviceServer(std::string path, SimulatedDevice& device);
  ~SocketDeviceServer();
  SocketDeviceServer(const SocketDeviceServer&) = delete;
  SocketDeviceServer& operator=(const SocketDeviceServer&) = delete;

  // Empty when the server is ready to run.
  const std::string& error() const { return error_; }

  // Serves until stop(); onRequest sees every request the device receives.
  void run(const std::function<void(const DeviceReport&)>& onRequest = {});
  // Safe from another thread and from a signal handler.
  void stop();

 private:
  bool listen();
  void closeListener();
  void dropClient();
  // Takes or lets go of the device's lock as the held fault says; a lock that a host holds now
  // is tried for again later.
  void followHeldFault();

  std::string path_;
  SimulatedDevice& device_;
  std::string error_;
  bool bound_ = false;  // the socket file is ours to remove
  int listenFd_ = -1;
  int clientFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  DeviceLock heldLock_;  // the "other program" of the held fault
};

}  // namespace vamo
