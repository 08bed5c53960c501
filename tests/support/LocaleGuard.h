#pragma once

#include <clocale>
#include <string>

namespace testing_support {

// Sets one category of the process locale (all of them unless told) for the lifetime of the
// guard and puts back what was there before. `ok()` is false when the locale is not installed
// on this machine; the locale is then unchanged.
class LocaleGuard {
  public:
    explicit LocaleGuard(const char* name, int category = LC_ALL) : category_(category) {
        if (const char* old = std::setlocale(category, nullptr)) {
            previous_ = old;
        }
        ok_ = std::setlocale(category, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(category_, previous_.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    bool ok() const { return ok_; }

  private:
    int category_;
    std::string previous_ = "C";
    bool ok_ = false;
};

}  // namespace testing_support
