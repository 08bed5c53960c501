#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

// Where the program's resources are: share/<program> beside the executable's bin/ directory
// (the build names the directory), in the build tree and in the installed tree alike. Never the
// working directory.

namespace platform {

class NibObject;

class Bundle {
  public:
    // The resources directory, without trailing slash.
    static std::string resourcePath();
    // Tests point the bundle elsewhere; an empty path returns to the default.
    static void setResourcePathForTesting(const std::string& path);

    // The full path of `name` in the resources (subdirectory allowed), if that file exists.
    static std::optional<std::string> pathForResource(std::string_view name);
    // Where `name` lies in the resources, whether or not a file is there; none for a name that
    // could leave them (absolute, a ".." part, a NUL byte) or while their place is unknown.
    static std::optional<std::string> resourceLocation(std::string_view name);

    // Loads the interface file `name` from the resources with `owner` as its owner and keeps it
    // loaded until the program ends. Fails, and loads nothing, when the file is missing,
    // unreadable, or lacks a required outlet of the owner.
    static Result<void> loadNibNamed(std::string_view name, NibObject& owner);
    // The same, but keeps the file loaded only if `keep` answers true once it has loaded (say,
    // the owner's outlets it needs are set); otherwise lets go of everything it loaded at once,
    // still succeeding. So a file loaded again and again holds at most one copy.
    static Result<void> loadNibNamed(std::string_view name, NibObject& owner,
                                     const std::function<bool()>& keep);
};

}  // namespace platform
