#include "WinAmpControl/WinAmpControl_core.h"
#include "WinAmpControl/playlist_whole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Entry = std::optional<std::string>;  // nullopt: no entry n

// Entries count from 1, and blank lines and comments take no number. An n of 0 or below therefore
// expects nullopt, as does an n past the last entry.
struct PlaylistCase {
    const char* name;
    std::string file;
    int32_t n;
    Entry expected;
};

// The size is given because a string built from a bare literal would end at its first zero byte.
// It must match the literal: "\x01\x1f\0\x7fx\n" is 6 bytes.
std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

// Some literals are split, as in "\x1a" "b", because a hex escape takes in every hex digit after
// it: "\x1ab" would be one escape, not byte 26 and a letter.
const std::vector<PlaylistCase> kPlaylistCases = {
    {"first", "a\nb\nc\n", 1, "a"},
    {"middle", "a\nb\nc\n", 2, "b"},
    {"last", "a\nb\nc\n", 3, "c"},
    {"past the last", "a\nb\nc\n", 4, std::nullopt},
    {"zero", "a\nb\n", 0, std::nullopt},
    {"negative", "a\nb\n", -1, std::nullopt},
    {"largest n", "a\nb\n", 2147483647, std::nullopt},
    {"empty file", "", 1, std::nullopt},
    {"no newline at the end", "a\nb", 2, "b"},
    {"CR LF", "a\r\nb\r\n", 2, "b"},
    {"LF CR: the CR is skipped before the line", "a\n\rb\n", 2, "b"},
    {"CR inside a line is dropped", "a\rb\r\n", 1, "ab"},
    {"several CR before LF", "a\r\r\nb", 1, "a"},
    {"CR-only file is one line", "a\rb\rc\r", 1, "abc"},
    {"CR-only file has no second line", "a\rb\rc\r", 2, std::nullopt},
    {"CR at the end of the file", "a\nb\r", 2, "b"},
    // blanks and control bytes before a line
    {"blank lines are no lines", "\n\n\r\n  \n\t\t\r\nx\ny\n", 2, "y"},
    {"leading blanks and tabs skipped, trailing kept", " \t  C:\\My Music\\a b.mp3  \t\r\n", 1,
     "C:\\My Music\\a b.mp3  \t"},
    {"control bytes skipped before a line", Bytes("\x01\x1f\0\x7fx\n", 6), 1, "\x7fx"},
    {"bytes inside a line are kept", Bytes("a\tb\x01 \0c\n", 8), 1, Bytes("a\tb\x01 \0c", 7)},
    {"bytes above 127 begin a line", "\xA0x\n\xFF\n", 2, "\xFF"},
    {"space is a blank, '!' is not", " \n!\n", 1, "!"},
    // byte 26
    {"26 where a line would begin ends the file", "a\n\x1a" "b\n", 2, std::nullopt},
    {"26 does not take back earlier entries", "a\n\x1a" "b\n", 1, "a"},
    {"26 after blanks ends the file", "a\n  \t\x1a" "b\n", 2, std::nullopt},
    {"26 first in the file", "\x1a" "a\n", 1, std::nullopt},
    {"26 inside a line is kept", "a\x1a" "b\nc\n", 1, "a\x1a" "b"},
    {"26 inside a skipped line", "a\x1a\nb\n", 2, "b"},
    {"26 inside a comment", "#x\x1a" "y\na\n", 1, "a"},
    {"26 after a comment line", "#c\n\x1a" "a\n", 1, std::nullopt},
    // comments
    {"comments are not counted", "#EXTM3U\n#EXTINF:180,Artist - Title\nsong.mp3\n", 1, "song.mp3"},
    {"indented comment", "   #x\ny\n", 1, "y"},
    {"a lone # is a comment", "#\ny\n", 1, "y"},
    {"# inside a line is text", "a#b\n", 1, "a#b"},
    {"a comment ends only at LF", "#c\rsong.mp3\nnext\n", 1, "next"},
    {"comment with no newline at the end", "a\n#c", 2, std::nullopt},
};

