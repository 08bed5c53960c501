#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

// A zone file of the test's own: a symbolic link in a scratch directory to a zone of
// /usr/share/zoneinfo, named by TZ (as ":/path") for the lifetime of the guard. replace() puts
// a link to another zone in its place by renaming a new link over it, as the desktop's
// time-zone setting does with /etc/localtime. The machine's own zone is never touched.
class ScratchZoneFile {
  public:
    explicit ScratchZoneFile(const std::string& zone) : path_(directory_.path + "/localtime") {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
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
    // The scratch directory, removed with all it holds however the guard ends: also when
    // making the zone file fails, where no destructor of the guard runs.
    struct Directory {
        Directory() {
            const char* tmp = std::getenv("TMPDIR");
            path =
                std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/chimora-zone-XXXXXX";
            if (::mkdtemp(path.data()) == nullptr) {
                throw std::runtime_error("cannot make a scratch directory for a zone file");
            }
        }
        ~Directory() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        Directory(const Directory&) = delete;
        Directory& operator=(const Directory&) = delete;
        std::string path;
    };

    // A link to a zone that is not installed would not fail: the C library would read it as
    // UTC, and the test would run in another zone than it names.
    static void link(const std::string& zone, const std::string& at) {
        const std::string target = "/usr/share/zoneinfo/" + zone;
        if (::access(target.c_str(), R_OK) != 0) {
            throw std::runtime_error("the zone " + zone + " is not installed (" + target + ")");
        }
        if (::symlink(target.c_str(), at.c_str()) != 0) {
            throw std::runtime_error("cannot link " + at + " to the zone " + zone);
        }
    }

    Directory directory_;
    std::string path_;
    std::optional<std::string> previous_;
};

}  // namespace testing_support
