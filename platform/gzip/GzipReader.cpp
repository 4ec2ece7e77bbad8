// zlib behind platform/gzip/GzipReader.h.
#include "platform/gzip/GzipReader.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/file/AtomicFile.h"

namespace platform {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

// Reads up to kChunk bytes; returns the count (0 at the end of the stream).
std::size_t readChunk(std::istream& in, std::vector<unsigned char>& buffer) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return static_cast<std::size_t>(in.gcount());
}

}  // namespace

Status GzipReader::decompress(std::istream& in, const Sink& sink, std::uint64_t maxOutput) {
    Inflater z;
    if (!z.ready) return Status::failure("gzip: zlib could not start");
    std::vector<unsigned char> input(kChunk), output(kChunk);
    std::uint64_t produced = 0;
    bool anyInput = false;
    bool memberDone = false;  // the last member ended and nothing after it was read yet

    for (;;) {
        if (z.stream.avail_in == 0) {
            std::size_t n = readChunk(in, input);
            // A failing read must not pass for the end of the input (a "truncated" or even a
            // complete-looking stream).
            if (in.bad()) return Status::failure("gzip: reading the input failed");
            if (n == 0) {
                if (!anyInput) return Status::failure("gzip: input is empty");
                if (memberDone) return Status::success();
                return Status::failure("gzip: data is truncated");
            }
            anyInput = true;
            z.stream.next_in = input.data();
            z.stream.avail_in = static_cast<uInt>(n);
        }
        if (memberDone) {
            // After a complete member: zero padding is tolerated, another member is read, anything else is refused.
            while (z.stream.avail_in > 0 && *z.stream.next_in == 0) {
                ++z.stream.next_in;
                --z.stream.avail_in;
            }
            if (z.stream.avail_in == 0) continue;
            if (*z.stream.next_in != 0x1f) return Status::failure("gzip: unexpected data after the end of the stream");
            if (inflateReset(&z.stream) != Z_OK) return Status::failure("gzip: zlib could not restart");
            memberDone = false;
        }

        z.stream.next_out = output.data();
        z.stream.avail_out = static_cast<uInt>(output.size());
        int rc = inflate(&z.stream, Z_NO_FLUSH);
        std::size_t have = output.size() - z.stream.avail_out;
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT)
            return Status::failure(std::string("gzip: data is corrupt: ") + (z.stream.msg ? z.stream.msg : "bad data"));
        if (rc == Z_MEM_ERROR) return Status::failure("gzip: out of memory");
        if (rc == Z_STREAM_ERROR) return Status::failure("gzip: zlib stream error");
        if (have > 0) {
            if (produced + have > maxOutput)
                return Status::failure("gzip: decompressed size passes the limit of " + std::to_string(maxOutput) +
                                       " bytes");
            produced += have;
            auto status = sink(ByteView(output.data(), have));
            if (!status) return status;
        }
        if (rc == Z_STREAM_END) memberDone = true;
    }
}

Result<std::uint64_t> GzipReader::decompressFile(const std::filesystem::path& source,
                                                 const std::filesystem::path& target, std::uint64_t maxOutput) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return Result<std::uint64_t>::failure("gzip: cannot open " + source.string());
    auto out = AtomicFileWriter::open(target, {.access = FileAccess::Shared});
    if (!out) return Result<std::uint64_t>::failure(FileError::Create, "gzip: " + out.error());

    std::uint64_t written = 0;
    auto status = decompress(
        in,
        [&](ByteView chunk) {
            auto wrote = out->write(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
            if (!wrote) return Status::failure(FileError::Write, "gzip: " + wrote.error());
            written += chunk.size();
            return Status::success();
        },
        maxOutput);
    if (!status) return status.propagate();  // the writer's temporary goes with it
    if (auto committed = out->commit(); !committed)
        return Result<std::uint64_t>::failure(
            committed.kind(), "gzip: cannot move the output to " + target.string() + ": " + committed.error());
    return written;
}

Result<Bytes> GzipReader::decompressBytes(ByteView data, std::uint64_t maxOutput) {
    std::string copy(data.begin(), data.end());
    std::istringstream in(std::move(copy));
    Bytes out;
    auto status = decompress(
        in,
        [&](ByteView chunk) {
            out.insert(out.end(), chunk.begin(), chunk.end());
            return Status::success();
        },
        maxOutput);
    if (!status) return status.propagate();
    return out;
}

}  // namespace platform
