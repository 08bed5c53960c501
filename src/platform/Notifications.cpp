#include "platform/Notifications.h"

#include "platform/Environment.h"

namespace platform {

std::string notificationBody(const std::string& text, bool serverTakesMarkup) {
    if (!serverTakesMarkup) {
        return text;
    }
    // Markup in a body is a small XML-like subset: once "&", "<" and ">" are entities, no tag,
    // link or image can start, and quotes mean nothing outside a tag.
    std::string body;
    body.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                body += "&amp;";
                break;
            case '<':
                body += "&lt;";
                break;
            case '>':
                body += "&gt;";
                break;
            default:
                body += c;
        }
    }
    return body;
}

NotificationWhileAway::NotificationWhileAway(const std::string& title, const std::string& text)
    : notifier_(Environment::current().notifier()) {
    if (notifier_) {
        handle_ = notifier_->notifyWhileAway(title, text);
    }
}

void notifyWhileAway(const std::string& title, const std::string& text) {
    if (Notifier* const notifier = Environment::current().notifier()) {
        notifier->notifyWhileAway(title, text);
    }
}

NotificationWhileAway::~NotificationWhileAway() {
    if (notifier_) {
        notifier_->withdraw(handle_);
    }
}

}  // namespace platform
