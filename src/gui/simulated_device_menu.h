#pragma once
// vamo-demo's "Simulated device" menu: what a real device does on its own, for the operator of
// the demo to play the device's part. Its list stops as the device's own button stops it (the
// status dialog then offers the restart), its cable is pulled and plugged in again, it is
// switched off and on. Each entry is posted to the device thread, where the simulated device
// lives, after whatever the conversations posted before; the menu's check marks are what the
// operator chose last, kept on the window thread.
#include <QString>

#include "device/simulated_device.h"

class QMenu;

namespace vamo {

class DeviceThread;
struct LanguageTexts;

// The main window's title note: " — simulated device" and, faster than real time, ", 10× speed",
// in the current language.
QString simulatedTitleNote(const LanguageTexts& texts, int speed);

class SimulatedDeviceMenu {
 public:
  // Reads the device's state as it starts: made before the device thread runs.
  SimulatedDeviceMenu(SimulatedDevice& device, DeviceThread& thread);

  // The submenu at the end of menu, in the language of texts.
  void addTo(QMenu& menu, const LanguageTexts& texts);

  void stopList();
  void setCablePlugged(bool plugged);
  void setSwitchedOn(bool on);
  bool cablePlugged() const { return cablePlugged_; }
  bool switchedOn() const { return switchedOn_; }

 private:
  SimulatedDevice& device_;
  DeviceThread& thread_;
  bool cablePlugged_;
  bool switchedOn_;
};

}  // namespace vamo
