// Reads arbitrary bytes as both social-login texts: each read gives a record or null, never a
// crash, and a record read is written and read back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json/JsonRecord.h"
#include "sdk/FBAuthData.h"
#include "sdk/FBUserData.h"

namespace {

template <class T>
void RoundTrip(const std::shared_ptr<T>& record) {
    if (!record) return;
    const std::string written = platform::json::toText(*record);
    auto again = T::CreateFromJSON(written);
    if (!again || platform::json::toText(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip(TW::FBAuthData::CreateFromJSON(text));
    RoundTrip(TW::FBUserData::CreateFromJSON(text));
    return 0;
}
