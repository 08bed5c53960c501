#pragma once

#include <string>

// The program's texts in the user's language.
//
// translate answers the text `source` of `context` in the language whose translations the
// application loaded at start (see platform/qt/Translations.h), or `source` itself when none
// is loaded: no translation for the user's language, the C locale, or English. Both arguments
// are string literals at every call, so that lupdate finds each text with its context; the
// context is the class that shows the text.

namespace platform {

std::string translate(const char* context, const char* source);
// The text for a count `n`: "%n" in `source` stands for the count, and each language's
// translation has a form for each of its plural forms (German counts only 1 as one, French 0
// and 1). Untranslated, the text is `source` with the count in its place; `disambiguation`
// tells two texts with the same source apart, or is null.
std::string translate(const char* context, const char* source, const char* disambiguation, int n);

}  // namespace platform

// Marks `source` for lupdate where it is written and is `source` itself: for a text that the
// platform translates where it shows it, such as an image's name, which screen readers read
// out in the table (context "Image").
#define PLATFORM_TRANSLATE_NOOP(context, source) source