// Feeds the file in the given blocks the way the file reader does: it stops
// reading once Feed says the rest is not needed.
Entry ScanInBlocks(const std::string& file, int32_t n, const std::vector<size_t>& cuts, bool utf8_file = false) {
    PlaylistScan scan;
    scan.skip_byte_order_mark = utf8_file;
    PlaylistScanBegin(&scan, n);
    size_t start = 0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        size_t end = i < cuts.size() ? cuts[i] : file.size();
        // An exact-size copy of each block, so a read past a block shows up.
        std::vector<char> block(file.begin() + static_cast<std::ptrdiff_t>(start),
                                file.begin() + static_cast<std::ptrdiff_t>(end));
        if (PlaylistScanFeed(&scan, block.data(), block.size())) break;
        start = end;
    }
    if (!PlaylistScanFinish(&scan)) return std::nullopt;
    // The entry is opened as a C string: a zero follows it.
    EXPECT_EQ(scan.entry[scan.entry_length], '\0');
    return std::string(scan.entry, scan.entry_length);
}

TEST(PlaylistScan, FindsEntryNInOneBuffer) {
    for (const PlaylistCase& c : kPlaylistCases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buffer(c.file.begin(), c.file.end());
        // A failed search must leave the caller's string alone, so the expected text falls back to
        // this marker when there is no entry.
        std::string entry = "untouched";
        bool found = FindPlaylistEntry(buffer.data(), buffer.size(), c.n, &entry);
        EXPECT_EQ(found, c.expected.has_value());
        EXPECT_EQ(entry, c.expected.value_or("untouched"));
    }
}

TEST(PlaylistScan, EverySplitIntoBlocksGivesTheSameEntry) {
    for (const PlaylistCase& c : kPlaylistCases) {
        SCOPED_TRACE(c.name);
        size_t size = c.file.size();
        // Both cuts run from 0 to the size, so empty blocks occur at the start, in the middle and
        // at the end. A 6-byte file gives 28 pairs.
        for (size_t first = 0; first <= size; ++first) {
            for (size_t second = first; second <= size; ++second) {
                SCOPED_TRACE("blocks cut at " + std::to_string(first) + " and " + std::to_string(second));
                ASSERT_EQ(ScanInBlocks(c.file, c.n, {first, second}), c.expected);
            }
        }
        std::vector<size_t> every_byte;
        // Cuts at 1 to size - 1 give one block per byte; an empty file gets no cuts and a single
        // empty block.
        for (size_t i = 1; i < size; ++i) every_byte.push_back(i);
        SCOPED_TRACE("one byte per block");
        EXPECT_EQ(ScanInBlocks(c.file, c.n, every_byte), c.expected);
    }
}

// winamp.m3u8 may begin with UTF-8's byte-order mark: it is no text,
// however the blocks fall; only whole at the very start.
TEST(PlaylistScan, AByteOrderMarkFirstInWinampM3u8IsSkipped) {
    struct MarkCase {
        const char* name;
        std::string file;
        bool utf8_file;
        int32_t n;
        Entry expected;
    };
    const std::string mark = "\xEF\xBB\xBF";
    // Bytes that start like a mark but do not complete it must come back as text, even when the
    // file ends after one or two of them or a block boundary falls between them.
    const std::vector<MarkCase> cases = {
        {"the mark before the header", mark + "#EXTM3U\r\na.mp3\r\n", true, 1, "a.mp3"},
        {"the mark before the first entry", mark + "a.mp3\nb.mp3\n", true, 1, "a.mp3"},
        {"in winamp.m3u the mark is text", mark + "a.mp3\nb.mp3\n", false, 1, mark + "a.mp3"},
        {"a second mark is text", mark + mark + "a.mp3\n", true, 1, mark + "a.mp3"},
        {"a mark after blanks is text", " " + mark + "a.mp3\n", true, 1, mark + "a.mp3"},
        {"two bytes of a mark are text", "\xEF\xBB" "a.mp3\n", true, 1, "\xEF\xBB" "a.mp3"},
        {"a file of two bytes of a mark", "\xEF\xBB", true, 1, "\xEF\xBB"},
        {"a file of a mark's first byte", "\xEF", true, 1, "\xEF"},
        {"a file of the mark alone", mark, true, 1, std::nullopt},
        {"no mark", "a.mp3\n", true, 1, "a.mp3"},
        {"a mark and Ctrl-Z", mark + "\x1a" "a.mp3\n", true, 1, std::nullopt},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string entry = "untouched";
        EXPECT_EQ(FindPlaylistEntry(c.file.data(), c.file.size(), c.n, &entry, c.utf8_file), c.expected.has_value());
        EXPECT_EQ(entry, c.expected.value_or("untouched"));
        for (size_t first = 0; first <= c.file.size(); ++first) {
            for (size_t second = first; second <= c.file.size(); ++second) {
                SCOPED_TRACE("blocks cut at " + std::to_string(first) + " and " + std::to_string(second));
                ASSERT_EQ(ScanInBlocks(c.file, c.n, {first, second}, c.utf8_file), c.expected);
            }
        }
    }
}

