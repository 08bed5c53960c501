// The body a notification server receives for the user's text.
#include <string>

#include <gtest/gtest.h>

#include "platform/Notifications.h"

namespace {

struct BodyCase {
    const char* name;
    std::string text;
    bool markup;
    std::string body;
};

// Every row goes through platform::notificationBody with its markup flag. With markup on, only <,
// > and & change, so "<b>" becomes "&lt;b&gt;". An ampersand is escaped even where it already
// begins an entity: "&amp;" turns into "&amp;amp;".
TEST(NotificationBody, EscapesOnlyForServersThatTakeMarkup) {
    const BodyCase cases[] = {
        {"tags become text", "<b>Tea</b>", true, "&lt;b&gt;Tea&lt;/b&gt;"},
        {"an image cannot load", "<img src=\"file:///x\">", true, "&lt;img src=\"file:///x\"&gt;"},
        {"an entity stays as typed", "&amp; & more", true, "&amp;amp; &amp; more"},
        {"quotes, percent signs and newlines pass", "it's \"100%\"\nok", true, "it's \"100%\"\nok"},
        {"empty", "", true, ""},
        {"plain server gets the text as typed", "<b>&amp;</b>", false, "<b>&amp;</b>"},
    };
    for (const BodyCase& c : cases) {
        // Names the row in a failure, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::notificationBody(c.text, c.markup), c.body);
    }
}

}  // namespace
