// The transport's exception types. Only MgUnExpectedError is ever thrown (by the decoder);
// MgException and AuthFailedException belong to the interface, and CrashInfoException is what the
// room context hands to the crash reporter to report an anomaly. Standard library only.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace mg::sdk {

class MgException : public std::exception {
  public:
    const char* what() const noexcept override { return "mg.sdk.MgException"; }
};

class AuthFailedException : public MgException {
  public:
    const char* what() const noexcept override { return "mg.sdk.AuthFailedException"; }
};

// A text and, optionally, the error that caused it.
class MgUnExpectedError : public std::runtime_error {
  public:
    explicit MgUnExpectedError(const std::string& text, std::exception_ptr inner = nullptr)
        : std::runtime_error(text), inner_(std::move(inner)) {}
    std::exception_ptr inner() const { return inner_; }

  private:
    std::exception_ptr inner_;
};

}  // namespace mg::sdk

class CrashInfoException : public std::runtime_error {
  public:
    explicit CrashInfoException(const std::string& text) : std::runtime_error(text) {}
};
