// Reads arbitrary bytes as a private-table code: the join takes only 6 or 7 digits (after trimming)
// of mode "1" or "2", and its room lies in 1..n of that mode; both parsers agree with it; a code
// made for a room reads back to that room whatever the input picked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "lobby/PopupPlayWithFriends.h"
#include "sdk/JsonConvert.h"

namespace {

void InstallTable() {
    static const bool installed = [] {
        GameModeConfig::init(TW::Utils::JsonConvert::DeserializeObject<std::vector<ModeConfig>>(
            R"([{"modeId": "2", "rooms": [{"roomid": "1"}, {"roomid": "2"}, {"roomid": "3"},
                                          {"roomid": "4"}, {"roomid": "5"}, {"roomid": "6"}]},
                {"modeId": "1", "rooms": [{"roomid": "1"}, {"roomid": "2"}, {"roomid": "3"}]},
                {"modeId": "4", "rooms": [{"roomid": "1"}, {"roomid": "2"}]}])"));
        return true;
    }();
    (void)installed;
}

int Rooms(const std::string& mode) { return mode == "2" ? 6 : mode == "1" ? 3 : mode == "4" ? 2 : 0; }

bool Digits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InstallTable();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto target = PopupPlayWithFriends::ReadJoinCode(text);
    if (target) {
        const std::string& code = target->code;
        if ((code.size() != 6 && code.size() != 7) || !Digits(code)) std::abort();
        if (target->mode != "1" && target->mode != "2") std::abort();
        if (code.size() == 6 && target->mode != "2") std::abort();
        if (!target->room) std::abort();
        const int room = std::stoi(*target->room);
        if (room < 1 || room > Rooms(target->mode)) std::abort();
        if (Globals::GetModeIDFromRoomCode(code) != target->mode) std::abort();
    }

    // A code made for the room the input names reads back to that mode and room.
    if (size >= 2) {
        const std::string mode = data[0] % 2 ? "1" : "2";
        const std::string room = std::to_string(1 + data[1] % Rooms(mode));
        const std::string made = Globals::CreateRoomcode(mode, room);
        const auto back = PopupPlayWithFriends::ReadJoinCode(made);
        if (made.size() != 7 || !back || back->mode != mode || back->room != room) std::abort();
    }
    return 0;
}