TEST(PlaylistScan, LongEntryIsKeptWhole) {
    std::string path = "C:\\" + std::string(100000, 'a') + "  ";
    std::string file = "#EXTM3U\r\nfirst.mp3\r\n" + path + "\r\nlast.mp3\r\n";
    std::vector<size_t> cuts;
    // The first cut falls between "#EXTM3U" and its CR. With 4096 bytes per block after that, the
    // 100,005-byte path spreads over 25 blocks.
    for (size_t at = 7; at < file.size(); at += 4096) cuts.push_back(at);
    EXPECT_EQ(ScanInBlocks(file, 2, {}), path);
    EXPECT_EQ(ScanInBlocks(file, 2, cuts), path);
    // Here the long line is one to be skipped, and it must still count as exactly one entry.
    EXPECT_EQ(ScanInBlocks(file, 3, cuts), "last.mp3");
}

// The file reader stops reading once Feed returns true: a scan must say so
// as soon as the sought line is complete, and not before.
TEST(PlaylistScan, FeedTellsWhenTheRestIsNotNeeded) {
    PlaylistScan scan;
    PlaylistScanBegin(&scan, 2);
    EXPECT_FALSE(PlaylistScanFeed(&scan, "one\r\ntw", 7));
    // The CR does not complete the line, as a CR inside a line is merely dropped; the LF opening
    // the next block does.
    EXPECT_FALSE(PlaylistScanFeed(&scan, "o\r", 2));
    EXPECT_TRUE(PlaylistScanFeed(&scan, "\nthree\r\n", 8));
    EXPECT_TRUE(PlaylistScanFinish(&scan));
    EXPECT_EQ(std::string(scan.entry, scan.entry_length), "two");

    PlaylistScanBegin(&scan, 5);
    // True means that no more bytes are needed, not that the entry was found: byte 26 ends the
    // file after one entry, so Finish reports failure.
    EXPECT_TRUE(PlaylistScanFeed(&scan, "one\n\x1atwo\n", 9));
    EXPECT_FALSE(PlaylistScanFinish(&scan));

    PlaylistScanBegin(&scan, 0);
    // No line can be entry 0, so the first Feed already asks for no more.
    EXPECT_TRUE(PlaylistScanFeed(&scan, "one\n", 4));
    EXPECT_FALSE(PlaylistScanFinish(&scan));
}

// A scan object is reused by the reader; a second scan starts afresh.
TEST(PlaylistScan, BeginForgetsTheEarlierScan) {
    PlaylistScan scan;
    PlaylistScanBegin(&scan, 1);
    PlaylistScanFeed(&scan, "old\n", 4);
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    PlaylistScanBegin(&scan, 2);
    PlaylistScanFeed(&scan, "a\nb\n", 4);
    EXPECT_TRUE(PlaylistScanFinish(&scan));
    EXPECT_EQ(std::string(scan.entry, scan.entry_length), "b");
    // Its title line too: an entry without one has none.
    scan.want_title = true;
    PlaylistScanBegin(&scan, 1);
    PlaylistScanFeed(&scan, "#EXTINF:1,Title\nold\n", 20);
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    ASSERT_GT(scan.title_line_length, 0u);
    PlaylistScanBegin(&scan, 1);
    PlaylistScanFeed(&scan, "a\n", 2);
    EXPECT_TRUE(PlaylistScanFinish(&scan));
    EXPECT_EQ(scan.title_line_length, 0u);
}

