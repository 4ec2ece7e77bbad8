// The recording background uploader. See BackgroundStatsUploader.h.
#include "sdk/BackgroundStatsUploader.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace TW {

namespace {
struct State {
    std::mutex mutex;
    std::vector<BackgroundStatsUploader::Call> calls;
    std::optional<std::string> failure;
};
State& TheState() {
    static State state;
    return state;
}
void Record(std::string method, std::vector<std::string> args) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (state.failure) throw std::runtime_error(*state.failure);
    state.calls.push_back({std::move(method), std::move(args)});
}
}  // namespace

void BackgroundStatsUploader::initialize(const std::string& statsDir, const std::string& uploadUrl) {
    Record("initialize", {statsDir, uploadUrl});
}

void BackgroundStatsUploader::setAppState(bool background, const std::string& statsDir,
                                          const std::string& uploadUrl) {
    Record("setAppState", {background ? "true" : "false", statsDir, uploadUrl});
}

void BackgroundStatsUploader::setValue(const std::string& name, const std::string& value) {
    Record("setValue", {name, value});
}

void BackgroundStatsUploader::setPid(const std::string& pid) { Record("setPid", {pid}); }

std::vector<BackgroundStatsUploader::Call> BackgroundStatsUploader::calls() {
    std::lock_guard lock(TheState().mutex);
    return TheState().calls;
}

void BackgroundStatsUploader::SetFailure(std::optional<std::string> message) {
    std::lock_guard lock(TheState().mutex);
    TheState().failure = std::move(message);
}

void BackgroundStatsUploader::Reset() {
    std::lock_guard lock(TheState().mutex);
    TheState().calls.clear();
    TheState().failure.reset();
}

}  // namespace TW
