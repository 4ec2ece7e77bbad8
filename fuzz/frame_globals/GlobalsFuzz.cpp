// Reads arbitrary bytes as a room code, a colour and Base64: a code gives a room of the mode (1..n)
// or none and a mode digit or "0", never an exception; a colour has components in [0, 1]; Base64
// either decodes to bytes that encode and decode back to themselves or is refused with
// std::invalid_argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "sdk/JsonConvert.h"

namespace {

void InstallTable() {
    static const bool installed = [] {
        GameModeConfig::init(TW::Utils::JsonConvert::DeserializeObject<std::vector<ModeConfig>>(
            R"([{"modeId": "2", "rooms": [{"roomid": "1"}, {"roomid": "2"}, {"roomid": "3"},
                                          {"roomid": "4"}, {"roomid": "5"}, {"roomid": "6"}]},
                {"modeId": "1", "rooms": [{"roomid": "1"}]}])"));
        return true;
    }();
    (void)installed;
}

bool InUnit(float v) { return v >= 0.0f && v <= 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InstallTable();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string mode = Globals::GetModeIDFromRoomCode(text);
    if (mode.size() != 1 || mode[0] < '0' || mode[0] > '9') std::abort();
    for (const char* modeId : {"2", "1", "9"}) {
        auto room = Globals::GetRoomIDFromRoomCode(text, modeId);
        if (!room) continue;
        const int value = std::stoi(*room);
        const int rooms = std::string(modeId) == "2" ? 6 : std::string(modeId) == "1" ? 1 : 0;
        if (value < 1 || value > rooms) std::abort();
    }

    const Globals::Color colour = Globals::GetColorFromHexaDecimal(text);
    if (!InUnit(colour.r) || !InUnit(colour.g) || !InUnit(colour.b) || !InUnit(colour.a)) std::abort();

    try {
        const std::string decoded = Globals::DecodeBase64(text);
        if (Globals::DecodeBase64(Globals::EncodeToBase64(decoded)) != decoded) std::abort();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
