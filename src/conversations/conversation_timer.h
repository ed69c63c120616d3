#pragma once
// A conversation's Timer1 as plain data: the step the next tick runs, its interval and whether
// it is enabled. The windows arm a single-shot timer from it after every call into the
// conversation, vamo-cli sleeps to it, and tests call tick() and read the interval.
namespace vamo {

template <typename Step>
struct ConversationTimer {
  Step step{};
  int intervalMs = 200;
  bool enabled = false;

  void disable() { enabled = false; }
  void enable() { enabled = true; }
  void next(Step s) { step = s; }
  void next(Step s, int ms) {
    step = s;
    intervalMs = ms;
  }
};

}  // namespace vamo
