#pragma once

#include <optional>
#include <string>
#include <utility>

// What an operation that can fail hands back: it worked (with its value, if it has one), or here
// is why not, in one plain sentence. A Result converts to true when it worked.
//
//     platform::Result<std::unique_ptr<Nib>> nib = Nib::load(...);
//     if (!nib) report(nib.error());
//
// An answer that needs no reason (a file that may or may not be there) stays std::optional.

namespace platform {

// Why an operation did not work; converts to the Result of any operation.
struct Failure {
    std::string why;
};

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : error_(std::move(failure.why)) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Empty when it worked.
    const std::string& error() const { return error_; }

  private:
    std::optional<T> value_;
    std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failed_(true), error_(std::move(failure.why)) {}

    explicit operator bool() const { return !failed_; }
    const std::string& error() const { return error_; }

  private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace platform
