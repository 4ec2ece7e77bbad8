// The one holder of a process-wide instance ("singleton") of the SDK, services and game layers:
// made on first use under the holder's lock, dropped by reset(), and registered so that test
// support drops every one of them with ResetAllSingletons() without a hand-kept list.
//
//     // In Foo.cpp: one holder, a function-local static, so it is made on first use.
//     platform::Singleton<Foo>& Holder() {
//         static platform::Singleton<Foo> holder("TW::Foo", [] { /* Foo's other process-wide values */ });
//         return holder;
//     }
//     Foo& Foo::getInstance() { return Holder().get([] { return std::make_shared<Foo>(...); }); }
//     void Foo::Reset() { Holder().reset(); }
//
// make() runs under the holder's lock, once: it may throw (nothing is kept and the next call tries
// again), and it may use other singletons, but asking for the same one from inside its own make()
// is a programming error (std::logic_error), not a deadlock. An instance is destroyed outside the
// lock, so its destructor may use other singletons. References from get() stay valid until reset().
// Depends on the standard library only.
//
// Thread safety: any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {

namespace detail {
// The registry of every holder made so far; ResetAllSingletons() goes through it.
std::size_t RegisterSingleton(std::string name, std::function<void()> reset);
void UnregisterSingleton(std::size_t id);
// Moves the holder to the end of the reset order: its instance has just been made.
void MarkSingletonMade(std::size_t id);
}  // namespace detail

// Drops every registered instance, the most recently made first, and runs each holder's reset
// hook: the state of a fresh process, for tests. An instance whose making used other singletons is
// finished after them and so dropped before them, as statics are at exit: a manager whose threads
// use the managers it was made with stops those threads while they still exist.
void ResetAllSingletons();

template <class T>
class Singleton {
  public:
    // onReset runs after the instance is dropped, for the class's other process-wide values.
    explicit Singleton(std::string_view name, std::function<void()> onReset = {})
        : name_(name), onReset_(std::move(onReset)), id_(detail::RegisterSingleton(name_, [this] { reset(); })) {}
    ~Singleton() { detail::UnregisterSingleton(id_); }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // The instance, made by make() (returning std::shared_ptr<T>, or anything convertible) when
    // there is none. A null result keeps none and is an error (std::logic_error).
    template <class Make>
    T& get(Make&& make) {
        return *getShared(std::forward<Make>(make));
    }
    template <class Make>
    std::shared_ptr<T> getShared(Make&& make) {
        std::unique_lock lock(mutex_);
        if (instance_) return instance_;
        if (maker_ == std::this_thread::get_id())
            throw std::logic_error(name_ + " was asked for while it was being made");
        maker_ = std::this_thread::get_id();
        struct Done {
            std::thread::id& maker;
            ~Done() { maker = std::thread::id(); }
        } done{maker_};
        std::shared_ptr<T> made = make();
        if (!made) throw std::logic_error(name_ + " could not be made");
        instance_ = std::move(made);
        detail::MarkSingletonMade(id_);
        return instance_;
    }

    // The instance, or null when there is none; never makes one.
    std::shared_ptr<T> current() const {
        std::lock_guard lock(mutex_);
        return instance_;
    }
    // Puts an instance in place (null: none) and returns the one it replaces.
    std::shared_ptr<T> exchange(std::shared_ptr<T> replacement) {
        std::lock_guard lock(mutex_);
        if (replacement) detail::MarkSingletonMade(id_);
        return std::exchange(instance_, std::move(replacement));
    }
    // Drops the instance, then runs the reset hook.
    void reset() {
        std::shared_ptr<T> dropped = exchange(nullptr);
        dropped.reset();  // outside the lock
        if (onReset_) onReset_();
    }

    const std::string& name() const { return name_; }

  private:
    const std::string name_;
    const std::function<void()> onReset_;
    mutable std::recursive_mutex mutex_;  // recursive only so the same-thread check above can run
    std::shared_ptr<T> instance_;
    std::thread::id maker_;
    const std::size_t id_;
};

}  // namespace platform
