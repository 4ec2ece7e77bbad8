// The one atomic file replacement: a streamed write replaces nothing until it is committed, a
// dropped writer leaves the target as it was, a create-only commit lets exactly one creator win, and
// the temporaries of killed writes are told apart from those of writes under way; a folder is
// replaced the same way, whole.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file/AtomicFile.h"

namespace {

// Every test works in a folder of its own under the system's temporary directory. The process id
// in the name keeps test processes running side by side apart, while tests within one process can
// reuse the name because TearDown removes the folder after each. Names() lists hidden entries too,
// so comparing it with an exact list also proves that no temporary was left behind.
struct AtomicFileWriterTest : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brinzel-platform-atomic-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file, so the
    // tests compare against non-empty text.
    std::string Read(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AtomicFileWriterTest, AStreamedWriteReplacesTheTargetOnlyWhenCommitted) {
    const auto target = folder / "bundle.bin";
    ASSERT_TRUE(platform::ReplaceFile(target, "old"));
    auto writer = platform::AtomicFileWriter::open(target);
    ASSERT_TRUE(writer.ok()) << writer.error();
    ASSERT_TRUE(writer->write("new "));
    ASSERT_TRUE(writer->write("content"));
    // Both writes have succeeded by now, yet the target must still hold the old bytes, since only
    // the commit may make the new ones visible.
    EXPECT_EQ(Read(target), "old");
    EXPECT_TRUE(platform::IsTemporaryFileName(writer->temporary().filename().string()));
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(Read(target), "new content");
    // The temporary must be gone once the commit returns, while the writer itself is still alive.
    EXPECT_EQ(Names(), std::vector<std::string>{"bundle.bin"});
    EXPECT_TRUE(writer->commit().is(platform::FileError::Replace)) << "a spent writer replaces nothing";
}

TEST_F(AtomicFileWriterTest, ADroppedOrDiscardedWriterLeavesTheTargetAsItWas) {
    const auto target = folder / "prefs.json";
    ASSERT_TRUE(platform::ReplaceFile(target, "kept"));
    {
        // This writer reaches the end of its scope without a commit, so its destructor alone has
        // to remove the temporary.
        auto writer = platform::AtomicFileWriter::open(target);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer->write("lost"));
    }
    auto discarded = platform::AtomicFileWriter::open(target);
    ASSERT_TRUE(discarded.ok());
    ASSERT_TRUE(discarded->write("lost too"));
    // The discarded writer stays in scope until the test ends. The listing below therefore shows
    // that discard() removes the temporary itself and does not leave it to the destructor.
    discarded->discard();
    EXPECT_EQ(Read(target), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"prefs.json"});
}

TEST_F(AtomicFileWriterTest, ACreateOnlyCommitKeepsTheFirstCreatorsFile) {
    const auto target = folder / "device.key";
    // Both writers are opened before either commits, so neither finds a target at that point. Who
    // wins can only be decided inside commitIfAbsent().
    auto first = platform::AtomicFileWriter::open(target);
    auto second = platform::AtomicFileWriter::open(target);
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(first->write("first"));
    ASSERT_TRUE(second->write("second"));
    ASSERT_TRUE(first->commitIfAbsent());
    auto lost = second->commitIfAbsent();
    EXPECT_TRUE(lost.is(platform::FileError::Exists)) << lost.error();
    EXPECT_EQ(Read(target), "first");
    // The loser's temporary must be gone as well, although its writer is still in scope.
    EXPECT_EQ(Names(), std::vector<std::string>{"device.key"});
}

TEST_F(AtomicFileWriterTest, FileModeFollowsTheAccessAsked) {
    ASSERT_TRUE(platform::ReplaceFile(folder / "private", "x"));
    ASSERT_TRUE(platform::ReplaceFile(folder / "shared", "x", {.access = platform::FileAccess::Shared}));
    // umask() can only be read by setting it, so it is set to 0 for a moment and put back at once.
    // The value applies to the whole process.
    mode_t mask = ::umask(0);
    ::umask(mask);
    using std::filesystem::perms;
    // The default access gives exactly 0600, whatever the mask is.
    EXPECT_EQ(std::filesystem::status(folder / "private").permissions(), static_cast<perms>(0600));
    // Shared access still honours the mask: 022 leaves 0644 as it is, while 077 would reduce it to
    // 0600.
    EXPECT_EQ(std::filesystem::status(folder / "shared").permissions(), static_cast<perms>(0644 & ~mask));
}

