// Reads arbitrary bytes as a tar archive, fed in pieces whose size the first byte picks: the reader
// must end cleanly or with an error, hand out exactly each entry's size in data, pair every entry
// with its end, and never map an entry name onto a place outside the unpack folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/TarReader.h"

namespace {

class Checker final : public TW::TarReader::Handler {
  public:
    platform::Status OnEntry(const TW::TarEntry& entry) override {
        if (open_) std::abort();
        open_ = true;
        left_ = entry.size;
        if (auto target = TW::MapTarEntry(entry.name)) {
            for (const auto& part : target->folders)
                if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) std::abort();
            if (target->file == ".." || target->file.find('/') != std::string::npos) std::abort();
        }
        return platform::Status::success();
    }
    platform::Status OnData(platform::ByteView data) override {
        if (!open_ || data.size() > left_) std::abort();
        left_ -= data.size();
        return platform::Status::success();
    }
    platform::Status OnEntryEnd() override {
        if (!open_ || left_ != 0) std::abort();
        open_ = false;
        return platform::Status::success();
    }

  private:
    bool open_ = false;
    std::uint64_t left_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] * 7u;
    platform::ByteView bytes(data + 1, size - 1);
    Checker checker;
    TW::TarReader reader(checker);
    bool failed = false;
    for (std::size_t at = 0; at < bytes.size() && !failed; at += step)
        failed = !reader.Feed(bytes.subspan(at, std::min(step, bytes.size() - at)));
    if (!failed) (void)reader.Finish();
    return 0;
}
