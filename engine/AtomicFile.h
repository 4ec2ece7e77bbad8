// Small file helpers for the engine's own files (preferences, device id): whole-file reads, and
// atomic replacement through the platform's one way of replacing a file (platform/file/AtomicFile.h:
// a temporary of a unique name beside the target, flushed, renamed over it, folder flushed), so a
// reader never sees a half-written file. Depends on platform/file/AtomicFile.h.
//
// Thread safety: any thread, any process. Concurrent writers of one path each replace the file
// whole; the last rename wins.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace engine {

// nullopt when the file cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);
// Replaces the file whole, making its folder when missing; readable by all as the umask allows (as
// any new file of the user). On failure (kinds platform::FileError) the target is untouched.
platform::Status WriteFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace engine
