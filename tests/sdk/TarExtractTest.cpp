// Unpacking downloaded archives: the tar layout mapped onto the unpack folder, entries that would
// leave it refused, damaged and cut archives, the size limit on decompression, and the
// single-file gunzip.
#include <gtest/gtest.h>

#include <sstream>

#include "ContentTestSupport.h"
#include "platform/Bytes.h"
#include "sdk/TarReader.h"
#include "sdk/Utility.h"

namespace {

namespace fs = std::filesystem;
using sdktest::Gzip;
using sdktest::ReadBytes;
using sdktest::Tar;
using sdktest::TarItem;
using TW::Utility;

class TarExtractTest : public sdktest::SdkTest {
  protected:
    TarExtractTest() { TWLogger::Init(0); }
    // Deep enough that a way out by ".." would still land inside tree().
    fs::path tree() { return dataDir() / "tree"; }
    fs::path out() { return tree() / "a/b/out"; }
    bool Logged(const std::string& text) {
        for (const auto& line : log().texts(engine::LogLevel::Info))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    platform::Status Extract(const std::string& tar, const std::string& folder = "cards-ver3") {
        std::istringstream in(tar);
        return Utility::ExtractTar(in, out(), folder);
    }
    platform::Status ExtractGz(const std::string& gz, std::uint64_t limit = 1 << 20) {
        std::istringstream in(gz);
        return Utility::ExtractTarGz(in, out(), "cards-ver3", limit);
    }
    // Every file below tree(), as paths relative to it.
    std::vector<std::string> FilesInTree() {
        std::vector<std::string> files;
        for (auto& entry : fs::recursive_directory_iterator(tree()))
            if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(tree()).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(TarExtractTest, EntriesLandInTheFolderWithTheirFirstPartReplaced) {
    const std::string big(512, 'B');  // exactly one block: no padding follows
    auto status = Extract(Tar({
        {"cards/", "", true},
        {"cards/a.bundle", "alpha"},
        {"cards/sub/", "", true},
        {"cards/sub/b.bundle", "beta"},
        {"./x", "loose"},
        {"top/deep/er/file.bin", big},
        {"cards/empty", ""},
        {"cards/made/", "", true},
    }));
    ASSERT_TRUE(status) << status.error();
    const fs::path folder = out() / "cards-ver3";
    EXPECT_EQ(ReadBytes(folder / "a.bundle"), "alpha");
    EXPECT_EQ(ReadBytes(folder / "sub/b.bundle"), "beta");
    EXPECT_EQ(ReadBytes(folder / "x"), "loose");
    EXPECT_EQ(ReadBytes(folder / "deep/er/file.bin"), big);
    EXPECT_TRUE(fs::is_regular_file(folder / "empty"));
    EXPECT_EQ(fs::file_size(folder / "empty"), 0u);
    EXPECT_TRUE(fs::is_directory(folder / "made"));
    EXPECT_FALSE(fs::exists(folder / "cards"));
}

TEST_F(TarExtractTest, AnyChunkingGivesTheSameFiles) {
    // The reader is fed whatever the decompressor hands it; a split inside a header, inside data
    // or inside padding must not matter.
    const std::string tar = Tar({{"c/a", std::string(700, 'a')}, {"c/s/b", "bee"}, {"c/z", std::string(1, 'z')}});
    struct Collect final : TW::TarReader::Handler {
        std::string seen;
        platform::Status OnEntry(const TW::TarEntry& e) override {
            seen += "[" + e.name + ":" + std::to_string(e.size) + "]";
            return platform::Status::success();
        }
        platform::Status OnData(platform::ByteView d) override {
            seen += platform::toText(d);
            return platform::Status::success();
        }
        platform::Status OnEntryEnd() override {
            seen += "|";
            return platform::Status::success();
        }
    };
    Collect whole;
    TW::TarReader wholeReader(whole);
    ASSERT_TRUE(wholeReader.Feed(platform::asBytes(tar)));
    ASSERT_TRUE(wholeReader.Finish());
    EXPECT_TRUE(wholeReader.ended());
    for (std::size_t step : {1u, 7u, 511u, 513u, 1000u}) {
        Collect pieces;
        TW::TarReader reader(pieces);
        for (std::size_t at = 0; at < tar.size(); at += step)
            ASSERT_TRUE(reader.Feed(platform::asBytes(std::string_view(tar).substr(at, step))));
        ASSERT_TRUE(reader.Finish());
        EXPECT_EQ(pieces.seen, whole.seen) << "step " << step;
    }
}

TEST_F(TarExtractTest, EntriesThatWouldLeaveTheFolderAreRefusedAndTheRestUnpacked) {
    const char* hostile[] = {"../evil", "/etc/x", "a/../../b", "a/b/../../../c", "cards/..", "./../up", "a/\x01name"};
    std::vector<TarItem> items;
    for (const char* name : hostile) items.push_back({name, "bad"});
    items.push_back({"cards/good", "good"});
    auto status = Extract(Tar(items));
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(FilesInTree(), (std::vector<std::string>{"a/b/out/cards-ver3/good"}));
    EXPECT_EQ(ReadBytes(out() / "cards-ver3/good"), "good");
    for (const char* name : {"../evil", "/etc/x", "a/../../b"})
        EXPECT_TRUE(Logged(std::string("Skipped the archive entry \"") + name + "\"")) << name;
}

TEST_F(TarExtractTest, EntryNamesMapOntoTheFolder) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> folders;  // nothing: refused
        const char* file;
    };
    const Case cases[] = {
        {"top/sub/file.bin", std::vector<std::string>{"sub"}, "file.bin"},
        {"x", std::vector<std::string>{}, "x"},
        {"./x", std::vector<std::string>{}, "x"},
        {"top/a//b/./c", std::vector<std::string>{"a", "b"}, "c"},
        {"top/dir/", std::vector<std::string>{"dir"}, ""},
        {"..", std::nullopt, ""},
        {"../evil", std::nullopt, ""},
        {"/etc/x", std::nullopt, ""},
        {"a/../../b", std::nullopt, ""},
        {"a/b\nc", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto target = TW::MapTarEntry(c.name);
        ASSERT_EQ(target.has_value(), c.folders.has_value()) << c.name;
        if (!target) continue;
        EXPECT_EQ(target->folders, *c.folders) << c.name;
        EXPECT_EQ(target->file, c.file) << c.name;
    }
}

TEST_F(TarExtractTest, DamagedArchivesFailWithoutReadingPastTheirEnd) {
    const std::string good = Tar({{"c/a", std::string(600, 'a')}}, false);
    std::string badSize = Tar({{"c/a", "abc"}});
    std::memcpy(badSize.data() + 124, "00000000009\0", 12);
    struct Case {
        const char* what;
        std::string tar;
        bool ok;
    };
    const Case cases[] = {
        {"cut inside the data", good.substr(0, 512 + 300), false},
        {"size field not octal", badSize, false},
        {"no end blocks", good, true},
        {"cut inside the last padding", good.substr(0, good.size() - 10), true},
        {"a partial header after the last entry", good + std::string(100, 'h'), true},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(out());
        auto status = Extract(c.tar);
        EXPECT_EQ(status.ok(), c.ok) << c.what << ": " << status.error();
    }
}

TEST_F(TarExtractTest, GzipIsReadUpToTheLimitAndCutStreamsFail) {
    auto fine = ExtractGz(Gzip(Tar({{"c/a", "alpha"}})));
    ASSERT_TRUE(fine) << fine.error();
    EXPECT_EQ(ReadBytes(out() / "cards-ver3/a"), "alpha");

    // Four MiB of zeros compress to a few KiB; the limit stops them long before they are written.
    const std::string bomb = Gzip(Tar({{"c/zeros", std::string(4 << 20, '\0')}}));
    ASSERT_LT(bomb.size(), 64u * 1024);
    fs::remove_all(out());
    auto stopped = ExtractGz(bomb, 256 * 1024);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(FilesInTree(), std::vector<std::string>{});

    const std::string whole = Gzip(Tar({{"c/b", std::string(5000, 'b')}}));
    auto cut = ExtractGz(whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(cut);
    EXPECT_FALSE(ExtractGz("not gzip at all"));
}

TEST_F(TarExtractTest, ArchiveFilesAreOpenedFromDisk) {
    const fs::path archive = dataDir() / "cards-ver3.gz";
    sdktest::WriteBytes(archive, Gzip(Tar({{"cards/sub/b", "beta"}})));
    auto status = Utility::ExtractTarGz(archive, out(), "cards-ver3", 1 << 20);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(ReadBytes(out() / "cards-ver3/sub/b"), "beta");
    EXPECT_FALSE(Utility::ExtractTarGz(dataDir() / "missing.gz", out(), "x", 1 << 20));
    EXPECT_FALSE(Utility::ExtractTarGz(archive, out(), "..", 1 << 20));
}

TEST_F(TarExtractTest, UncompressFileWritesTheNameBeforeTheFirstDashOnce) {
    const fs::path gz = dataDir() / "words-ver2.gz";
    sdktest::WriteBytes(gz, Gzip("plain words"));
    const std::string target = Utility::UncompressFile(gz, out(), 1 << 20);
    EXPECT_EQ(target, (fs::absolute(out()) / "words").string());
    EXPECT_EQ(ReadBytes(target), "plain words");
    EXPECT_TRUE(Logged("FileName is " + fs::absolute(gz).string() + " newFileName is " + target));
    EXPECT_EQ(Utility::UncompressFile(gz, out(), 1 << 20), "");  // already there

    sdktest::WriteBytes(dataDir() / "big-ver1.gz", Gzip(std::string(10000, 'x')));
    EXPECT_THROW(Utility::UncompressFile(dataDir() / "big-ver1.gz", out(), 100), TW::TWException);
    EXPECT_FALSE(fs::exists(out() / "big"));
}

}  // namespace
