// The guarded upload address. See GlobalVariables.h.
#include "services/GlobalVariables.h"

#include <mutex>
#include <utility>

namespace TW {

namespace {
struct Url {
    std::mutex mutex;
    std::string value;
};
// A function-local static is built on the first call, so the mutex exists before anyone locks it.
Url& TheUrl() {
    static Url url;
    return url;
}
}  // namespace

std::string GlobalVariables::STATS_SERVER_URL() {
    std::lock_guard lock(TheUrl().mutex);
    // The copy is made while the lock is held.
    return TheUrl().value;
}

void GlobalVariables::SetStatsServerUrl(std::string url) {
    std::lock_guard lock(TheUrl().mutex);
    TheUrl().value = std::move(url);
}

void GlobalVariables::Reset() { SetStatsServerUrl(""); }

}  // namespace TW
