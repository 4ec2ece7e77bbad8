// Shared set-up for the tests of puck art: a small catalogue (the default puck, one shown on every
// seat, one with a single picture and one without art) and a private copy of the packaged assets
// with pictures added for it.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace puckarttest {

inline const char* const kCatalogue = R"({
  "gameMeta": {"defaults": {"strikerIdentifier": {"strikerId": "default_striker", "strikerLevel": 0},
                            "puckIdentifier": {"puckId": "default_puck", "puckLevel": 0}}},
  "equipment": {
    "default_striker": {"id": "default_striker", "type": "striker", "levels": [{"data": {"resourceName": "default"}}]},
    "default_puck": {"id": "default_puck", "type": "puck", "levels": [{"data": {"resourceName": "default"}}]},
    "tricolour": {"id": "tricolour", "type": "puck", "levels": [{"data": {"resourceName": "tricolour", "puckFlag": 1}}]},
    "single": {"id": "single", "type": "puck", "levels": [{"data": {"resourceName": "single", "puckFlag": 0}}]},
    "bare": {"id": "bare", "type": "puck", "levels": [{"data": {"resourceName": "bare", "puckFlag": 0}}]}
  }
})";

// A fresh folder named after prefix holding the packaged assets, with each of art (a path under
// "equipments/pucks/" without ".png") added as a copy of the default puck's white picture.
inline std::filesystem::path CopyAssetsWithArt(const std::string& prefix, std::initializer_list<const char*> art) {
    namespace fs = std::filesystem;
    static int counter = 0;
    const fs::path folder =
        fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(fs::path(BRINZEL_SOURCE_DIR) / "assets", folder, fs::copy_options::recursive);
    const fs::path picture = folder / "equipments/pucks/default/white.png";
    for (const char* name : art) {
        const fs::path target = folder / "equipments/pucks" / (std::string(name) + ".png");
        fs::create_directories(target.parent_path());
        fs::copy_file(picture, target, fs::copy_options::overwrite_existing);
    }
    return folder;
}

}  // namespace puckarttest
