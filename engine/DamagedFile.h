// Keeping a damaged file instead of deleting it: a reader that finds its file unusable moves it
// to "<name>.damaged" and starts afresh, so the bytes stay for the user or a later repair. An
// earlier damaged copy of the same file moves on to "<name>.damaged.1" (replacing an older one
// there), so two damages in a row keep both; copies of other files are never touched.
// Depends on the standard library.
//
// Thread safety: any thread; callers serialise the handling of one file.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

// The path the copy now has ("<file>.damaged"); false with *error set (when given) when the file
// could not be moved, in which case it is where it was.
bool SetDamagedFileAside(const std::filesystem::path& file, std::filesystem::path* aside = nullptr,
                         std::string* error = nullptr);

}  // namespace engine
