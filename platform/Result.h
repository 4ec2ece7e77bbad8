// A value or an error, for the fallible operations of the platform layer and those built on it
// (parsing outside input, files, cipher texts). Callers must look at it: the type is [[nodiscard]].
//
// An error carries a text for people (logs, reports) and a kind for code: an enumerator of the
// area's own enum class (platform::FileError, platform::KeyStoreError, platform::json::JsonError,
// ...). Callers decide on the kind, never on the wording:
//
//     auto key = store.deviceKey();
//     if (!key && key.is(platform::KeyStoreError::Damaged)) ...
//     if (!parsed) return parsed.propagate();          // hands error and kind on to the caller's caller
//
// Depends on the standard library only.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

namespace detail {
// One address per enum type, the same in every translation unit: tells the areas' kinds apart.
template <class E>
inline constexpr char kErrorArea = 0;
}  // namespace detail

// What went wrong, as an enumerator of one area's enum class, or no kind at all (a failure made
// from a text alone).
class ErrorKind {
  public:
    ErrorKind() = default;
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    ErrorKind(E kind) : area_(&detail::kErrorArea<E>), code_(static_cast<long long>(kind)) {}

    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    bool is(E kind) const {
        return area_ == &detail::kErrorArea<E> && code_ == static_cast<long long>(kind);
    }
    // Whether the kind is of the area of E (any enumerator).
    template <class E>
    bool isOf() const {
        return area_ == &detail::kErrorArea<E>;
    }
    bool none() const { return area_ == nullptr; }
    friend bool operator==(const ErrorKind&, const ErrorKind&) = default;

  private:
    const void* area_ = nullptr;
    long long code_ = 0;
};

struct Error {
    std::string message;
    ErrorKind kind;

    template <class E>
    bool is(E k) const {
        return kind.is(k);
    }
};

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    static Result failure(std::string message) { return Result(Error{std::move(message), {}}); }
    static Result failure(ErrorKind kind, std::string message) { return Result(Error{std::move(message), kind}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Reading the value of a failed result is a programming error, reported loudly.
    T& value() & {
        check();
        return std::get<0>(state_);
    }
    const T& value() const& {
        check();
        return std::get<0>(state_);
    }
    T&& value() && {
        check();
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // The error text; empty when the result holds a value.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).message;
    }
    // The error's kind; none when the result holds a value.
    ErrorKind kind() const { return ok() ? ErrorKind() : std::get<1>(state_).kind; }
    template <class E>
    bool is(E k) const {
        return kind().is(k);
    }

    // The error, text and kind, to return as the failure of any other Result type:
    //     if (!r) return r.propagate();
    // Calling it on a success is a programming error, reported loudly.
    Error propagate() const& {
        if (ok()) throw std::logic_error("propagate() of a successful result");
        return std::get<1>(state_);
    }
    Error propagate() && {
        if (ok()) throw std::logic_error("propagate() of a successful result");
        return std::get<1>(std::move(state_));
    }

  private:
    void check() const {
        if (!ok()) throw std::logic_error("value() of a failed result: " + std::get<1>(state_).message);
    }
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    static Result success() { return Result(); }
    static Result failure(std::string message) { return Result(Error{std::move(message), {}}); }
    static Result failure(ErrorKind kind, std::string message) { return Result(Error{std::move(message), kind}); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_.message; }
    ErrorKind kind() const { return error_.kind; }
    template <class E>
    bool is(E k) const {
        return error_.kind.is(k);
    }

    // See Result<T>::propagate().
    Error propagate() const {
        if (ok()) throw std::logic_error("propagate() of a successful result");
        return error_;
    }

  private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

// The kinds of file operations' errors (platform/file/AtomicFile.h and the readers built on it).
enum class FileError { Create, Write, Replace, Exists, Read };

}  // namespace platform
