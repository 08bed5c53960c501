#pragma once

#include <memory>
#include <string>

class QSocketNotifier;

namespace platform {

// SIGTERM, SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal closed) end the program
// through its event loop rather than at once: the loop ends asking nothing, the objects of the
// main loop go as after a quit (posted notifications withdrawn, the logout inhibition released),
// and the program then dies of the same signal, so that whoever sent it sees it so. Nothing is
// saved and no question is asked; stderr says what was left undone (the delegate's
// applicationWillEndAtSignal).
//
// The handlers are installed when this is made; a signal that comes before the event loop runs
// is handled as soon as it does. A second signal while the program is ending kills it at once,
// and so does the first one if the program has not ended 5 s after it (a main loop that never
// runs, or an end that hangs).
class SignalEnd {
  public:
    SignalEnd();
    // Dies of the signal that ended the event loop, if one did.
    ~SignalEnd();
    SignalEnd(const SignalEnd&) = delete;
    SignalEnd& operator=(const SignalEnd&) = delete;

    // Starts watching for the signals in the event loop; once the toolkit is made.
    void listen();

  private:
    void signalled();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    int endedBy_ = 0;
};

}  // namespace platform
