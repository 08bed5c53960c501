#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <QTemporaryFile>

namespace testing_support {

// What `run` writes to standard error (file descriptor 2), which is given back afterwards.
inline std::string capturedStderr(const std::function<void()>& run) {
    QTemporaryFile file;
    if (!file.open()) {
        run();
        return "(standard error could not be captured)";
    }
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return file.readAll().toStdString();
}

}  // namespace testing_support
