#pragma once

#include <cstdint>
#include <string>

// Desktop notifications: a short message the desktop shows outside the program's windows
// (a bubble, a banner, an entry in its notification list), for a user who is looking at
// another program, another workspace, or has the window minimised or hidden.
//
// A notification is posted only while the program is not the active one; activating it
// brings the program's open panel (or else its window) to the front. Posting never waits for
// the desktop's answer, and with no notification service nothing happens at all.

namespace platform {

// The body as a notification server receives it. A server that takes markup in bodies
// interprets tags and entities, so for it the text is escaped and still shows as typed.
std::string notificationBody(const std::string& text, bool serverTakesMarkup);

class Notifier {
  public:
    using Handle = std::uint64_t;
    static constexpr Handle kNone = 0;

    virtual ~Notifier() = default;
    // Posts `title` and `text` (shown literally) unless the program is the active one.
    // Answers what to withdraw it by, or kNone when nothing was posted.
    virtual Handle notifyWhileAway(const std::string& title, const std::string& text) = 0;
    // Takes the notification off the desktop, now or as soon as the desktop has it. A handle
    // already withdrawn, or kNone, is ignored.
    virtual void withdraw(Handle handle) = 0;
};

// Keeps a notification up for its lifetime through the current environment's notifier (none
// installed: nothing is posted).
class NotificationWhileAway {
  public:
    NotificationWhileAway(const std::string& title, const std::string& text);
    ~NotificationWhileAway();
    NotificationWhileAway(const NotificationWhileAway&) = delete;
    NotificationWhileAway& operator=(const NotificationWhileAway&) = delete;

  private:
    Notifier* notifier_;
    Notifier::Handle handle_ = Notifier::kNone;
};

// Posts a notification through the current environment's notifier, unless the program is the
// active one, and leaves it up until the user dismisses it or the program ends.
void notifyWhileAway(const std::string& title, const std::string& text);

}  // namespace platform
