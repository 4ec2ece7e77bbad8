// The tar layout as downloaded content archives use it, read from a stream fed in chunks of any
// size, so an archive is never held whole in memory. Consecutive 512-byte headers, each followed
// by its entry's data padded to a multiple of 512 bytes; of a header only the name (bytes 0..99,
// ASCII, NUL-padded) and the size (bytes 124..135, octal digits, NUL- or blank-padded) are used.
// Reading stops at an empty name (the end-of-archive block) or when fewer than 512 bytes are left
// for a header. Data that ends inside an entry is an error (a cut archive), as is a size field that
// is not octal. Also the mapping of an entry's name onto the unpack folder, which refuses names
// that would leave it. Depends on platform/Bytes.h and platform/Result.h.
//
// Thread safety: a reader belongs to one thread; MapTarEntry is stateless.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Result.h"

namespace TW {

struct TarEntry {
    std::string name;  // as stored, NULs at both ends removed, bytes above 127 read as '?'
    std::uint64_t size = 0;
};

class TarReader {
  public:
    // The reader's calls, in order for each entry: OnEntry, OnData for each piece of its data
    // (none for an empty entry), OnEntryEnd. A failure stops the reader with that failure.
    class Handler {
      public:
        virtual ~Handler() = default;
        virtual platform::Status OnEntry(const TarEntry& entry) = 0;
        virtual platform::Status OnData(platform::ByteView data) = 0;
        virtual platform::Status OnEntryEnd() = 0;
    };

    explicit TarReader(Handler& handler) : handler_(handler) {}

    // The next bytes of the archive. After the end block, further bytes are ignored.
    platform::Status Feed(platform::ByteView bytes);
    // The archive's end: an error when it came inside an entry's data.
    platform::Status Finish();
    bool ended() const { return phase_ == Phase::Ended; }

  private:
    enum class Phase { Header, Data, Padding, Ended };
    platform::Status TakeHeader();

    Handler& handler_;
    Phase phase_ = Phase::Header;
    std::array<std::uint8_t, 512> header_{};
    std::size_t headerFill_ = 0;
    std::uint64_t dataLeft_ = 0;
    std::uint64_t paddingLeft_ = 0;
};

// Where an entry lands below its unpack folder: the first part of its name is replaced by the
// unpack folder (a leading "./" is dropped first), so "top/sub/file.bin" becomes the folders
// ["sub"] and the file "file.bin", and a name without "/" lands directly in the folder. A name
// ending in "/" is a folder (file empty). Empty and "." parts are left out.
struct TarTarget {
    std::vector<std::string> folders;
    std::string file;
};
// Nothing for a name that could reach outside the unpack folder or is no usable path: absolute,
// with a ".." part, or holding a control character.
std::optional<TarTarget> MapTarEntry(std::string_view name);

}  // namespace TW
