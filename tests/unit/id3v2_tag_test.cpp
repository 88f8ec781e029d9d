// The ID3v2 reader over files held in memory: which artist and title it
// finds in each kind of tag, and what it costs to read them.
#include "WinAmpControl/WinAmpControl_core.h"
#include "menus/menus_core.h"
#include "tests/id3_fixtures.h"
#include "tests/unit/tag_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace fixtures;

// The file comes by reference so that a test can look at its read counters after the call. Both
// texts are turned into UTF-8, the form the tables expect.
Texts Read(MemoryFile& file) {
    TagTexts texts;
    ReadId3v2Texts(file.View(), &texts);
    // A non-fatal check: the texts are still returned and compared, so one run shows both kinds of
    // failure.
    EXPECT_FALSE(file.read_outside);
    return {Utf8(texts.artist), Utf8(texts.title)};
}

// For tests that look only at the texts: the file and its counters are gone when this returns.
Texts Read(const std::string& bytes) {
    MemoryFile file{bytes};
    return Read(file);
}

// Encoding byte 0, the text, then a closing zero: "Song" becomes six bytes. The zero is built with
// a count because the literal "\0" would convert to an empty string.
std::string Latin1(const std::string& text) { return Text(0, text + std::string(1, '\0')); }

// Defined above kTagCases because that table copies it during start-up, and objects in one source
// file are initialised in order. The number of marks matters: E2 82 before "z" gives one, being
// the start of a valid sequence, but ED A0 80 gives three, since no valid sequence begins ED A0.
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The expected pair is artist, then title, whatever the order of the frames; an empty string means
// that no text was found.
struct TagCase {
    const char* name;
    std::string file;
    Texts expected;
};

