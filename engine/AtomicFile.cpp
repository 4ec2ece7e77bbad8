// Whole-file reads and the engine's use of the platform's atomic replacement. See AtomicFile.h.
#include "engine/AtomicFile.h"

#include <fstream>
#include <sstream>

#include "platform/file/AtomicFile.h"

namespace engine {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buffer.str();
}

platform::Status WriteFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    return platform::ReplaceFile(file, contents, {.access = platform::FileAccess::Shared, .createFolders = true});
}

}  // namespace engine
