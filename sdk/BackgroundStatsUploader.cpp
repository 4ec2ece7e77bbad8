// The recording device plugins. See BackgroundStatsUploader.h.
#include "sdk/BackgroundStatsUploader.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/Singleton.h"

namespace TW {

namespace {
struct State {
    std::mutex mutex;
    std::vector<PluginCall> calls;
    std::optional<std::string> failure;
};
State& UploaderState() {
    static platform::Singleton<State> state("TW::BackgroundStatsUploader");
    return state.get([] { return std::make_shared<State>(); });
}
State& ThreadState() {
    static platform::Singleton<State> state("TW::AndroidBackgroundThread");
    return state.get([] { return std::make_shared<State>(); });
}
void Record(State& state, std::string method, std::vector<std::string> args) {
    std::lock_guard lock(state.mutex);
    if (state.failure) throw std::runtime_error(*state.failure);
    state.calls.push_back({std::move(method), std::move(args)});
}
std::vector<PluginCall> Calls(State& state) {
    std::lock_guard lock(state.mutex);
    return state.calls;
}
void Fail(State& state, std::optional<std::string> message) {
    std::lock_guard lock(state.mutex);
    state.failure = std::move(message);
}
void Clear(State& state) {
    std::lock_guard lock(state.mutex);
    state.calls.clear();
    state.failure.reset();
}
}  // namespace

void BackgroundStatsUploader::initialize(const std::string& statsDir, const std::string& uploadUrl) {
    Record(UploaderState(), "initialize", {statsDir, uploadUrl});
}

void BackgroundStatsUploader::setAppState(bool background, const std::string& statsDir, const std::string& uploadUrl) {
    Record(UploaderState(), "setAppState", {background ? "true" : "false", statsDir, uploadUrl});
}

void BackgroundStatsUploader::updateJarVariables(const std::string& method, const std::string& value) {
    Record(UploaderState(), method, {value});
}

std::vector<PluginCall> BackgroundStatsUploader::calls() { return Calls(UploaderState()); }
void BackgroundStatsUploader::SetFailure(std::optional<std::string> message) {
    Fail(UploaderState(), std::move(message));
}
void BackgroundStatsUploader::Reset() { Clear(UploaderState()); }

void AndroidBackgroundThread::updateJarVariablesWithContext(const std::string& method, const std::string& value) {
    Record(ThreadState(), method, {value});
}

std::vector<PluginCall> AndroidBackgroundThread::calls() { return Calls(ThreadState()); }
void AndroidBackgroundThread::SetFailure(std::optional<std::string> message) {
    Fail(ThreadState(), std::move(message));
}
void AndroidBackgroundThread::Reset() { Clear(ThreadState()); }

}  // namespace TW