// With want_title the scan keeps the last "#EXTINF:" line between entry
// n - 1 and entry n, whatever blocks the file comes in.
TEST(PlaylistScan, KeepsTheTitleLineOfTheEntryOnly) {
    struct TitleCase {
        const char* name;
        std::string file;
        int32_t n;
        std::string title_line;  // "": none
    };
    const std::vector<TitleCase> cases = {
        {"the line before the entry", "#EXTM3U\r\n#EXTINF:10,Band - Song\r\na.mp3\r\n", 1, "#EXTINF:10,Band - Song"},
        {"the last of several", "#EXTINF:1,Old\n#EXTINF:2,New\na.mp3\n", 1, "#EXTINF:2,New"},
        // A line before an earlier entry belongs to that entry.
        {"not inherited from the entry before", "#EXTINF:10,Old Band - Old Song\na.mp3\nb.mp3\n", 2, ""},
        {"the second entry's own line", "#EXTINF:1,One\na.mp3\n#EXTINF:2,Two\nb.mp3\n", 2, "#EXTINF:2,Two"},
        {"other comments are no title", "#EXTINF:1,One\n#EXTALB:Album\na.mp3\n", 1, "#EXTINF:1,One"},
        {"an indented line, CR dropped", "  #EXTINF:1,One\r\na.mp3\r\n", 1, "#EXTINF:1,One"},
        // "#EXTINF:" whole, colon included, and nothing more is needed.
        {"the prefix alone", "#EXTINF:1,One\n#EXTINF:\na.mp3\n", 1, "#EXTINF:"},
        {"the prefix without its colon is none", "#EXTINF:1,One\n#EXTINF\na.mp3\n", 1, "#EXTINF:1,One"},
        {"a letter in place of the colon is none", "#EXTINF:1,One\n#EXTINFO:2,Two\na.mp3\n", 1, "#EXTINF:1,One"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t cut = 0; cut <= c.file.size(); ++cut) {
            PlaylistScan scan;
            scan.want_title = true;
            PlaylistScanBegin(&scan, c.n);
            if (!PlaylistScanFeed(&scan, c.file.data(), cut)) {
                PlaylistScanFeed(&scan, c.file.data() + cut, c.file.size() - cut);
            }
            ASSERT_TRUE(PlaylistScanFinish(&scan));
            ASSERT_EQ(std::string(scan.title_line, scan.title_line_length), c.title_line) << "cut at " << cut;
        }
    }
}

// ---- One pass for a whole menu ------------------------------------------------

// A file served to a pass in reads of at most `piece` bytes; the read
// numbered `failing` (from 1; 0: none) fails.
struct ServedFile {
    std::string bytes;
    size_t piece = 0;
    size_t at = 0;
    int reads = 0;
    int failing = 0;
    size_t bytes_read = 0;
};

bool ServeRead(void* context, char* data, size_t size, size_t* got) {
    auto* file = static_cast<ServedFile*>(context);
    if (++file->reads == file->failing) return false;
    size_t n = std::min({size, file->piece, file->bytes.size() - file->at});
    std::memcpy(data, file->bytes.data() + file->at, n);
    file->at += n;
    file->bytes_read += n;
    *got = n;
    return true;
}

struct PassResult {
    Entry entry;
    std::string title_line;
};

// Entries 1 to `last` through one pass, in blocks of `block_size` bytes.
std::vector<PassResult> ReadInOnePass(ServedFile* file, size_t block_size, int32_t last, bool utf8_file,
                                      bool want_title, PlaylistPass* pass) {
    std::vector<char> block(block_size);
    pass->read = ServeRead;
    pass->context = file;
    pass->block = block.data();
    pass->block_size = block.size();
    pass->scan.skip_byte_order_mark = utf8_file;
    pass->scan.want_title = want_title;
    std::vector<PassResult> results;
    for (int32_t n = 1; n <= last; ++n) {
        PassResult r;
        if (PlaylistPassNext(pass, n)) {
            r.entry = std::string(pass->scan.entry, pass->scan.entry_length);
            r.title_line.assign(pass->scan.title_line, pass->scan.title_line_length);
            std::free(PlaylistScanTakeEntry(&pass->scan));
        }
        results.push_back(r);
    }
    pass->block = nullptr;
    return results;
}

// What a scan from the top gives for entry n, its title line included.
PassResult ScanFromTheTop(const std::string& file, int32_t n, bool utf8_file, bool want_title) {
    PlaylistScan scan;
    scan.skip_byte_order_mark = utf8_file;
    scan.want_title = want_title;
    PlaylistScanBegin(&scan, n);
    PlaylistScanFeed(&scan, file.data(), file.size());
    PassResult r;
    if (!PlaylistScanFinish(&scan)) return r;
    r.entry = std::string(scan.entry, scan.entry_length);
    r.title_line.assign(scan.title_line, scan.title_line_length);
    return r;
}

