/*
 * Builds the submenu that plays the simulated device's part and hands its actions to the device
 * thread. The two flags are read from the device once, in the constructor; afterwards the setters
 * change them on the calling side and post the same change to the device. A menu built later takes
 * its check marks from these flags, so it never has to ask the device across threads.
 */
#include "gui/simulated_device_menu.h"

#include <QMenu>

#include "app/form_texts.h"
#include "format/language_texts.h"
#include "gui/device_thread.h"
#include "gui/qt_texts.h"

namespace vamo {

QString simulatedTitleNote(const LanguageTexts& texts, int speed) {
  QString note = QStringLiteral(" \u2014 ") +
                 toQString(texts.dialogTexts[static_cast<size_t>(kSimulatedDeviceText)]);
  // Speed 1 adds nothing; at 10 the text's %1 becomes 10 and follows after a comma.
  if (speed != 1) {
    QString times = toQString(texts.messages[static_cast<size_t>(kMessageSimulatedSpeed)]);
    times.replace(QStringLiteral("%1"), QString::number(speed));
    note += QStringLiteral(", ") + times;
  }
  return note;
}

SimulatedDeviceMenu::SimulatedDeviceMenu(SimulatedDevice& device, DeviceThread& thread)
    : device_(device),
      thread_(thread),
      cablePlugged_(device.cablePlugged()),
      switchedOn_(device.switchedOn()) {}

void SimulatedDeviceMenu::addTo(QMenu& menu, const LanguageTexts& texts) {
  const auto dialogText = [&texts](int n) {
    return toQString(texts.dialogTexts[static_cast<size_t>(n)]);
  };
  menu.addSeparator();
  QMenu* sub = menu.addMenu(toQString(texts.messages[static_cast<size_t>(kMessageSimulatedMenu)]));
  sub->setObjectName(QStringLiteral("SimulatedDeviceMenu"));
  // The menu is the context of the three connections, so they end with it; this object has to
  // outlive the menu.
  QAction* stop = sub->addAction(dialogText(kStopListText), &menu, [this] { stopList(); });
  stop->setObjectName(QStringLiteral("StopListItem"));
  stop->setEnabled(switchedOn_);  // the button is on the device: the cable does not matter
  QAction* cable = sub->addAction(dialogText(kCablePluggedText));
  cable->setObjectName(QStringLiteral("CablePluggedItem"));
  cable->setCheckable(true);
  // Checked before toggled is connected, so that building the menu posts no change to the device.
  // The same order holds for the power entry.
  cable->setChecked(cablePlugged_);
  QObject::connect(cable, &QAction::toggled, &menu, [this](bool on) { setCablePlugged(on); });
  QAction* power = sub->addAction(dialogText(kSwitchedOnText));
  power->setObjectName(QStringLiteral("SwitchedOnItem"));
  power->setCheckable(true);
  power->setChecked(switchedOn_);
  QObject::connect(power, &QAction::toggled, &menu, [this](bool on) { setSwitchedOn(on); });
}

void SimulatedDeviceMenu::stopList() {
  // The task captures the device's address rather than this, so it needs only the device to be
  // alive when it runs.
  SimulatedDevice* device = &device_;
  thread_.post([device] { device->stopList(); });
}

void SimulatedDeviceMenu::setCablePlugged(bool plugged) {
  // The flag holds the new choice at once, while the device follows when its thread reaches the
  // task.
  cablePlugged_ = plugged;
  SimulatedDevice* device = &device_;
  thread_.post([device, plugged] { device->setCablePlugged(plugged); });
}

void SimulatedDeviceMenu::setSwitchedOn(bool on) {
  switchedOn_ = on;
  SimulatedDevice* device = &device_;
  thread_.post([device, on] { device->setSwitchedOn(on); });
}

}  // namespace vamo