TEST_F(AtomicFileWriterTest, StaleTemporariesGoButThoseOfWritesUnderWayStay) {
    const auto target = folder / "cache.txt";
    // The three files differ in one respect each. The first has this target's name and a
    // well-formed suffix, the second names another target, and the third has an eight-character
    // suffix where Abc123 has six. Each stream is a temporary object, so the file is closed by the
    // end of its statement and no writer holds it.
    std::ofstream(folder / ".cache.txt.tmp-Abc123") << "killed midway";
    std::ofstream(folder / ".other.txt.tmp-Abc123") << "another target's";
    std::ofstream(folder / ".cache.txt.tmp-toolong7") << "not a temporary name";
    // This temporary belongs to the same target as the stale one, so its name alone cannot save
    // it. It has to be recognised as belonging to a live writer.
    auto underWay = platform::AtomicFileWriter::open(target);
    ASSERT_TRUE(underWay.ok());
    const std::string underWayName = underWay->temporary().filename().string();

    platform::RemoveStaleTemporaries(target);
    std::vector<std::string> expected = {".cache.txt.tmp-toolong7", ".other.txt.tmp-Abc123", underWayName};
    // The suffix of the live temporary is not known beforehand, so its place among the other names
    // is settled by sorting.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

TEST_F(AtomicFileWriterTest, EveryCommitRemovesTheStaleTemporariesOfItsTarget) {
    const auto target = folder / "prefs.json";
    std::ofstream(folder / ".prefs.json.tmp-Abc123") << "killed midway";
    std::ofstream(folder / ".device.json.tmp-Abc123") << "another target's";
    auto underWay = platform::AtomicFileWriter::open(target);
    ASSERT_TRUE(underWay.ok());
    const std::string underWayName = underWay->temporary().filename().string();

    // This second, complete write to the same target triggers the clean-up: the abandoned
    // temporary goes, while the one held by underWay and the one of device.json stay.
    ASSERT_TRUE(platform::ReplaceFile(target, "{}"));
    std::vector<std::string> expected = {".device.json.tmp-Abc123", "prefs.json", underWayName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    // A writer overtaken by another commit is still usable, and its own commit takes its temporary
    // away.
    ASSERT_TRUE(underWay->commit());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ(Names(), (std::vector<std::string>{".device.json.tmp-Abc123", "prefs.json"}));
}

TEST_F(AtomicFileWriterTest, AFolderThatCannotHoldTheTemporaryIsACreateError) {
    auto missing = platform::ReplaceFile(folder / "no" / "such" / "file", "x");
    EXPECT_TRUE(missing.is(platform::FileError::Create)) << missing.error();
    // Missing parent folders are created only on request; the same kind of path without the option
    // fails above with a Create error.
    ASSERT_TRUE(platform::ReplaceFile(folder / "made" / "file", "x", {.createFolders = true}));
    EXPECT_EQ(Read(folder / "made" / "file"), "x");
}

// A folder's content, as relative path -> bytes.
std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Only regular files are recorded, so an empty subfolder does not show up in a comparison.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Keys are relative to the root and use forward slashes: root/sub/b.bundle becomes
        // "sub/b.bundle".
        files[entry.path().lexically_relative(root).generic_string()] = text.str();
    }
    return files;
}

// Parent folders are made first because an ofstream does not create them. An existing file is
// overwritten.
void Put(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST_F(AtomicFileWriterTest, AFolderReplacesItsTargetWholeAndOnlyWhenCommitted) {
    const auto target = folder / "cards-ver3";
    struct Case {
        const char* what;
        std::map<std::string, std::string> old;  // empty: no target before
    };
    // In the second case gone/x exists only in the old folder, so its absence after the commit
    // tells a replacement from a merge of the two trees.
    for (const Case& c : {Case{"no target yet", {}},
                          Case{"an older folder", {{"a.bundle", "old a"}, {"gone/x", "only in the old one"}}}}) {
        SCOPED_TRACE(c.what);
        // Both cases share one fixture folder, so the target committed by the previous case has to
        // go first.
        std::filesystem::remove_all(target);
        for (const auto& [name, bytes] : c.old) Put(target / name, bytes);
        auto writer = platform::AtomicFolderWriter::open(target, {.access = platform::FileAccess::Shared});
        ASSERT_TRUE(writer.ok()) << writer.error();
        EXPECT_TRUE(platform::IsTemporaryFileName(writer->folder().filename().string()));
        Put(writer->folder() / "a.bundle", "new a");
        Put(writer->folder() / "sub/b.bundle", "new b");
        // An empty old map means the target must not exist yet. Tree() cannot be used for that
        // check, as iterating a missing directory throws.
        if (c.old.empty()) {
            EXPECT_FALSE(std::filesystem::exists(target));
        } else {
            EXPECT_EQ(Tree(target), c.old);
        }
        ASSERT_TRUE(writer->commit());
        EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"a.bundle", "new a"}, {"sub/b.bundle", "new b"}}));
        // The replaced folder must not survive under another name either.
        EXPECT_EQ(Names(), std::vector<std::string>{"cards-ver3"});
        EXPECT_TRUE(writer->commit().is(platform::FileError::Replace)) << "a spent writer replaces nothing";
    }
}

TEST_F(AtomicFileWriterTest, ADroppedFolderWriterLeavesTheTargetAndNoTemporary) {
    const auto target = folder / "skins";
    Put(target / "kept", "kept");
    {
        auto writer = platform::AtomicFolderWriter::open(target);
        ASSERT_TRUE(writer.ok());
        // The file lies one level down, so dropping the writer has to remove a whole tree and not
        // just an empty folder.
        Put(writer->folder() / "deep/lost", "lost");
    }
    EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"kept", "kept"}}));
    EXPECT_EQ(Names(), std::vector<std::string>{"skins"});
}

TEST_F(AtomicFileWriterTest, StaleTemporaryFoldersGoButThoseBeingFilledStay) {
    const auto target = folder / "board-ver1";
    Put(folder / ".board-ver1.tmp-Abc123" / "cut.png", "");  // a fill killed midway
    Put(folder / ".board-ver2.tmp-Abc123" / "x", "another target's");
    auto underWay = platform::AtomicFolderWriter::open(target);
    ASSERT_TRUE(underWay.ok());
    const std::string underWayName = underWay->folder().filename().string();

    platform::RemoveStaleTemporaries(target);
    std::vector<std::string> expected = {".board-ver2.tmp-Abc123", underWayName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    // Nothing was put into this folder, and the commit still creates the target, here as an empty
    // folder.
    ASSERT_TRUE(underWay->commit());
    EXPECT_EQ(Names(), (std::vector<std::string>{".board-ver2.tmp-Abc123", "board-ver1"}));
}

}  // namespace
