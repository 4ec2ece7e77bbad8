// Reads arbitrary bytes as a backend reply and takes both player-model views of it, each twice: a
// view is a record or the view's error (TW::TWException), the same object the second time, and a
// record read writes and reads back the same; never a crash. The bytes are also offered as the
// "data" and "playerData" members themselves, so the fuzzer reaches the records without first
// having to find the reply's shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "frame/CarromPlayerLoadResponse.h"
#include "frame/CarromPlayerProfile.h"
#include "platform/json/JsonRecord.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/JsonConvert.h"
#include "sdk/PlayerLoadResponse.h"
#include "sdk/TWException.h"

namespace {

template <class T>
void CheckRoundTrip(const T& record) {
    const std::string text = TW::Utils::JsonConvert::SerializeObject(record);
    auto back = TW::Utils::JsonConvert::TryDeserializeObject<T>(text);
    if (!back || TW::Utils::JsonConvert::SerializeObject(*back) != text) std::abort();
}

template <class T, class View>
void TakeView(View view) {
    std::shared_ptr<T> first;
    try {
        first = view();
    } catch (const TW::TWException&) {
        return;
    }
    if (view() != first) std::abort();
    if (first) CheckRoundTrip(*first);
}

void TakeBothViews(const TW::PlayerLoadResponse& reply) {
    TakeView<CarromPlayerLoadResponse>([&] { return reply.getResponseData<CarromPlayerLoadResponse>(); });
    TakeView<CarromPlayerProfile>([&] { return reply.getPlayer<CarromPlayerProfile>(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto reply = TW::BremSerializationUtil::CreateBremResponseFromJSON(text)) TakeBothViews(*reply);

    auto parsed = platform::json::parse(text, TW::Utils::JsonConvert::kReadOptions);
    if (parsed) {
        TW::PlayerLoadResponse reply;
        reply.data = *parsed;
        reply.playerData = *parsed;
        TakeBothViews(reply);
    }
    return 0;
}
