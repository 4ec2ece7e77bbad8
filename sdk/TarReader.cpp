// The streaming tar reader and the entry mapping. See TarReader.h.
#include "sdk/TarReader.h"

#include <algorithm>

namespace TW {

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kNameLength = 100;
constexpr std::size_t kSizeOffset = 124;
constexpr std::size_t kSizeLength = 12;

std::string_view TrimChars(std::string_view text, std::string_view chars) {
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

std::string AsciiField(const std::uint8_t* bytes, std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = bytes[i] > 127 ? '?' : static_cast<char>(bytes[i]);
    return text;
}

// Octal digits only; at most 12 of them fit, so the value always fits 64 bits.
std::optional<std::uint64_t> ParseOctal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '7') return std::nullopt;
        value = value * 8 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

platform::Status TarReader::TakeHeader() {
    using platform::Status;
    const std::string rawName = AsciiField(header_.data(), kNameLength);
    const std::string name(TrimChars(rawName, std::string_view("\0", 1)));
    if (name.empty()) {
        phase_ = Phase::Ended;
        return Status::success();
    }
    const std::string rawSize = AsciiField(header_.data() + kSizeOffset, kSizeLength);
    const std::string_view size = TrimChars(TrimChars(rawSize, std::string_view("\0", 1)), " ");
    auto parsed = ParseOctal(size);
    if (!parsed) return Status::failure("tar: the entry " + name + " has a size that is not octal");
    TarEntry entry{name, *parsed};
    if (auto status = handler_.OnEntry(entry); !status) return status;
    dataLeft_ = entry.size;
    paddingLeft_ = (kBlock - entry.size % kBlock) % kBlock;
    if (dataLeft_ == 0) {
        if (auto status = handler_.OnEntryEnd(); !status) return status;
        phase_ = paddingLeft_ ? Phase::Padding : Phase::Header;
    } else {
        phase_ = Phase::Data;
    }
    return Status::success();
}

platform::Status TarReader::Feed(platform::ByteView bytes) {
    using platform::Status;
    while (!bytes.empty() && phase_ != Phase::Ended) {
        switch (phase_) {
            case Phase::Header: {
                const std::size_t take = std::min(kBlock - headerFill_, bytes.size());
                std::copy_n(bytes.begin(), take, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
                headerFill_ += take;
                bytes = bytes.subspan(take);
                if (headerFill_ == kBlock) {
                    headerFill_ = 0;
                    if (auto status = TakeHeader(); !status) return status;
                }
                break;
            }
            case Phase::Data: {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(dataLeft_, bytes.size()));
                if (auto status = handler_.OnData(bytes.first(take)); !status) return status;
                dataLeft_ -= take;
                bytes = bytes.subspan(take);
                if (dataLeft_ == 0) {
                    if (auto status = handler_.OnEntryEnd(); !status) return status;
                    phase_ = paddingLeft_ ? Phase::Padding : Phase::Header;
                }
                break;
            }
            case Phase::Padding: {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(paddingLeft_, bytes.size()));
                paddingLeft_ -= take;
                bytes = bytes.subspan(take);
                if (paddingLeft_ == 0) phase_ = Phase::Header;
                break;
            }
            case Phase::Ended:
                break;
        }
    }
    return Status::success();
}

platform::Status TarReader::Finish() {
    if (phase_ == Phase::Data) return platform::Status::failure("tar: the archive ends inside an entry's data");
    // A partial header, or padding cut short after the last entry: nothing more to read.
    phase_ = Phase::Ended;
    return platform::Status::success();
}

std::optional<TarTarget> MapTarEntry(std::string_view name) {
    if (name.size() >= 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
    if (!name.empty() && name.front() == '/') return std::nullopt;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return std::nullopt;
    }
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return std::nullopt;
    TarTarget target;
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        if (parts[i].empty() || parts[i] == ".") continue;
        target.folders.emplace_back(parts[i]);
    }
    const bool isFolder = !name.empty() && name.back() == '/';
    const std::string_view last = parts.back();
    if (isFolder || last.empty() || last == ".") return target;
    target.file = std::string(last);
    return target;
}

}  // namespace TW
