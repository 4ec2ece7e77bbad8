// The continuation queue: a locked deque swapped out whole at each drain, so actions posted while
// draining wait for the next frame and a busy producer cannot starve the frame.
#include "engine/MainThread.h"

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/Log.h"

namespace engine {

namespace {

struct QueueState {
    std::mutex mutex;
    std::deque<std::function<void()>> actions;
    std::thread::id mainThread;
    bool hasMainThread = false;
};

QueueState& State() {
    static QueueState* state = new QueueState();  // worker threads may post during exit
    return *state;
}

}  // namespace

void PostToMainThread(std::function<void()> action) {
    if (!action) return;
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    state.actions.push_back(std::move(action));
}

bool IsMainThread() {
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    return !state.hasMainThread || state.mainThread == std::this_thread::get_id();
}

void CheckMainThread(const char* entryPoint) {
    if (IsMainThread()) return;
    const std::string what = std::string(entryPoint) + " called off the main thread";
    Log::Error(what);
    throw std::logic_error(what);
}

std::size_t MainThreadQueue::Drain() {
    std::deque<std::function<void()>> batch;
    {
        QueueState& state = State();
        std::lock_guard lock(state.mutex);
        batch.swap(state.actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Exception(e, "Posted action failed");
        } catch (...) {
            Log::UnknownException("Posted action failed");
        }
    }
    return batch.size();
}

std::size_t MainThreadQueue::Pending() {
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    return state.actions.size();
}

void MainThreadQueue::SetMainThread(std::thread::id id) {
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    state.mainThread = id;
    state.hasMainThread = true;
}

void MainThreadQueue::ClearMainThread() {
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    state.hasMainThread = false;
}

void MainThreadQueue::Reset() {
    std::deque<std::function<void()>> dropped;
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    dropped.swap(state.actions);
}

}  // namespace engine
