#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one queue of timers in the program: a binary heap ordered by due time on the clock's
// elapsed() scale. A WakeUp (on Qt: one timerfd on CLOCK_BOOTTIME) is armed for the earliest
// due timer and calls fireDueTimers() when that instant comes.
//
// While a modal panel is open (modal depth above zero) nothing fires. Every timer that fell
// due in the meantime fires once after the panel has closed, in due order; a repeating timer
// then goes on on its grid, with the periods it missed dropped.
//
// The current environment's run loop (Environment.h) is the current one: timers made without
// naming a run loop go on it.

namespace platform {

class Clock;
class Timer;

// What wakes the run loop at a due time. `arm` replaces any earlier deadline; the deadline is
// on the clock's elapsed() scale and may lie in the past (then it wakes at once).
class WakeUp {
  public:
    virtual ~WakeUp() = default;
    virtual void arm(double elapsedDeadline) = 0;
    virtual void disarm() = 0;
    // Called once by the run loop that takes this wake-up, with what to call when the deadline
    // comes (its fireDueTimers). A wake-up that only records deadlines may ignore it.
    virtual void setFireHandler(std::function<void()> fire) { (void)fire; }
};

class RunLoop {
  public:
    RunLoop(Clock& clock, std::unique_ptr<WakeUp> wakeUp);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The current environment's run loop; null when none is installed.
    static RunLoop* current();

    Clock& clock() const { return clock_; }

    // Calls `action` once on a pass of its own: not inside the action running now, and not
    // while a panel is open, as a one-shot timer due at once would.
    void performOnNextPass(std::function<void()> action);

    // Fires, in due order, every valid timer whose due time has come. Does nothing while modal.
    void fireDueTimers();

    // The earliest due time of a valid timer (elapsed() scale), if any.
    std::optional<double> nextDueTime() const;
    std::size_t scheduledCount() const;

    void beginModal();
    void endModal();
    bool isModal() const { return modalDepth_ > 0; }

    // Keeps the run loop modal for its lifetime.
    class ModalScope {
      public:
        explicit ModalScope(RunLoop& runLoop) : runLoop_(runLoop) { runLoop_.beginModal(); }
        ~ModalScope() { runLoop_.endModal(); }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

      private:
        RunLoop& runLoop_;
    };

  private:
    friend class Timer;
    // The environment that installs it as the current one, and the one before again.
    friend class Environment;
    static void setCurrent(RunLoop* runLoop);
    void schedule(std::shared_ptr<Timer> timer);
    // Takes the timer out of the heap (if it is there) and hands back the heap's reference,
    // so the caller decides when the timer may be destroyed.
    std::shared_ptr<Timer> unschedule(Timer& timer);
    // Puts a scheduled timer whose due time changed in its new place; it keeps its place in the
    // order of scheduling among timers due at the same instant.
    void reschedule(Timer& timer);
    void rearm();

    // The heap: heap_[0] is the earliest; each timer knows its own index, so removing any
    // timer is O(log n). Entries carry their own key, so comparing two of them does not
    // reach into the timers (a cache miss each, with 100,000 reminders).
    struct Entry {
        double due;
        unsigned long long sequence;
        std::shared_ptr<Timer> timer;
    };
    static bool earlier(const Entry& a, const Entry& b);
    void push(std::shared_ptr<Timer> timer);
    std::shared_ptr<Timer> removeAt(std::size_t index);
    void siftUp(std::size_t index);
    void siftDown(std::size_t index);
    void place(std::size_t index, Entry entry);

    Clock& clock_;
    std::unique_ptr<WakeUp> wakeUp_;
    std::vector<Entry> heap_;
    unsigned long long nextSequence_ = 0;
    int modalDepth_ = 0;
    bool firing_ = false;
    std::optional<double> armedDeadline_;  // what the wake-up is armed for, if known
};

}  // namespace platform