// Every file of the tables above, each entry and the two after the last
// read in one pass over every block size up to past the file's length:
// each is what a scan from the top gives, title line included, and the
// file is read once.
TEST(PlaylistPass, EachEntryIsWhatAScanFromTheTopFinds) {
    const std::string mark = "\xEF\xBB\xBF";
    std::vector<std::pair<std::string, bool>> files;  // the bytes, winamp.m3u8
    for (const PlaylistCase& c : kPlaylistCases) files.push_back({c.file, false});
    for (const char* text : {"#EXTM3U\r\na.mp3\r\n", "a.mp3\nb.mp3\n", "\xEF\xBB" "a.mp3\n", "\xEF", ""}) {
        files.push_back({mark + text, true});
        files.push_back({text, true});
        files.push_back({mark + text, false});
    }
    files.push_back({mark + mark + "a\nb\n", true});
    files.push_back({mark + "a.mp3\n" + mark + "b.mp3\n", true});  // a second file after the first: no mark
    files.push_back({"a.mp3\n#EXTINF:9,Tail\n", false});           // a title line after the last entry
    files.push_back({"#EXTM3U\r\n#EXTINF:1,One\r\na.mp3\r\n#EXTINF:2,Old\n#EXTINF:3,Two\nb.mp3\nc.mp3\n"
                     "  #EXTINF:4,Four\r\n\r\n#x\nd.mp3",
                     false});
    files.push_back({"a\n#EXTINF:2,Two\n\x1a" "b\n", false});
    files.push_back({"a\n\x1a" "b\nc\nd\n", false});  // nothing after the 26 counts, however many lines
    files.push_back({"first\n" + std::string(1000, 'x') + "\r\n#EXTINF:9," + std::string(500, 't') + "\nlast\n", false});
    for (const auto& [bytes, utf8_file] : files) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 60)) + (utf8_file ? " as winamp.m3u8" : ""));
        int32_t entries = 0;
        while (ScanFromTheTop(bytes, entries + 1, utf8_file, false).entry) ++entries;
        for (bool want_title : {false, true}) {
            for (size_t block_size = 1; block_size <= bytes.size() + 1; block_size += block_size < 20 ? 1 : 97) {
                for (size_t piece : {block_size, size_t{3}}) {
                    SCOPED_TRACE("blocks of " + std::to_string(block_size) + ", reads of " + std::to_string(piece) +
                                 (want_title ? ", with titles" : ""));
                    ServedFile file{bytes, piece};
                    PlaylistPass pass;
                    std::vector<PassResult> got =
                        ReadInOnePass(&file, block_size, entries + 2, utf8_file, want_title, &pass);
                    for (int32_t n = 1; n <= entries + 2; ++n) {
                        PassResult top = ScanFromTheTop(bytes, n, utf8_file, want_title);
                        ASSERT_EQ(got[n - 1].entry, top.entry) << "entry " << n;
                        ASSERT_EQ(got[n - 1].title_line, top.title_line) << "entry " << n;
                    }
                    // Read once, as far as the file goes (a 26 ends it early).
                    ASSERT_LE(file.bytes_read, bytes.size());
                    ASSERT_EQ(file.at, file.bytes_read);
                    ASSERT_TRUE(pass.ended);
                    ASSERT_FALSE(pass.failed);
                }
            }
        }
    }
}

// The pass reads no further than the entry asked for needs, and nothing
// after the end: a menu of fewer items than the file holds leaves its rest.
TEST(PlaylistPass, ReadsOnlyAsFarAsTheEntryAskedFor) {
    ServedFile file{"a\nb\nc\n", 1};
    std::vector<char> block(1);
    PlaylistPass pass;
    pass.read = ServeRead;
    pass.context = &file;
    pass.block = block.data();
    pass.block_size = 1;
    ASSERT_TRUE(PlaylistPassNext(&pass, 1));
    EXPECT_EQ(file.bytes_read, 2u) << "up to entry 1's LF";
    ASSERT_TRUE(PlaylistPassNext(&pass, 2));
    EXPECT_EQ(std::string(pass.scan.entry, pass.scan.entry_length), "b");
    EXPECT_EQ(file.bytes_read, 4u);
    EXPECT_FALSE(pass.ended);
    // Asked out of order: no entry, and nothing read.
    EXPECT_FALSE(PlaylistPassNext(&pass, 2));
    EXPECT_FALSE(PlaylistPassNext(&pass, 0));
    EXPECT_EQ(file.reads, 4);
    // Entry 4 of 3: the file to its end, then nothing more is read.
    EXPECT_FALSE(PlaylistPassNext(&pass, 4));
    EXPECT_TRUE(pass.ended);
    const int reads = file.reads;
    EXPECT_FALSE(PlaylistPassNext(&pass, 5));
    EXPECT_EQ(file.reads, reads);
    pass.block = nullptr;

    // An entry skipped over is counted: entry 3 straight after entry 1.
    ServedFile again{"a\n#c\nb\nc\n", 4};
    PlaylistPass skip;
    std::vector<char> big(64);
    skip.read = ServeRead;
    skip.context = &again;
    skip.block = big.data();
    skip.block_size = big.size();
    ASSERT_TRUE(PlaylistPassNext(&skip, 1));
    ASSERT_TRUE(PlaylistPassNext(&skip, 3));
    EXPECT_EQ(std::string(skip.scan.entry, skip.scan.entry_length), "c");
    skip.block = nullptr;
}

