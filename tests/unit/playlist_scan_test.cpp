/*
 * Checks the scan that picks entry n out of a playlist's bytes, mainly through tables of small
 * files with the entry each must give. The same table runs through FindPlaylistEntry over one
 * buffer and through the block-wise calls, so the two ways have to agree. A block-wise scan goes
 * Begin, Feed for each block until it returns true, then Finish, and the entry is read from the
 * scan object after Finish has returned true. Further tests cover the byte-order mark, a very long
 * entry, early stopping, reuse of a scan object and the kept title line.
 */
#include "WinAmpControl/WinAmpControl_core.h"
#include "WinAmpControl/playlist_whole.h"

#include <gtest/gtest.h>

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
    // Set before Begin, so the byte-order-mark cases pass only if Begin leaves this flag as it
    // finds it.
    scan.skip_byte_order_mark = utf8_file;
    PlaylistScanBegin(&scan, n);
    size_t start = 0;
    // One block more than there are cuts: a 6-byte file cut at 2 and 5 comes as bytes 0-1, 2-4 and
    // 5, and without cuts as one block. The cuts must ascend and stay within the file, or the
    // iterator range below is invalid. Two equal cuts make an empty block, which Feed has to
    // accept.
    for (size_t i = 0; i <= cuts.size(); ++i) {
        size_t end = i < cuts.size() ? cuts[i] : file.size();
        // An exact-size copy of each block, so a read past a block shows up.
        std::vector<char> block(file.begin() + static_cast<std::ptrdiff_t>(start),
                                file.begin() + static_cast<std::ptrdiff_t>(end));
        if (PlaylistScanFeed(&scan, block.data(), block.size())) break;
        start = end;
    }
    // Finish is needed even when no Feed returned true: in "a\nb" entry 2 has no newline, so its
    // end is known only once the file is over.
    if (!PlaylistScanFinish(&scan)) return std::nullopt;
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
    // A line count left over from the first scan would make "a" entry 2, and leftover text would
    // give "oldb".
    PlaylistScanBegin(&scan, 2);
    PlaylistScanFeed(&scan, "a\nb\n", 4);
    EXPECT_TRUE(PlaylistScanFinish(&scan));
    EXPECT_EQ(std::string(scan.entry, scan.entry_length), "b");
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
    // A kept line is dropped once an entry passes, but another comment such as "#EXTALB" in
    // between leaves it in place.
    const std::vector<TitleCase> cases = {
        {"the line before the entry", "#EXTM3U\r\n#EXTINF:10,Band - Song\r\na.mp3\r\n", 1, "#EXTINF:10,Band - Song"},
        {"the last of several", "#EXTINF:1,Old\n#EXTINF:2,New\na.mp3\n", 1, "#EXTINF:2,New"},
        // A line before an earlier entry belongs to that entry.
        {"not inherited from the entry before", "#EXTINF:10,Old Band - Old Song\na.mp3\nb.mp3\n", 2, ""},
        {"the second entry's own line", "#EXTINF:1,One\na.mp3\n#EXTINF:2,Two\nb.mp3\n", 2, "#EXTINF:2,Two"},
        {"other comments are no title", "#EXTINF:1,One\n#EXTALB:Album\na.mp3\n", 1, "#EXTINF:1,One"},
        {"an indented line, CR dropped", "  #EXTINF:1,One\r\na.mp3\r\n", 1, "#EXTINF:1,One"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t cut = 0; cut <= c.file.size(); ++cut) {
            PlaylistScan scan;
            scan.want_title = true;
            PlaylistScanBegin(&scan, c.n);
            // The second part is fed only if the first did not already complete the entry, as the
            // file reader would do.
            if (!PlaylistScanFeed(&scan, c.file.data(), cut)) {
                PlaylistScanFeed(&scan, c.file.data() + cut, c.file.size() - cut);
            }
            // Stops the test here if the entry is missing, since the title line belongs to a found
            // entry.
            ASSERT_TRUE(PlaylistScanFinish(&scan));
            ASSERT_EQ(std::string(scan.title_line, scan.title_line_length), c.title_line) << "cut at " << cut;
        }
    }
}

}  // namespace
