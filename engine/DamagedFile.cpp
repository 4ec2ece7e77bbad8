// Moving damaged files aside. See DamagedFile.h.
#include "engine/DamagedFile.h"

#include <system_error>

namespace engine {

bool SetDamagedFileAside(const std::filesystem::path& file, std::filesystem::path* aside, std::string* error) {
    const std::filesystem::path newest = file.string() + ".damaged";
    const std::filesystem::path earlier = newest.string() + ".1";
    std::error_code ec;
    if (std::filesystem::exists(newest, ec)) {
        // Best effort: when the earlier copy cannot move on, it is replaced rather than keeping the
        // damaged file in the reader's way.
        std::filesystem::rename(newest, earlier, ec);
    }
    std::filesystem::rename(file, newest, ec);
    if (ec) {
        if (error) *error = ec.message();
        return false;
    }
    if (aside) *aside = newest;
    return true;
}

}  // namespace engine
