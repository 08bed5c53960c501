#include "platform/RunLoop.h"

#include <cmath>
#include <utility>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace platform {

namespace {

// The current environment's run loop.
RunLoop* currentRunLoop = nullptr;

}  // namespace

RunLoop* RunLoop::current() {
    return currentRunLoop;
}

void RunLoop::setCurrent(RunLoop* runLoop) {
    currentRunLoop = runLoop;
}

RunLoop::RunLoop(Clock& clock, std::unique_ptr<WakeUp> wakeUp)
    : clock_(clock), wakeUp_(std::move(wakeUp)) {
    if (wakeUp_) {
        wakeUp_->setFireHandler([this] { fireDueTimers(); });
    }
}

RunLoop::~RunLoop() {
    // Invalidating lets go of every action and user info, so a timer whose action holds the
    // timer (or an object that holds it) does not outlive the loop in a reference cycle.
    std::vector<Entry> remaining;
    remaining.swap(heap_);
    for (const Entry& entry : remaining) {
        entry.timer->heapIndex_ = Timer::kNotScheduled;
    }
    for (const Entry& entry : remaining) {
        entry.timer->invalidate();
    }
    if (wakeUp_) {
        wakeUp_->setFireHandler(nullptr);
        wakeUp_->disarm();
    }
}

void RunLoop::performOnNextPass(std::function<void()> action) {
    Timer::scheduledTimer(
        *this, 0.0, [action = std::move(action)](Timer&) { action(); }, {}, false);
}

void RunLoop::fireDueTimers() {
    // Nothing fires while a panel is open, nor inside a callback that runs a nested event
    // loop: the outer pass goes on once that callback returns.
    if (modalDepth_ > 0 || firing_) {
        return;
    }
    firing_ = true;
    // This pass is (normally) the wake-up having gone off: it is armed for nothing now.
    armedDeadline_.reset();

    // A pass fires what was due when it began and was scheduled before it began; anything
    // else waits for the next pass, so a timer that schedules a due timer cannot loop here.
    const double now = clock_.elapsed();
    const unsigned long long passLimit = nextSequence_;

    struct PassGuard {
        RunLoop& loop;
        ~PassGuard() {
            loop.firing_ = false;
            loop.rearm();
        }
    } guard{*this};

    while (!heap_.empty() && modalDepth_ == 0) {
        const Entry& earliest = heap_.front();
        if (earliest.due > now || earliest.sequence >= passLimit) {
            break;
        }
        std::shared_ptr<Timer> timer = removeAt(0);
        // The clock is read afresh: an earlier callback of this pass may have kept a panel open
        // for a while.
        if (timer->advancePast(clock_.elapsed())) {
            push(timer);
        }
        timer->runAction();
    }
}

std::optional<double> RunLoop::nextDueTime() const {
    if (heap_.empty()) {
        return std::nullopt;
    }
    return heap_.front().due;
}

std::size_t RunLoop::scheduledCount() const {
    return heap_.size();
}

void RunLoop::beginModal() {
    if (modalDepth_++ == 0 && wakeUp_) {
        // A panel's nested event loop must not be woken for timers that cannot fire.
        wakeUp_->disarm();
        armedDeadline_.reset();
    }
}

void RunLoop::endModal() {
    if (modalDepth_ == 0) {
        return;
    }
    if (--modalDepth_ == 0) {
        // What fell due meanwhile fires on the next pass of the event loop, not here inside
        // the code that closed the panel.
        rearm();
    }
}

void RunLoop::schedule(std::shared_ptr<Timer> timer) {
    timer->sequence_ = nextSequence_++;
    Timer& scheduled = *timer;
    push(std::move(timer));
    if (scheduled.heapIndex_ == 0) {
        rearm();
    }
}

std::shared_ptr<Timer> RunLoop::unschedule(Timer& timer) {
    if (timer.heapIndex_ == Timer::kNotScheduled) {
        return nullptr;
    }
    // The wake-up stays armed as it was: waking early for a removed timer costs one empty
    // pass, which then re-arms; re-arming on every invalidation would cost a system call each.
    return removeAt(timer.heapIndex_);
}

void RunLoop::reschedule(Timer& timer) {
    if (timer.heapIndex_ == Timer::kNotScheduled) {
        return;  // a valid timer is always in the queue; nothing to move
    }
    std::shared_ptr<Timer> moved = removeAt(timer.heapIndex_);
    push(std::move(moved));
    rearm();
}

void RunLoop::rearm() {
    if (!wakeUp_ || firing_ || modalDepth_ > 0) {
        return;  // the end of the pass, or of the panel, re-arms
    }
    if (heap_.empty()) {
        if (armedDeadline_) {
            wakeUp_->disarm();
            armedDeadline_.reset();
        }
        return;
    }
    const double deadline = heap_.front().due;
    if (armedDeadline_ && *armedDeadline_ == deadline) {
        return;
    }
    wakeUp_->arm(deadline);
    armedDeadline_ = deadline;
}

bool RunLoop::earlier(const Entry& a, const Entry& b) {
    if (a.due != b.due) {
        return a.due < b.due;
    }
    return a.sequence < b.sequence;
}

void RunLoop::place(std::size_t index, Entry entry) {
    entry.timer->heapIndex_ = index;
    heap_[index] = std::move(entry);
}

void RunLoop::push(std::shared_ptr<Timer> timer) {
    Entry entry{timer->due_, timer->sequence_, std::move(timer)};
    heap_.emplace_back();
    place(heap_.size() - 1, std::move(entry));
    siftUp(heap_.size() - 1);
}

std::shared_ptr<Timer> RunLoop::removeAt(std::size_t index) {
    std::shared_ptr<Timer> removed = std::move(heap_[index].timer);
    removed->heapIndex_ = Timer::kNotScheduled;
    Entry last = std::move(heap_.back());
    heap_.pop_back();
    if (index < heap_.size()) {
        Timer& moved = *last.timer;
        place(index, std::move(last));
        siftUp(index);
        siftDown(moved.heapIndex_);
    }
    return removed;
}

void RunLoop::siftUp(std::size_t index) {
    Entry moving = std::move(heap_[index]);
    while (index > 0) {
        const std::size_t parent = (index - 1) / 2;
        if (!earlier(moving, heap_[parent])) {
            break;
        }
        place(index, std::move(heap_[parent]));
        index = parent;
    }
    place(index, std::move(moving));
}

void RunLoop::siftDown(std::size_t index) {
    Entry moving = std::move(heap_[index]);
    const std::size_t size = heap_.size();
    for (;;) {
        std::size_t child = 2 * index + 1;
        if (child >= size) {
            break;
        }
        if (child + 1 < size && earlier(heap_[child + 1], heap_[child])) {
            ++child;
        }
        if (!earlier(heap_[child], moving)) {
            break;
        }
        place(index, std::move(heap_[child]));
        index = child;
    }
    place(index, std::move(moving));
}

}  // namespace platform