// Continuing a scan that met a 26 finds nothing after it; continuing
// toward an entry already passed finds nothing and takes no byte.
TEST(PlaylistPass, ContinuingAfterTheEndOrBackwardsFindsNothing) {
    PlaylistScan scan;
    PlaylistScanBegin(&scan, 1);
    const std::string file = "a\n\x1a" "b\nc\nd\n";
    ASSERT_TRUE(PlaylistScanFeed(&scan, file.data(), file.size()));
    ASSERT_EQ(scan.fed_used, 2u);
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    PlaylistScanContinue(&scan, 2);
    ASSERT_TRUE(PlaylistScanFeed(&scan, file.data() + 2, file.size() - 2));
    EXPECT_TRUE(scan.end_mark);
    EXPECT_FALSE(PlaylistScanFinish(&scan));
    PlaylistScanContinue(&scan, 3);
    EXPECT_TRUE(PlaylistScanFeed(&scan, file.data() + 4, file.size() - 4));
    EXPECT_EQ(scan.fed_used, 0u);
    EXPECT_FALSE(PlaylistScanFinish(&scan));

    PlaylistScanBegin(&scan, 2);
    ASSERT_TRUE(PlaylistScanFeed(&scan, "a\nb\nc\n", 6));
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    PlaylistScanContinue(&scan, 2);
    EXPECT_TRUE(PlaylistScanFeed(&scan, "c\n", 2));
    EXPECT_EQ(scan.fed_used, 0u);
}

// A scan begun afresh after one that met a 26 goes on past its entries.
TEST(PlaylistPass, BeginForgetsAnEarlierEndMark) {
    PlaylistScan scan;
    PlaylistScanBegin(&scan, 2);
    ASSERT_TRUE(PlaylistScanFeed(&scan, "x\n\x1a", 3));
    ASSERT_TRUE(scan.end_mark);
    PlaylistScanBegin(&scan, 1);
    ASSERT_TRUE(PlaylistScanFeed(&scan, "a\nb\n", 4));
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    PlaylistScanContinue(&scan, 2);
    ASSERT_TRUE(PlaylistScanFeed(&scan, "b\n", 2));
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    EXPECT_EQ(std::string(scan.entry, scan.entry_length), "b");
}

// A read that fails ends the pass: the entries before it stand, the one it
// cuts and every later one are not found, and nothing is read after it.
TEST(PlaylistPass, AFailedReadEndsThePass) {
    // Reads of 4 bytes: "one\n", "two\n", "thre", "e\nfo", ...
    const std::string bytes = "one\ntwo\nthree\nfour\n";
    struct FailCase {
        int failing;
        int32_t found;  // entries found before the failure
    };
    for (const FailCase& c : {FailCase{1, 0}, FailCase{2, 1}, FailCase{3, 2}, FailCase{4, 2}, FailCase{5, 3},
                              FailCase{6, 4}, FailCase{7, 4}}) {
        SCOPED_TRACE("read " + std::to_string(c.failing) + " fails");
        ServedFile file{bytes, 4};
        file.failing = c.failing;
        PlaylistPass pass;
        std::vector<PassResult> got = ReadInOnePass(&file, 4, 6, false, false, &pass);
        const char* const names[] = {"one", "two", "three", "four"};
        for (int32_t n = 1; n <= 6; ++n) {
            EXPECT_EQ(got[n - 1].entry, n <= c.found ? Entry(names[n - 1]) : std::nullopt) << "entry " << n;
        }
        EXPECT_TRUE(pass.ended);
        // The 7th read is the one past the end: the file was read whole.
        EXPECT_EQ(pass.failed, c.failing <= 6);
        EXPECT_EQ(file.reads, std::min(c.failing, 6));
    }
}

}  // namespace
