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
  // Every setting counts, also one that sets what was there: the timer is then started anew.
  unsigned changes() const { return changes_; }

  void disable() { set(enabled_, false); }
  void enable() { set(enabled_, true); }
  void setInterval(int ms) { set(intervalMs_, ms); }
  void next(Step s) { set(step_, s); }
  void next(Step s, int ms) {
    next(s);
    setInterval(ms);
  }

 private:
  template <typename T>
  void set(T& field, T value) {
    field = value;
    ++changes_;
  }

  Step step_{};
  int intervalMs_ = 200;
  bool enabled_ = false;
  unsigned changes_ = 0;
};

}  // namespace vamo
