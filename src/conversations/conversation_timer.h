#pragma once
// A conversation's Timer1 as plain data: the step the next tick runs, its interval and whether
// it is enabled. The windows arm a single-shot timer from it after a call into the conversation
// that changed it, vamo-cli sleeps to it, and tests call tick() and read the interval.
namespace vamo {

template <typename Step>
class ConversationTimer {
 public:
  Step step() const { return step_; }
  int intervalMs() const { return intervalMs_; }
  bool enabled() const { return enabled_; }

  void disable() { enabled_ = false; }
  void enable() { enabled_ = true; }
  void setInterval(int ms) { intervalMs_ = ms; }
  void next(Step s) { step_ = s; }
  void next(Step s, int ms) {
    step_ = s;
    intervalMs_ = ms;
  }

 private:
  Step step_{};
  int intervalMs_ = 200;
  bool enabled_ = false;
};

}  // namespace vamo
