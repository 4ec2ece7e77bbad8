// The main thread and its continuation queue. Work posted from any thread runs on the main thread
// in the next frame's drain (before Start/Update), each action inside a catch that logs an error
// and goes on. Awaited worker tasks resume through this queue. Depends on the standard library.
//
// Thread safety: PostToMainThread and IsMainThread may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace engine {

void PostToMainThread(std::function<void()> action);
// True on the thread that created the current engine. With no engine, true on every thread.
bool IsMainThread();

// The check at the engine's main-thread-only entry points (object creation and destruction,
// component hooks, scene loads, input): off the main thread it logs an error and throws
// std::logic_error, both naming the entry point ("GameObject::Create called off the main thread").
// Game state lives on the main thread; socket and worker threads post to it (PostToMainThread)
// instead of calling in. Compiled in debug and sanitizer builds (BRINZEL_MAIN_THREAD_CHECKS), where
// the cost of the look-up does not matter; BRINZEL_MAIN_THREAD_ONLY is nothing elsewhere.
void CheckMainThread(const char* entryPoint);
#if BRINZEL_MAIN_THREAD_CHECKS
#define BRINZEL_MAIN_THREAD_ONLY(entryPoint) ::engine::CheckMainThread(entryPoint)
#else
#define BRINZEL_MAIN_THREAD_ONLY(entryPoint) ((void)0)
#endif

// For the engine and its tests.
class MainThreadQueue {
  public:
    // Runs the actions that were queued when the call began; later posts wait for the next drain.
    // Returns how many ran.
    static std::size_t Drain();
    static std::size_t Pending();
    static void SetMainThread(std::thread::id id);
    static void ClearMainThread();
    // Drops queued actions without running them (a fresh process's state).
    static void Reset();
};

}  // namespace engine
