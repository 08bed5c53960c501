#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

namespace testing_support {

// A zone file of the test's own: a symbolic link in a scratch directory to a zone of
// /usr/share/zoneinfo, named by TZ (as ":/path") for the lifetime of the guard. replace() puts
// a link to another zone in its place by renaming a new link over it, as the desktop's
// time-zone setting does with /etc/localtime. The machine's own zone is never touched.
class ScratchZoneFile {
  public:
    explicit ScratchZoneFile(const std::string& zone) {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/chimora-zone-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch directory for a zone file");
        }
        directory_ = pattern;
        path_ = directory_ + "/localtime";
        link(zone, path_);
        ::setenv("TZ", (":" + path_).c_str(), 1);
        ::tzset();
    }
    ~ScratchZoneFile() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        ::unlink(path_.c_str());
        ::unlink((path_ + ".new").c_str());
        ::rmdir(directory_.c_str());
    }
    ScratchZoneFile(const ScratchZoneFile&) = delete;
    ScratchZoneFile& operator=(const ScratchZoneFile&) = delete;

    // Replaces the zone file by a link to `zone`, in one rename(2); TZ stays as it was.
    void replace(const std::string& zone) {
        const std::string fresh = path_ + ".new";
        ::unlink(fresh.c_str());
        link(zone, fresh);
        if (::rename(fresh.c_str(), path_.c_str()) != 0) {
            throw std::runtime_error("cannot rename a zone file over " + path_);
        }
    }

    const std::string& path() const { return path_; }

  private:
    static void link(const std::string& zone, const std::string& at) {
        if (::symlink(("/usr/share/zoneinfo/" + zone).c_str(), at.c_str()) != 0) {
            throw std::runtime_error("cannot link " + at + " to the zone " + zone);
        }
    }

    std::optional<std::string> previous_;
    std::string directory_;
    std::string path_;
};

}  // namespace testing_support
