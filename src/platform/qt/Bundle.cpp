#include "platform/Bundle.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <QCoreApplication>

#include "platform/Nib.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string& resourcePathOverride() {
    static std::string path;
    return path;
}

// The resources' directory beside the executable's bin/ (<exe dir>/../share/<program>, as the
// build lays it out), normalised.
std::string resourcePathBesideExecutable() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        // Without /proc there is no reliable place to look; an empty path finds nothing, which
        // is better than looking in the working directory.
        return {};
    }
    const fs::path dir = (exe.parent_path() / ".." / PLATFORM_RESOURCE_SUBDIR).lexically_normal();
    std::string result = dir.string();
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

// A resource name is a relative path that stays inside the resources directory.
bool isAcceptableResourceName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Interface files loaded by name stay loaded until the program ends. They hold widgets, which
// must go before the QApplication does: they are released when its event loop has ended, or at
// the latest from its destructor, never by the static destructors that run after main().
std::vector<std::unique_ptr<Nib>>& loadedNibs() {
    static std::vector<std::unique_ptr<Nib>> nibs;
    return nibs;
}

void releaseLoadedNibs() {
    // Later files may point into earlier ones' controls; release in reverse order of loading.
    auto& nibs = loadedNibs();
    while (!nibs.empty()) {
        nibs.pop_back();
    }
}

void keepLoaded(std::unique_ptr<Nib> nib) {
    static bool releaseRegistered = false;
    if (!releaseRegistered) {
        qAddPostRoutine(releaseLoadedNibs);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), releaseLoadedNibs);
        releaseRegistered = true;
    }
    loadedNibs().push_back(std::move(nib));
}

}  // namespace

std::string Bundle::resourcePath() {
    if (!resourcePathOverride().empty()) {
        return resourcePathOverride();
    }
    static const std::string path = resourcePathBesideExecutable();
    return path;
}

void Bundle::setResourcePathForTesting(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    resourcePathOverride() = trimmed;
}

std::optional<std::string> Bundle::resourceLocation(std::string_view name) {
    const std::string base = resourcePath();
    if (base.empty() || !isAcceptableResourceName(name)) {
        return std::nullopt;
    }
    return base + "/" + std::string(name);
}

std::optional<std::string> Bundle::pathForResource(std::string_view name) {
    std::optional<std::string> path = resourceLocation(name);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) {
        return std::nullopt;
    }
    return path;
}

Result<void> Bundle::loadNibNamed(std::string_view name, NibObject& owner) {
    return loadNibNamed(name, owner, [] { return true; });
}

Result<void> Bundle::loadNibNamed(std::string_view name, NibObject& owner,
                                  const std::function<bool()>& keep) {
    const auto path = pathForResource(name);
    if (!path) {
        return Failure{"The interface file \"" + std::string(name) +
                       "\" is not among the resources in \"" + resourcePath() + "\"."};
    }
    auto nib = Nib::load(*path, {&owner}, ClassRegistry{});
    if (!nib) {
        return Failure{nib.error()};
    }
    if (keep()) {
        keepLoaded(std::move(*nib));
    }
    return {};
}

}  // namespace platform