const std::vector<TagCase> kTagCases = {
    // Versions and their frame names.
    {"2.2", Tag(2, 0, Frame22("TP1", Latin1("Band")) + Frame22("TT2", Latin1("Song"))) + Audio(100), {"Band", "Song"}},
    {"2.3", Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"))), {"Band", "Song"}},
    {"2.4", Tag(4, 0, Frame24("TIT2", Text(3, "Song")) + Frame24("TPE1", Text(3, "Band"))), {"Band", "Song"}},
    {"version 5 is not read", Tag(5, 0, Frame24("TIT2", Text(3, "Song"))), {"", ""}},
    {"no tag", Audio(300), {"", ""}},
    {"lower-case id3", "id3" + Tag(3, 0, Frame23("TIT2", Latin1("Song"))).substr(3), {"", ""}},
    {"a compressed 2.2 tag", Tag(2, 0x40, Frame22("TT2", Latin1("Song"))), {"", ""}},
    // Every byte of a 2.2 frame's 24-bit size counts: 01 11 70 is 70,000.
    {"2.2 a picture of 70,000 bytes before the texts",
     Tag(2, 0, Frame22("PIC", std::string(70000, 'p')) + Frame22("TP1", Latin1("Band")) + Frame22("TT2", Latin1("Song"))),
     {"Band", "Song"}},
    // Frame ids are upper-case letters and digits, Z, 0 and 9 included;
    // anything else ends the frames.
    {"frame ids with Z, 0 and 9 before the texts",
     Tag(3, 0, Frame23("TSIZ", Latin1("1")) + Frame23("XZ09", Latin1("x")) + Frame23("TPE1", Latin1("Band")) +
                   Frame23("TIT2", Latin1("Song"))),
     {"Band", "Song"}},
    {"a frame id with a lower-case first letter ends the frames",
     Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("tIT2", Latin1("Other")) + Frame23("TIT2", Latin1("Song"))),
     {"Band", ""}},
    {"a frame id with a control character last ends the frames",
     Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT\x01", Latin1("Other")) + Frame23("TIT2", Latin1("Song"))),
     {"Band", ""}},
    {"a 2.2 frame id with a control character last ends the frames",
     Tag(2, 0, Frame22("TP1", Latin1("Band")) + Frame22("TT\x01", Latin1("Other")) + Frame22("TT2", Latin1("Song"))),
     {"Band", ""}},
    {"the album artist and a subtitle are not the artist and title",
     Tag(3, 0, Frame23("TPE2", Latin1("Album Band")) + Frame23("TIT3", Latin1("Subtitle")) +
                   Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"))),
     {"Band", "Song"}},
    {"frames after the tag's end are not read",
     Tag(3, 0, Frame23("TPE1", Latin1("Band"))) + Frame23("TIT2", Latin1("Song")) + Audio(100), {"Band", ""}},
    {"two text frames over 4 KiB",
     Tag(3, 0, Frame23("TPE1", Latin1(std::string(5000, 'a'))) + Frame23("TIT2", Latin1(std::string(5000, 'b')))),
     {std::string(128, 'a'), std::string(128, 'b')}},

    // Encodings.
    {"ISO-8859-1 high bytes", Tag(3, 0, Frame23("TIT2", Latin1("Caf\xE9"))), {"", "Caf\xC3\xA9"}},
    {"UTF-16 with a little-endian mark", Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"Caf\u00E9", false, true)))),
     {"", "Caf\xC3\xA9"}},
    {"UTF-16 with a big-endian mark", Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"Song", true, true)))), {"", "Song"}},
    // Only FEFF in either order is a mark: the units one off are characters.
    {"UTF-16 without a mark, beginning with U+FF00",
     Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"\uFF00Song", false, false)))), {"", "\xEF\xBC\x80Song"}},
    {"UTF-16 without a mark, beginning with U+FEFE",
     Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"\uFEFESong", false, false)))), {"", "\xEF\xBB\xBESong"}},
    {"UTF-16 without a mark is little-endian", Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"Song", false, false)))),
     {"", "Song"}},
    {"UTF-16BE", Tag(4, 0, Frame24("TIT2", Text(2, Utf16(u"Song", true, false)))), {"", "Song"}},
    {"UTF-16BE with a mark", Tag(4, 0, Frame24("TIT2", Text(2, Utf16(u"Song", true, true)))), {"", "Song"}},
    {"UTF-8", Tag(4, 0, Frame24("TIT2", Text(3, "\xE6\x97\xA5\xE6\x9C\xAC"))), {"", "\xE6\x97\xA5\xE6\x9C\xAC"}},
    {"UTF-8 with a mark", Tag(4, 0, Frame24("TIT2", Text(3, "\xEF\xBB\xBFSong"))), {"", "Song"}},
    {"UTF-8 in a 2.3 tag", Tag(3, 0, Frame23("TIT2", Text(3, "Song"))), {"", "Song"}},
    {"an unknown encoding", Tag(4, 0, Frame24("TIT2", Text(4, "Song")) + Frame24("TPE1", Text(3, "Band"))),
     {"Band", ""}},
    {"a surrogate pair is one character",
     Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"a\U0001F3B5b", false, true)))), {"", "a\xF0\x9F\x8E\xB5" "b"}},
    {"an unpaired high surrogate", Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"a\xD83Cz", false, true)))),
     {"", "a" + kReplacement + "z"}},
    {"an unpaired low surrogate", Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"a\xDF35z", false, true)))),
     {"", "a" + kReplacement + "z"}},
    {"a high surrogate at the end", Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"a\xD83C", false, true)))),
     {"", "a" + kReplacement}},
    {"an odd-length UTF-16 text drops its last byte",
     Tag(3, 0, Frame23("TIT2", Text(1, Utf16(u"Song", false, true) + "x"))), {"", "Song"}},
    {"invalid UTF-8: one mark per maximal subpart",
     Tag(4, 0, Frame24("TIT2", Text(3, "a\xC3(b\xE2\x82z\xFF" "c\xED\xA0\x80" "d"))),
     {"", "a" + kReplacement + "(b" + kReplacement + "z" + kReplacement + "c" + kReplacement + kReplacement +
              kReplacement + "d"}},
    {"overlong UTF-8", Tag(4, 0, Frame24("TIT2", Text(3, "\xC0\xAF" "a"))),
     {"", kReplacement + kReplacement + "a"}},

    // Values.
    {"only the first of several values", Tag(4, 0, Frame24("TPE1", Text(3, std::string("One\0Two", 7)))),
     {"One", ""}},
    {"only the first UTF-16 value", Tag(4, 0, Frame24("TPE1", Text(1, Utf16(u"One", false, true) + std::string(2, '\0') +
                                                                    Utf16(u"Two", false, true)))),
     {"One", ""}},
    {"a slash is no separator", Tag(3, 0, Frame23("TPE1", Latin1("One/Two"))), {"One/Two", ""}},
    {"an empty title with an artist", Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1(""))),
     {"Band", ""}},
    {"an all-blank title is absent", Tag(3, 0, Frame23("TIT2", Latin1("   "))), {"", ""}},
    {"control characters become blanks, leading blanks go",
     Tag(3, 0, Frame23("TIT2", Latin1("\t \x01Song\x1F" "End\n  "))), {"", "Song End   "}},
    {"a 300-character title keeps 128", Tag(3, 0, Frame23("TIT2", Latin1(std::string(300, 'x')))),
     {"", std::string(128, 'x')}},
    {"leading blanks do not count against the 128",
     Tag(3, 0, Frame23("TIT2", Latin1(std::string(200, ' ') + std::string(130, 'y')))), {"", std::string(128, 'y')}},
    {"the first frame of a name counts", Tag(3, 0, Frame23("TIT2", Latin1("First")) + Frame23("TIT2", Latin1("Two"))),
     {"", "First"}},

    // Headers, padding and flags.
    {"2.3 extended header",
     Tag(3, 0x40, BigEndian(6, 4) + std::string(6, '\0') + Frame23("TIT2", Latin1("Song"))), {"", "Song"}},
    // Frames are read within the tag only, even where its extended header
    // runs past its end.
    {"2.3 an extended header that runs past the tag",
     Tag(3, 0x40, BigEndian(16, 4) + std::string(6, '\0')) + std::string(10, '\0') + Frame23("TIT2", Latin1("Song")),
     {"", ""}},
    {"2.4 extended header",
     Tag(4, 0x40, Syncsafe(6) + std::string("\x01\x00", 2) + Frame24("TIT2", Text(3, "Song"))), {"", "Song"}},
    // Bits no version defines are no flags: the undefined 0x01 of a tag
    // (no unsynchronisation, no extended header, no compressed 2.2 tag) and
    // of a 2.3 frame (no compression, encryption or group).
    {"2.3 a tag with the undefined flag 0x01",
     Tag(3, 0x01, Frame23("TIT2", Text(0, std::string("a\xFF\0Z", 4)))), {"", "a\xC3\xBF"}},
    {"2.2 a tag with the undefined flag 0x01", Tag(2, 0x01, Frame22("TT2", Latin1("Song"))), {"", "Song"}},
    {"2.3 a frame with the undefined flag 0x01", Tag(3, 0, Frame23("TIT2", Latin1("Song"), 0x01)), {"", "Song"}},
    // A compressed 2.2 tag is not read, even where its bytes would read as
    // an extended header followed by frames.
    {"a compressed 2.2 tag that begins like an extended header",
     Tag(2, 0x40, Syncsafe(4) + Frame22("TT2", Latin1("Song"))), {"", ""}},
    {"padding ends the frames",
     Tag(3, 0, Frame23("TIT2", Latin1("Song")) + std::string(64, '\0') + Frame23("TPE1", Latin1("Band"))),
     {"", "Song"}},
    {"a bad frame id ends the frames", Tag(3, 0, Frame23("TIT2", Latin1("Song")) + Frame23("tpe1", Latin1("Band"))),
     {"", "Song"}},
    {"2.3 whole-tag unsynchronisation",
     Tag(3, 0x80, Unsynchronise(Frame23("TIT2", Text(1, Utf16(u"\u00FFy\u00FF", false, true))) +
                                Frame23("TPE1", Latin1("\xFF\xFF")))),
     {"\xC3\xBF\xC3\xBF", "\xC3\xBFy\xC3\xBF"}},
    // The last frame header ends the tag: nothing past its six bytes is
    // read (a 2.2 header has no flags).
    {"2.2 whole-tag unsynchronisation, an empty frame last",
     Tag(2, 0x80, Frame22("TT2", Latin1("Song")) + Frame22("TP1", "")), {"", "Song"}},
    // The first read brings 4,096 bytes (the header and 4,086 of the tag);
    // the tag's last byte, the title's last letter, comes in a read of its
    // own.
    {"a whole-tag-unsynchronised tag whose last byte is read alone", [] {
         const std::string title = Frame23("TIT2", Text(0, "Song"));
         return Tag(3, 0x80, Frame23("APIC", std::string(4087 - 10 - title.size(), 'p')) + title);
     }(),
     {"", "Song"}},
    {"2.2 whole-tag unsynchronisation",
     Tag(2, 0x80, Unsynchronise(Frame22("TT2", Text(1, Utf16(u"\u00FF", false, true))))), {"", "\xC3\xBF"}},
    {"2.4 frame unsynchronisation", [] {
         std::string data = Unsynchronise(Text(1, Utf16(u"\u00FFa", false, true)));
         return Tag(4, 0, Frame24("TIT2", data, 0x02) + Frame24("TPE1", Text(3, "Band")));
     }(),
     {"Band", "\xC3\xBF" "a"}},
    {"2.4 tag flag unsynchronises every frame",
     Tag(4, 0x80, Frame24("TIT2", Unsynchronise(Text(1, Utf16(u"\u00FF", false, true))))), {"", "\xC3\xBF"}},
    {"2.4 data length indicator", Tag(4, 0, Frame24("TIT2", Syncsafe(5) + Text(3, "Song"), 0x01)), {"", "Song"}},
    // Without the unsynchronisation flag, FF 00 in the data stays.
    {"2.4 data length indicator, U+00FF in UTF-16",
     Tag(4, 0, Frame24("TIT2", Syncsafe(7) + Text(1, Utf16(u"\u00FFx", false, true)), 0x01)), {"", "\xC3\xBFx"}},
    {"a whole-tag-unsynchronised tag cut by the file's end right after FF", [] {
         std::string file = Tag(3, 0x80, Unsynchronise(Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Text(0, "Song\xFF"))));
         return file.substr(0, file.size() - 1);  // the zero after the last FF
     }(),
     {"Band", "Song\xC3\xBF"}},
    {"2.4 group identifier", Tag(4, 0, Frame24("TIT2", std::string(1, '\x07') + Text(3, "Song"), 0x40)),
     {"", "Song"}},
    {"2.3 group identifier", Tag(3, 0, Frame23("TIT2", std::string(1, '\x07') + Latin1("Song"), 0x20)),
     {"", "Song"}},
    {"2.3 compressed frame skipped",
     Tag(3, 0, Frame23("TIT2", BigEndian(5, 4) + "zzzz", 0x80) + Frame23("TPE1", Latin1("Band"))), {"Band", ""}},
    {"2.4 encrypted frame skipped",
     Tag(4, 0, Frame24("TIT2", std::string(1, '\x01') + "zzz", 0x04) + Frame24("TPE1", Text(3, "Band"))),
     {"Band", ""}},
    {"2.4 plain frame size", [] {
         std::string picture(300, 'p');
         return Tag(4, 0, Frame24("APIC", picture, 0, true) + Frame24("TIT2", Text(3, "Song"), 0, true));
     }(),
     {"", "Song"}},
    {"2.4 plain size of the last frame", [] {
         std::string title = Text(3, std::string(200, 't'));
         return Tag(4, 0, Frame24("TPE1", Text(3, "Band")) + Frame24("TIT2", title, 0, true));
     }(),
     {"Band", std::string(128, 't')}},
    {"2.4 syncsafe size that lands on a frame is kept", [] {
         std::string title = Text(3, std::string(200, 't'));
         return Tag(4, 0, Frame24("TIT2", title) + Frame24("TPE1", Text(3, "Band")));
     }(),
     {"Band", std::string(128, 't')}},
    {"a zero-size frame is passed over",
     Tag(3, 0, Frame23("TIT2", "") + Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"))),
     {"Band", "Song"}},

    // Sizes that run past the tag or the file.
    {"a frame size past the tag", [] {
         // TIT2 comes last, so only its own size is spoiled and the artist before it must survive.
         std::string frames = Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"));
         // Counting back from the end, 6 bytes are the data and 2 the flags, so this is the third
         // of the four size bytes. The size changes from 6 to 0x7F06, or 32,518, far more than the
         // tag and the 200 bytes after it hold.
         frames[frames.size() - 6 - 4] = 0x7F;  // a size byte of TIT2
         return Tag(3, 0, frames) + Audio(200);
     }(),
     {"Band", ""}},
    {"a tag size past the file",
     Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song")), 5000), {"Band", "Song"}},
    {"a frame past the file", [] {
         // The tag claims 5,000 bytes, so only the file's end can show that the title is short.
         // Three of its six data bytes remain, and the frame is dropped whole: "So" would be a
         // wrong result.
         std::string file = Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song")), 5000);
         return file.substr(0, file.size() - 3);
     }(),
     {"Band", ""}},
    {"a header past the file", std::string("ID3\x03\x00", 5), {"", ""}},
    {"a 65 KiB title is ignored",
     Tag(3, 0, Frame23("TIT2", Latin1(std::string(65 * 1024, 'x'))) + Frame23("TPE1", Latin1("Band"))),
     {"Band", ""}},
    {"a 64 KiB title is read", Tag(3, 0, Frame23("TIT2", Text(0, std::string(64 * 1024 - 1, 'x')))),
     {"", std::string(128, 'x')}},
    {"a frame past the tag's end but not past the file",
     Tag(3, 0, "TIT2" + BigEndian(12, 4) + std::string(2, '\0') + Latin1("Song"), 15) + Audio(100), {"", ""}},

    // A Latin-1 value ends at its zero; text frames that are no text.
    {"a Latin-1 value ends at its zero", Tag(3, 0, Frame23("TPE1", std::string("\0One\0Two\0", 9))), {"One", ""}},
    {"an encrypted 2.3 frame", Tag(3, 0, Frame23("TIT2", std::string("\0Zzzz\0", 6), 0x40)), {"", ""}},
    {"a compressed 2.3 frame", Tag(3, 0, Frame23("TIT2", std::string("\0Zzzz\0", 6), 0x80)), {"", ""}},
    {"a compressed 2.4 frame", Tag(4, 0, Frame24("TIT2", std::string("\0Zzzz\0", 6), 0x08)), {"", ""}},
    {"an encrypted 2.4 frame", Tag(4, 0, Frame24("TIT2", std::string("\0Zzzz\0", 6), 0x04)), {"", ""}},

    // UTF-8 that is not: overlong forms and beyond U+10FFFF.
    {"an overlong three-byte form", Tag(4, 0, Frame24("TIT2", Text(3, "\xE0\x81\x81"))),
     {"", kReplacement + kReplacement + kReplacement}},
    {"above U+10FFFF", Tag(4, 0, Frame24("TIT2", Text(3, "\xF4\x90\x80\x80"))),
     {"", kReplacement + kReplacement + kReplacement + kReplacement}},
};

TEST(Id3v2Tag, FindsTheArtistAndTitleOfEachKindOfTag) {
    for (const TagCase& c : kTagCases) {
        // Names the row in a failure message; the checks do not stop the loop, so later rows still
        // run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.file), c.expected);
    }
}

// A picture before the text frames is passed over, not read.
TEST(Id3v2Tag, APictureIsSkippedNotRead) {
    // A little over 1 MiB of data, so reading the picture even once would break the 16 KiB limit
    // checked below. The text frames behind it can be reached cheaply only by adding its size to
    // the position.
    const std::string picture = Text(0, "image/jpeg") + std::string(1, '\0') + std::string(1 << 20, '\xFF');
    MemoryFile file{Tag(3, 0, Frame23("APIC", picture) + Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"))) +
                    Audio(1000)};
    // The parentheses around Texts{...} keep the macro from taking the comma inside the braces as
    // the start of another argument. This call must come before the two checks on the counters,
    // which it fills.
    EXPECT_EQ(Read(file), (Texts{"Band", "Song"}));
    EXPECT_LE(file.reads, 2);
    EXPECT_LE(file.bytes_asked, 16u * 1024);
}

// Whatever the sizes say, a file costs at most 1 MiB and a bounded number of reads.
TEST(Id3v2Tag, WorkIsBounded) {
    // Has the fields of TagCase, but its rows are built inside the test, so their large files do
    // not exist while other tests run.
    struct BoundCase {
        const char* name;
        std::string file;
        Texts expected;
    };
    std::string many_frames;
    // 5,000 frames of 5,010 bytes each make about 25 MB, with the headers too far apart for two to
    // fit in 4 KiB. The reader has to give up before it gets to the title, which is why that row
    // expects two empty texts.
    for (int i = 0; i < 5000; ++i) many_frames += Frame23("TXXX", std::string(5000, 'x'));
    // The rows with flag 0x80 are not passed through Unsynchronise: their frames contain no FF
    // byte, so undoing the scheme changes nothing in them and the sizes below stay exact.
    const std::vector<BoundCase> cases = {
        {"a whole-tag-unsynchronised tag over 1 MiB gives the frames within the budget",
         Tag(3, 0x80, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song")) +
                          Frame23("APIC", std::string(1100 * 1024, 'p'))),
         {"Band", "Song"}},
        {"a whole-tag-unsynchronised tag over 1 MiB, the title past the budget",
         Tag(3, 0x80, Frame23("TPE1", Latin1("Band")) + Frame23("APIC", std::string(1100 * 1024, 'p')) +
                          Frame23("TIT2", Latin1("Song"))),
         {"Band", ""}},
        // Past its first 4 KiB the tag is read in pieces; one read of all the
        // rest would not fit in the budget.
        {"a whole-tag-unsynchronised tag of 1,048,577 bytes, its title after the first 4 KiB",
         [] {
             // These frames take 16 + 5,010 + 16 bytes. After the 10-byte tag header, the title's
             // frame starts at byte 5,036 and so lies outside the first 4 KiB.
             const std::string texts = Frame23("TPE1", Latin1("Band")) + Frame23("PRIV", std::string(5000, 'p')) +
                                       Frame23("TIT2", Latin1("Song"));
             // The two tens are the tag's header and the header of the APIC frame. Taking them and
             // the other frames off makes the whole tag one byte longer than 1 MiB.
             return Tag(3, 0x80, texts + Frame23("APIC", std::string(1048577 - 10 - texts.size() - 10, 'p')));
         }(),
         {"Band", "Song"}},
        {"a whole-tag-unsynchronised tag under 1 MiB is read whole",
         Tag(3, 0x80, Frame23("APIC", std::string(900 * 1024, 'p')) + Frame23("TIT2", Latin1("Song"))), {"", "Song"}},
        {"thousands of frames before the title", Tag(3, 0, many_frames + Frame23("TIT2", Latin1("Song"))), {"", ""}},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each row, so its counters start afresh and the limits hold for one
        // reading of one tag.
        MemoryFile file{c.file};
        EXPECT_EQ(Read(file), c.expected);
        // Checked even where the texts are found: a right answer that costs too much is still a
        // failure.
        EXPECT_LE(file.bytes_asked, kTagReadLimit);
        EXPECT_LE(file.reads, kTagReadCalls);
    }
}

TEST(Id3v2Tag, TheBudgetIsUsedToItsEdge) {
    ExpectTheBudgetUsedToItsEdge([](MemoryFile& file) { return Read(file); }, std::string());
}

// A failed read ends the tag there: what came before it stands.
TEST(Id3v2Tag, AFailedReadKeepsWhatWasRead) {
    // A tag unsynchronised as a whole ends where its read failed, though the
    // file could be read further.
    {
        const std::string picture = std::string(8000, 'p');
        MemoryFile file{Tag(3, 0x80, Frame23("TPE1", Latin1("Band")) + Frame23("APIC", picture) +
                                         Frame23("TIT2", Latin1("Song")))};
        file.failing_read = 2;
        EXPECT_EQ(Read(file), (Texts{"Band", ""}));
    }
    const std::string picture = std::string(64 * 1024, 'p');
    const std::string bytes =
        Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("APIC", picture) + Frame23("TIT2", Latin1("Song")));
    for (int failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE("read " + std::to_string(failing) + " fails");
        MemoryFile file{bytes};
        file.failing_read = failing;
        Texts got = Read(file);
        EXPECT_EQ(got, (failing == 1 ? Texts{"", ""} : Texts{"Band", ""}));
    }
}

// ---- Caption fields ---------------------------------------------------------------

// Latin-1 in one byte, "?" for the rest; U+3000 and above as two bytes, as a
// double-byte code page gives them.
size_t FakeEncode(uint32_t point, char (&bytes)[4]) {
    // The high byte gets its top bit set and the low byte is kept: U+65E5 becomes E5 E5 and U+3042
    // becomes B0 42. Tables below spell out these bytes, so a change here changes their expected
    // texts.
    if (point >= 0x3000 && point <= 0xFFFF) {
        bytes[0] = static_cast<char>(0x80 | (point >> 8 & 0x7F));
        bytes[1] = static_cast<char>(point & 0xFF);
        return 2;
    }
    // Everything from U+0100 to U+2FFF and above U+FFFF becomes "?", which is how the tests get a
    // character the code page lacks.
    bytes[0] = point < 0x100 ? static_cast<char>(point) : '?';
    return 1;
}

// Bytes 0x81 to 0x9F and 0xE0 to 0xFC begin a double-byte character, as in
// code page 932.
bool FakeLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

const CodePage kFakeCodePage = {FakeEncode, FakeLeadByte, false};

// Makes a field of Unicode characters, as code_page = false says. There is no check against the
// size of the points array; the longest text passed in here has 128 characters.
TagText Points(const std::u32string& points) {
    TagText text;
    text.count = 0;
    text.code_page = false;
    for (char32_t p : points) text.points[text.count++] = p;
    return text;
}

TEST(TagFieldText, CutsAt128BytesBetweenCharactersAndDropsTrailingBlanks) {
    struct FieldCase {
        const char* name;
        std::u32string points;
        std::string expected;
    };
    // More characters than can fit: "a" and 63 of them take 127 bytes, and the next would end at
    // byte 129. The result is therefore one byte short of the limit, because half a character may
    // not be written.
    const std::u32string wide(70, U'\x65E5');
    const std::vector<FieldCase> cases = {
        {"short", U"Song", "Song"},
        {"trailing blanks dropped", U"Song   ", "Song"},
        {"128 one-byte characters", std::u32string(128, U'a'), std::string(128, 'a')},
        {"a double-byte character that would end at 129 is left out", U"a" + wide,
         "a" + [] {
             // The 63 characters that fit after the "a", as FakeEncode gives them.
             std::string s;
             for (int i = 0; i < 63; ++i) s += "\xE5\xE5";
             return s;
         }()},
        {"blanks the cut leaves at the end go", std::u32string(U"x") + std::u32string(126, U' ') + U"\x65E5",
         "x"},
        {"a character the code page lacks", U"a\x0100\U0001F3B5", "a??"},
        {"empty", U"", ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagText field = Points(c.points);
        // One byte more than the limit, for the closing zero.
        char text[kTagFieldLimit + 1];
        size_t length = TagFieldText(field, kFakeCodePage, text);
        EXPECT_EQ(std::string(text, length), c.expected);
        // Equal lengths show that the zero stands right after the text and that none is inside it.
        EXPECT_EQ(std::strlen(text), length);
    }
}

// A field of text already in the code page, `bytes`, as TagFieldText gives
// it (checked against its zero).
std::string CodePageFieldText(const std::string& bytes, const CodePage& code_page) {
    TagText field;
    field.count = 0;
    field.code_page = true;
    for (unsigned char b : bytes) field.points[field.count++] = b;
    char text[kTagFieldLimit + 1];
    std::memset(text, '#', sizeof(text));
    const size_t length = TagFieldText(field, code_page, text);
    EXPECT_EQ(std::strlen(text), length);
    return std::string(text, length);
}

// Text already in the code page (a title line, RIFF text) is taken a
// character of one or two bytes at a time.
TEST(TagFieldText, CodePageTextIsCutBetweenItsCharacters) {
    struct FieldCase {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    std::string pairs;
    for (int i = 0; i < 63; ++i) pairs += "\x95\x5C";
    const std::vector<FieldCase> cases = {
        {"one-byte characters", "Caf\xA9", "Caf\xA9"},
        {"a double-byte character whose second byte is a backslash", "a\x95\x5C" "b", "a\x95\x5C" "b"},
        {"a lead byte last has no character", "ab\x95", "ab"},
        {"a pair last", "ab\x95\x5C", "ab\x95\x5C"},
        // Bytes a UTF-8 cut would take for a sequence cut short.
        {"a pair last that looks like the start of a UTF-8 sequence", "ab\xE0\x9F", "ab\xE0\x9F"},
        // A field holds 128 bytes: its last a lead byte whose pair it cut.
        {"a field that ends in the middle of a pair", "a" + pairs + "\x95", "a" + pairs},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodePageFieldText(c.bytes, kFakeCodePage), c.expected);
    }
}

// Where the code page is UTF-8, its text is cut between characters of one
// to four bytes; a sequence cut short at the end has no character either.
TEST(TagFieldText, Utf8CodePageTextIsCutBetweenItsCharacters) {
    const CodePage utf8 = {FakeEncode, [](unsigned char) { return false; }, true};
    struct FieldCase {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // A field holds 128 bytes: the reader cut what came after.
    std::string threes;  // 41 x U+8868: 123 bytes
    for (int i = 0; i < 41; ++i) threes += "\xE8\xA1\xA8";
    const std::vector<FieldCase> cases = {
        {"whole characters", "Caf\xC3\xA9 \xF0\x9F\x8E\x89", "Caf\xC3\xA9 \xF0\x9F\x8E\x89"},
        {"128 bytes ending inside a three-byte character", "abcd" + threes + "\xE8", "abcd" + threes},
        {"128 bytes ending inside a four-byte one", "ab" + threes + "\xF0\x9F\x8E", "ab" + threes},
        {"128 bytes ending with a whole character", "ab" + threes + "\xE8\xA1\xA8", "ab" + threes + "\xE8\xA1\xA8"},
        {"a sequence cut short last", "ab\xE8\xA1", "ab"},
        {"a lead byte alone", "\xE8", ""},
        {"a blank before the cut goes too", "a" + std::string(124, 'x') + " \xE8\xA1", "a" + std::string(124, 'x')},
        {"a lone continuation byte stays", "ab\x80", "ab\x80"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodePageFieldText(c.bytes, utf8), c.expected);
    }
    // An empty field, as the readers leave one: its form was never set.
    TagText empty;
    std::memset(&empty, 0x35, sizeof(empty));
    empty.count = 0;
    char text[kTagFieldLimit + 1];
    EXPECT_EQ(TagFieldText(empty, utf8, text), 0u);
}

// An entry of winamp.m3u8 as its caption: every character, the whole path,
// in the code page; what it lacks, and an invalid sequence, one "?" each.
TEST(Utf8PathCaption, TheWholePathInTheCodePage) {
    struct PathCase {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    // Far longer than a tag field may be, so a limit of 128 bytes applied to paths would show. The
    // double-byte character near the end shows that conversion still works there.
    const std::string long_path = "C:\\" + std::string(5000, 'x') + "\xE3\x81\x82.mp3";  // U+3042 last
    const std::vector<PathCase> cases = {
        {"ASCII", "C:\\Music\\a b.mp3", "C:\\Music\\a b.mp3"},
        {"Latin-1 in one byte", "C:\\Caf\xC3\xA9.mp3", "C:\\Caf\xE9.mp3"},
        {"a character the code page lacks", "C:\\\xC4\x80.mp3", "C:\\?.mp3"},
        {"beyond 16 bits", "x\xF0\x9F\x8E\x89", "x?"},
        {"an invalid byte", "x\xFFy", "x?y"},
        {"a double-byte character", "x\xE3\x81\x82", "x\xB0\x42"},
        {"5,000 bytes and a double-byte character at the end", long_path,
         "C:\\" + std::string(5000, 'x') + "\xB0\x42.mp3"},
        {"control bytes are kept", "a\tb", "a\tb"},
        {"empty", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The caption's room is the UTF-8 length plus a closing zero. That suffices because no
        // character may take more bytes than its UTF-8 did: U+3042 goes from three bytes to two.
        // An empty path still needs one byte.
        std::string out(c.utf8.size() + 1, '#');
        const size_t length = Utf8PathCaption(c.utf8.data(), c.utf8.size(), kFakeCodePage, &out[0]);
        EXPECT_EQ(out.substr(0, length), c.expected);
        // The "#" filling makes a missing terminator visible.
        EXPECT_EQ(out[length], '\0');
    }
}

// An encoder that gives nothing, or more bytes than a character may take,
// gives "?"; a character that would need more room than its UTF-8 took, too.
TEST(Utf8PathCaption, AnUnusableEncodingIsAQuestionMark) {
    const CodePage nothing = {[](uint32_t, char (&)[4]) -> size_t { return 0; }, FakeLeadByte, false};
    const CodePage too_many = {[](uint32_t, char (&)[4]) -> size_t { return 5; }, FakeLeadByte, false};
    const CodePage wide = {[](uint32_t point, char (&bytes)[4]) -> size_t {
                               bytes[0] = bytes[1] = bytes[2] = static_cast<char>(point);
                               return 3;
                           },
                           FakeLeadByte, false};
    for (const CodePage* code_page : {&nothing, &too_many}) {
        char out[8];
        EXPECT_EQ(Utf8PathCaption("ab", 2, *code_page, out), 2u);
        EXPECT_EQ(std::string(out), "??");
    }
    char out[8];
    // Each character got three bytes, but "ab" has room for two: the first fits
    // as a "?" only, and the caption stops at its room.
    EXPECT_EQ(Utf8PathCaption("ab", 2, wide, out), 2u);
    EXPECT_EQ(std::string(out), "??");
    TagText field = Points(U"ab");
    char text[kTagFieldLimit + 1];
    for (const CodePage* code_page : {&nothing, &too_many}) {
        EXPECT_EQ(TagFieldText(field, *code_page, text), 2u);
        EXPECT_EQ(std::string(text), "??");
    }
    // Four bytes is as many as a character may take.
    const CodePage four = {[](uint32_t, char (&bytes)[4]) -> size_t {
                               std::memcpy(bytes, "wxyz", 4);
                               return 4;
                           },
                           FakeLeadByte, false};
    EXPECT_EQ(TagFieldText(Points(U"a"), four, text), 4u);
    EXPECT_EQ(std::string(text), "wxyz");
}

// The sources are tried in order: ID3v2, then the trailer, then the title line. The first one with
// an artist or a title supplies the whole caption and is never filled up from the next: an ID3v2
// title alone gives "Song" even when the trailer has an artist. The " - " appears only between two
// texts.
TEST(BestTagCaption, JoinsArtistAndTitleFromTheBestTag) {
    struct CaptionCase {
        const char* name;
        std::u32string artist, title;          // ID3v2
        std::string trailer_artist, trailer_title;  // ID3v1
        std::string expected;
        // Placed last with an empty default, so rows that are not about the title line can leave
        // it out.
        std::u32string playlist_title = U"";  // the player's title line
    };
    const std::vector<CaptionCase> cases = {
        {"one character each", U"A", U"B", "", "", "A - B"},
        {"a one-character title wins over the title line", U"", U"X", "", "", "X", U"Line"},
        {"a one-character trailer artist wins over the title line", U"", U"", "Y", "", "Y", U"Line"},
        {"the title line when no tag gives a text", U"", U"", "", "", "Line", U"Line"},
        {"both from ID3v2", U"Band", U"Song", "Other", "Other", "Band - Song"},
        {"ID3v2 title alone wins over the trailer", U"", U"Song", "Other", "Other", "Song"},
        {"ID3v2 artist alone", U"Band", U"", "", "Other", "Band"},
        {"the trailer when ID3v2 has neither", U"", U"", "Band", "Song", "Band - Song"},
        {"the trailer's blanks at the end go", U"", U"", "Band   ", "Song" + std::string(26, ' '), "Band - Song"},
        {"the trailer's leading blanks stay", U"", U"", "  Band", "Song", "  Band - Song"},
        {"an all-blank trailer field is absent", U"", U"", std::string(30, ' '), "Song", "Song"},
        {"a full trailer field", U"", U"", std::string(30, 'A'), std::string(30, 'T'),
         std::string(30, 'A') + " - " + std::string(30, 'T')},
        {"nothing", U"", U"", "", "", ""},
        {"two long fields", std::u32string(128, U'a'), std::u32string(128, U'b'), "", "",
         std::string(128, 'a') + " - " + std::string(128, 'b')},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagTexts id3v2;
        id3v2.artist = Points(c.artist);
        id3v2.title = Points(c.title);
        TrackTag trailer;
        // Must come before the copies: they write only the bytes of the text, and what follows in
        // each field stays as this call left it.
        ClearTrackTag(&trailer);
        // No terminator is copied and no size is checked. A text may have up to 30 bytes, and the
        // rows with exactly 30 fill the field to its end.
        std::memcpy(trailer.Artist, c.trailer_artist.data(), c.trailer_artist.size());
        std::memcpy(trailer.Title, c.trailer_title.data(), c.trailer_title.size());
        // The longest row needs 128 + 3 + 128 = 259 bytes and the closing zero.
        char caption[kBestCaptionLimit + 1];
        TagText playlist_title = Points(c.playlist_title);
        size_t length = BestTagCaption(id3v2, trailer, playlist_title, kFakeCodePage, caption);
        EXPECT_EQ(std::string(caption, length), c.expected);
        EXPECT_EQ(std::strlen(caption), length);
    }
}

}  // namespace
