// Captions from the best tag a track has (Captions=1 in bbtpick.ini), built
// by the real DLL in the stand-in shell from hand-made files: one playlist
// of every kind of file and tag format, and the caption of each item byte
// for byte, in the ANSI code page 1252; the player's "#EXTINF:" title lines
// where no tag gives a caption. Without the setting the same files give the
// captions they always had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tag_fixtures.h"
#include "harness.h"

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;
using namespace fixtures;

namespace {

// Gives the body of a text frame in encoding 0, closed by one zero byte. The zero is added as
// std::string(1, '\0') because appending the literal "\0" would stop at its first character and
// add nothing. An empty text therefore still has its terminator, which is what the row with an
// empty title relies on.
std::string Latin1(const std::string& text) { return Text(0, text + std::string(1, '\0')); }

// A tag of the version with the given artist and title frames' data.
std::string Tag23(const std::string& artist, const std::string& title) {
    // Both arguments are whole frame bodies, encoding byte included, not plain text: callers pass
    // the result of Latin1 or Text, so the artist and the title of one tag may differ in encoding.
    return Tag(3, 0, Frame23("TPE1", artist) + Frame23("TIT2", title));
}
// The 2.4 counterpart of Tag23. Encodings 2 (UTF-16BE) and 3 (UTF-8) came with ID3v2.4, so the
// rows that use them go through this function or Tag(4, ...).
std::string Tag24(const std::string& artist, const std::string& title) {
    return Tag(4, 0, Frame24("TPE1", artist) + Frame24("TIT2", title));
}

// One hand-made file and the caption wanted for it. The name is just a label for failure messages;
// on disk the file is named after its place in the table.
struct CaptionRow {
    const char* name;
    std::string file;
    // When this is empty, the table test expects "track" and the row's 1-based number, the title
    // that the player writes into its playlist.
    std::string caption;  // empty: the file's path
};

// Filler put behind or between the tags. It must not look like a tag of any format itself: the row
// made of it alone counts as untagged and has to fall through to the player's title line.
const std::string kBody = Audio(400);

// Builds the table anew at each call. Two spellings matter when a row is added. A hex escape takes
// all hex digits that follow it, so "\x80" "5" is split to keep the 5 a character of its own. A
// text with a zero inside needs its length, as in std::string("One\0Two", 7), or it would end at
// "One".
std::vector<CaptionRow> Rows() {
    // 1 << 20 fill bytes put the text frames more than 1 MiB into the file, so they are found just
    // when the picture is stepped over by its size. The 0xFF fill contains nothing that could pass
    // for a frame ID.
    const std::string picture = Text(0, "image/png") + std::string(2, '\0') + std::string(1 << 20, '\xFF');
    std::string past_tag = Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"));
    // Latin1("Song") is 6 bytes (encoding, four letters, zero), so size() - 6 is where TIT2's body
    // starts. A 2.3 frame header ends with four size bytes and two flag bytes, so 4 further back
    // is the third size byte. The size goes from 6 to 0x7F06, or 32518, in a tag of 32 bytes. TPE1
    // before it stays whole, hence the caption "Band". Another title length needs another offset
    // here.
    past_tag[past_tag.size() - 6 - 4] = 0x7F;  // TIT2's size now runs past the tag
    // Artist and title are cut to 128 bytes each, not the caption as a whole: "Band - " and 128
    // letters make 135. In the row with plain 2.4 sizes the picture's 300 is stored as 01 2C; read
    // as a syncsafe number that is 128 + 44 = 172, which would land inside the picture instead of
    // on the next frame.
    return {
        {"2.2", Tag(2, 0, Frame22("TP1", Latin1("Band")) + Frame22("TT2", Latin1("Song"))) + kBody, "Band - Song"},
        {"2.3", Tag23(Latin1("Band"), Latin1("Song")) + kBody, "Band - Song"},
        {"2.4", Tag24(Text(3, "Band"), Text(3, "Song")) + kBody, "Band - Song"},
        {"ISO-8859-1", Tag23(Latin1("Caf\xE9"), Latin1("\xC6on")) + kBody, "Caf\xE9 - \xC6on"},
        {"UTF-16, little-endian mark", Tag23(Text(1, Utf16(u"B\u00E4nd", false, true)), Text(1, Utf16(u"S\u00F3ng", false, true))) + kBody,
         "B\xE4nd - S\xF3ng"},
        {"UTF-16, big-endian mark", Tag23(Text(1, Utf16(u"B\u00E4nd", true, true)), Text(1, Utf16(u"Song", true, true))) + kBody,
         "B\xE4nd - Song"},
        {"UTF-16 without a mark", Tag23(Text(1, Utf16(u"Band", false, false)), Text(1, Utf16(u"Song", false, false))) + kBody,
         "Band - Song"},
        {"UTF-16BE", Tag24(Text(2, Utf16(u"B\u00E4nd", true, false)), Text(2, Utf16(u"Song", true, false))) + kBody,
         "B\xE4nd - Song"},
        {"UTF-16BE with a mark", Tag24(Text(2, Utf16(u"Band", true, true)), Text(2, Utf16(u"Song", true, true))) + kBody,
         "Band - Song"},
        {"UTF-8", Tag24(Text(3, "B\xC3\xA4nd"), Text(3, "\xE2\x82\xAC" "5")) + kBody, "B\xE4nd - \x80" "5"},
        {"UTF-8 with a mark", Tag24(Text(3, "\xEF\xBB\xBF" "Band"), Text(3, "Song")) + kBody, "Band - Song"},
        {"several values: the first", Tag24(Text(3, std::string("One\0Two", 7)), Text(3, "Song")) + kBody,
         "One - Song"},
        {"an empty title with an artist", Tag23(Latin1("Band"), Latin1("")) + kBody, "Band"},
        {"a title alone", Tag(3, 0, Frame23("TIT2", Latin1("Song"))) + kBody, "Song"},
        {"unsynchronised tag (2.3)",
         Tag(3, 0x80, Unsynchronise(Frame23("TPE1", Latin1("\xFF" "x")) +
                                    Frame23("TIT2", Text(1, Utf16(u"\u00FF\u00FF", false, true))))) + kBody,
         "\xFFx - \xFF\xFF"},
        {"unsynchronised frame (2.4)",
         Tag(4, 0, Frame24("TPE1", Text(3, "Band")) +
                       Frame24("TIT2", Unsynchronise(Text(1, Utf16(u"\u00FFz", false, true))), 0x02)) + kBody,
         "Band - \xFFz"},
        {"extended header (2.3)", Tag(3, 0x40, BigEndian(6, 4) + std::string(6, '\0') + Frame23("TIT2", Latin1("Song"))) + kBody,
         "Song"},
        {"extended header (2.4)", Tag(4, 0x40, Syncsafe(6) + std::string("\x01\x00", 2) + Frame24("TIT2", Text(3, "Song"))) + kBody,
         "Song"},
        {"padding", Tag(3, 0, Frame23("TIT2", Latin1("Song")) + std::string(500, '\0')) + kBody, "Song"},
        {"2.4 sizes written as plain numbers",
         Tag(4, 0, Frame24("APIC", std::string(300, 'p'), 0, true) + Frame24("TPE1", Text(3, "Band"), 0, true) +
                       Frame24("TIT2", Text(3, std::string(150, 's')), 0, true)) + kBody,
         "Band - " + std::string(128, 's')},
        {"a 1 MiB picture before the text", Tag(3, 0, Frame23("APIC", picture) + Frame23("TPE1", Latin1("Band")) +
                                                          Frame23("TIT2", Latin1("Song"))) + kBody,
         "Band - Song"},
        {"a frame size past the tag", Tag(3, 0, past_tag) + kBody, "Band"},
        {"a tag size past the file", Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song")), 100000),
         "Band - Song"},
        {"a zero-size frame", Tag(3, 0, Frame23("TPE1", "") + Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"))) + kBody,
         "Band - Song"},
        {"an odd-length UTF-16 text", Tag23(Latin1("Band"), Text(1, Utf16(u"Song", false, true) + "!")) + kBody,
         "Band - Song"},
        {"a surrogate pair is one \"?\"", Tag23(Latin1("Band"), Text(1, Utf16(u"a\U0001F3B5b", false, true))) + kBody,
         "Band - a?b"},
        {"characters outside code page 1252, no best fit",
         Tag24(Text(3, "\xE6\x97\xA5\xE6\x9C\xAC"), Text(3, "\xCE\xA9 \xC4\x81 \xE2\x80\x9C")) + kBody,
         "?? - ? ? \x93"},
        // U+10000 and U+10041 are beyond 16 bits (cut to 16 they would be a
        // zero and "A"); U+0080 is no ASCII, and no character of 1252.
        {"characters just past 16 bits, and U+0080",
         Tag24(Text(3, "\xF0\x90\x80\x80" "x" "\xF0\x90\x81\x81"), Text(3, "\xC2\x80" "y")) + kBody, "?x? - ?y"},
        {"invalid UTF-8 and unpaired surrogates", Tag24(Text(3, "a\xC3(b"), Text(1, Utf16(u"x\xDC00y", false, true))) + kBody,
         "a?(b - x?y"},
        {"control characters and blanks", Tag23(Latin1("\t Band \x01"), Latin1("  Song\r\n ")) + kBody, "Band - Song"},
        {"a 300-character title", Tag23(Latin1("Band"), Latin1(std::string(300, 'x'))) + kBody,
         "Band - " + std::string(128, 'x')},
        {"both tags: ID3v2 wins", Tag23(Latin1("Band"), Latin1("Song")) + kBody + Trailer("Other", "Trailer"),
         "Band - Song"},
        {"an ID3v2 tag without the frames: the trailer", Tag(3, 0, Frame23("TALB", Latin1("Album"))) + kBody +
                                                              Trailer("Song", "Band"),
         "Band - Song"},
        {"ID3v1 only", kBody + Trailer("Song" + std::string(26, ' '), "Band   "), "Band - Song"},
        {"ID3v1 title alone", kBody + Trailer("Song", ""), "Song"},
        {"neither: the player's title line", kBody, ""},
        {"a file of exactly 128 bytes, only a trailer", Trailer("Song", "Band"), "Band - Song"},

        // The other formats, chosen by content whatever the file's name.
        {"FLAC behind a 300 KiB picture",
         "fLaC" + FlacStreamInfo() + FlacBlock(6, std::string(300 * 1024, 'p')) +
             FlacBlock(4, VorbisComments({"ARTIST=Caf\xC3\xA9", "TITLE=Song"}), true) + kBody,
         "Caf\xE9 - Song"},
        {"FLAC behind an ID3v2 tag without the texts",
         Tag(3, 0, Frame23("TALB", Latin1("Album"))) + "fLaC" +
             FlacBlock(4, VorbisComments({"title=Song", "artist=Band"}), true) + kBody,
         "Band - Song"},
        {"FLAC a block past the file: the trailer",
         "fLaC" + FlacBlock(4, VorbisComments({"TITLE=Lost"}), true, 0xFFFFFF) + kBody + Trailer("Song", "Band"),
         "Band - Song"},
        {"Ogg Vorbis over many pages",
         OggStream({VorbisIdentification(), VorbisCommentPacket({"VENDOR2=" + std::string(2000, 'v'), "ARTIST=Band",
                                                                 "TITLE=Song"}), kBody}, 0x55, 2),
         "Band - Song"},
        {"Ogg Opus", OggStream({OpusHead(), OpusTags({"ARTIST=Band", "TITLE=\xE2\x80\x9CSong\xE2\x80\x9D"})}),
         "Band - \x93Song\x94"},
        {"Ogg FLAC",
         OggStream({"\x7F" "FLAC\x01\x00" + BigEndian(1, 2) + "fLaC" + FlacStreamInfo(),
                    FlacBlock(4, VorbisComments({"ARTIST=Band", "TITLE=Song"}), true)}),
         "Band - Song"},
        {"M4A with moov after the media data",
         Ftyp() + Box("mdat", std::string(100 * 1024, 'm')) +
             Mp4Moov(Mp4Item("\xA9" "ART", 1, "Band") + Mp4Item("\xA9" "nam", 2, Utf16(u"Caf\u00E9", true, false))),
         "Band - Caf\xE9"},
        {"M4A a box past its parent: the trailer",
         Ftyp() + Box("moov", BigEndian(9000, 4) + "udta") + Trailer("Song", "Band"), "Band - Song"},
        {"WMA", AsfHeader({AsfContent(Utf16(u"Song", false, false) + std::string(2, '\0'),
                                      Utf16(u"Band", false, false) + std::string(2, '\0'))}) + kBody,
         "Band - Song"},
        {"WAV INFO in the code page", Wav(WavFormat() + Chunk("data", kBody) + InfoList("Caf\xE9", "Song")),
         "Caf\xE9 - Song"},
        {"WAV INFO in UTF-8", Wav(WavFormat() + InfoList("Caf\xC3\xA9", "Song")), "Caf\xE9 - Song"},
        {"WAV an id3 chunk", Wav(WavFormat() + Chunk("id3 ", Tag23(Latin1("Band"), Latin1("Song")))), "Band - Song"},
        {"AIFF", Aiff(Chunk("SSND", kBody, true) + Chunk("AUTH", "Band", true) + Chunk("NAME", "Song", true)),
         "Band - Song"},
        {"APEv2 before a trailer",
         kBody + ApeTag({ApeItem("ARTIST", "Band"), ApeItem("Title", "Song")}) + Trailer("Other", "Trailer"),
         "Band - Song"},
    };
}

// The folders and the registry entry that a test needs. The uninstall entry is a single key for
// the whole user or machine, so two of these must not be alive at once. dir is the first member
// and so is destroyed last, after the destructor's body has removed the entry that points into it.
struct Library {
    Library() : dir("id3v2") {
        player_folder = dir.path + "player\\";
        CreateDirectoryA(player_folder.c_str(), nullptr);
        music = dir.path + "music\\";
        CreateDirectoryA(music.c_str(), nullptr);
        // The result is kept for the test to check, because gtest's ASSERT macros cannot be used
        // in a constructor. Each test asserts it before it starts a player.
        installed = bench::InstallPlayer(player_folder);
    }
    // Runs also when a failed ASSERT leaves the test early, so the entry does not stay behind for
    // the next test.
    ~Library() { bench::UninstallPlayer(); }
    TempDir dir;
    std::string player_folder;
    std::string music;
    bool installed = false;
};

// Gives an empty vector when the player or the shell does not start, so callers must compare sizes
// before they index the result.
std::vector<std::string> Captions(Library& lib, const std::vector<std::string>& tracks, const char* ini) {
    return bench::PlaylistCaptions(lib.dir, lib.player_folder, tracks, ini);
}

TEST(BestTagCaptions, EachKindOfFileGivesItsCaptionByteForByte) {
    // Checked before anything is installed or written: under another code page the bytes above
    // 0x7F in the table would not match, and the failures would say nothing about tag reading.
    ASSERT_EQ(GetACP(), 1252u) << "the expected captions are in code page 1252";
    Library lib;
    ASSERT_TRUE(lib.installed);
    std::vector<CaptionRow> rows = Rows();
    std::vector<std::string> tracks;
    for (size_t i = 0; i < rows.size(); ++i) {
        // All rows get the extension .mp3, FLAC, Ogg, M4A, WMA, WAV and AIFF included, so a reader
        // that went by the extension would fail them.
        tracks.push_back(lib.music + "track" + std::to_string(i + 1) + ".mp3");
        bench::WriteBytes(tracks.back(), rows[i].file);
    }
    std::vector<std::string> captions = Captions(lib, tracks, "[General]\r\nCaptions=1\r\n");
    // Fatal, since the loop below indexes captions by row; a missing item would also shift the
    // captions after it onto the wrong rows.
    ASSERT_EQ(captions.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // An untagged file: the title the player writes before it, its name.
        EXPECT_EQ(captions[i], rows[i].caption.empty() ? "track" + std::to_string(i + 1) : rows[i].caption);
    }
}

// A playlist written by the test (the player only counts its entries): the
// captions its entries get with Captions=1.
std::vector<std::string> CaptionsOfPlaylist(Library& lib, const std::string& m3u, int entries) {
    // Written before the player starts, and "--m3u none" below keeps the player from putting its
    // own list in its place.
    bench::WriteBytes(lib.player_folder + "winamp.m3u", m3u);
    PlayerOptions options;
    // The track list stays empty, so the entry count comes from here. The caller must pass the
    // number of entries that m3u really has.
    options.extra = "--m3u none --length " + std::to_string(entries);
    Player player;
    // ADD_FAILURE with a return, as ASSERT works only in functions that return void. The empty
    // result then fails the caller's comparison too.
    if (!player.Start(lib.dir, lib.player_folder, options)) {
        ADD_FAILURE() << "the player did not start";
        return {};
    }
    // Declared after the player, so it is destroyed first: the plug-in's shell goes away while the
    // player is still there.
    Shell shell;
    if (!shell.Start(lib.dir, bench::MakePluginFolder(lib.dir, "[General]\r\nCaptions=1\r\n"))) {
        ADD_FAILURE() << "the shell did not start";
        return {};
    }
    // Sets the point that LogSince reads from, so that calls logged during start-up are not taken
    // for items of this menu.
    shell.Mark("captions");
    shell.Command("broadcast @bbtrackpickactivate");
    std::vector<std::string> captions;
    for (const std::string& call : bench::MenuCalls(shell.LogSince("captions"))) {
        std::vector<std::string> fields = bench::SplitTabs(call);
        // The caption is the third of five tab-separated fields. A tab left inside a caption would
        // make a sixth field and drop the item from the result, so the "New\ttitle" entry passes
        // only if the plug-in has replaced the tab.
        if (fields.size() == 5 && fields[0] == "MakeMenuItem") captions.push_back(fields[2]);
    }
    shell.Quit();
    return captions;
}

// The title line the player writes before an entry: the last "#EXTINF:" line
// after the entry before, its text after the first comma; a tag wins over it.
TEST(BestTagCaptions, ThePlayersTitleLineCaptionsWhatNoTagDoes) {
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::string untagged = lib.music + "untagged.mp3";
    const std::string tagged = lib.music + "tagged.mp3";
    bench::WriteBytes(untagged, kBody);
    bench::WriteBytes(tagged, Tag23(Latin1("Band"), Latin1("Song")) + kBody);
    // Entries 3, 4 and 5 name the same untagged file, so their captions can differ only through
    // the lines before them. In entry 3 the second "#EXTINF:" line replaces the first, and the
    // "#EXTM3U" after it does not cancel it. Entry 6 also ends its lines with a bare "\n".
    const std::string m3u =
        "#EXTM3U\r\n"
        "#EXTINF:-1,Radio Example - Live, 128k\r\nhttp://radio.example.org:8000/stream\r\n"  // 1: a stream
        "#EXTINF:180,Tagged by the player\r\n" + tagged + "\r\n"                             // 2: the tag wins
        "#EXTINF:1,Old title\r\n#EXTINF:2,  New\ttitle  \r\n#EXTM3U\r\n" + untagged + "\r\n"  // 3: the last
        "#EXTINF:3 no comma\r\n" + untagged + "\r\n"                                          // 4: the path
        + untagged + "\r\n"                                        // 5: a line before entry 4 does not count
        "#EXTINF:9,Caf\xE9 " + std::string(140, 'x') + "\n" + untagged + "\n";          // 6: cut at 128 bytes
    std::vector<std::string> captions = CaptionsOfPlaylist(lib, m3u, 6);
    // In entry 6 "Caf\xE9 " takes 5 bytes, which leaves 123 of the 140 letters within the 128.
    // Entry 1 keeps its second comma, as the text starts after the first one.
    const std::vector<std::string> expected = {
        "Radio Example - Live, 128k", "Band - Song", "New title", untagged, untagged,
        "Caf\xE9 " + std::string(123, 'x')};
    EXPECT_EQ(captions, expected);
}

// Without the setting, or with any value but 1, the trailer's fields as
// stored, else the path, as always: ID3v2 tags are not read.
TEST(BestTagCaptions, WithoutTheSettingCaptionsAreAsTheyWere) {
    Library lib;
    ASSERT_TRUE(lib.installed);
    // File contents and caption; an empty caption here stands for the full path, unlike in the
    // table above. The old form joins artist and title with nothing between them and keeps
    // trailing blanks: "Artist " and "Title " give "Artist Title ". In the last file "Song" and 26
    // blanks fill the 30-byte title field, and all 30 bytes come back.
    const std::vector<std::pair<std::string, std::string>> files = {
        {Tag23(Latin1("Band"), Latin1("Song")) + kBody, ""},
        {Tag23(Latin1("Band"), Latin1("Song")) + kBody + Trailer("Title ", "Artist "), "Artist Title "},
        {kBody + Trailer("Song" + std::string(26, ' '), "Band"), "Band" "Song" + std::string(26, ' ')},
    };
    std::vector<std::string> tracks;
    for (size_t i = 0; i < files.size(); ++i) {
        tracks.push_back(lib.music + "old" + std::to_string(i + 1) + ".mp3");
        bench::WriteBytes(tracks.back(), files[i].first);
    }
    // nullptr stands for a folder without bbtpick.ini. The last entry has the right key and value
    // in the wrong section, which must not switch the setting on.
    const char* const settings[] = {nullptr, "[General]\r\nCaptions=0\r\n", "[General]\r\nCaptions=2\r\n",
                                    "[General]\r\nCaptions=one\r\n", "[Other]\r\nCaptions=1\r\n"};
    for (const char* ini : settings) {
        SCOPED_TRACE(ini != nullptr ? ini : "no bbtpick.ini");
        std::vector<std::string> captions = Captions(lib, tracks, ini);
        ASSERT_EQ(captions.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(captions[i], files[i].second.empty() ? tracks[i] : files[i].second);
        }
    }
}

// The setting takes the same number forms as the hotkey's keys.
TEST(BestTagCaptions, TheSettingTakesEveryNumberForm) {
    Library lib;
    ASSERT_TRUE(lib.installed);
    std::vector<std::string> tracks = {lib.music + "one.mp3"};
    // The file has no trailer, so a number form that was not understood would show as the file's
    // path instead of "Band - Song".
    bench::WriteBytes(tracks[0], Tag23(Latin1("Band"), Latin1("Song")) + kBody);
    // The first form also has the section and key in lower case, so it shows that their case does
    // not matter.
    for (const char* ini : {"[general]\r\ncaptions=0x1\r\n", "[General]\r\nCaptions=  +1\r\n",
                            "[General]\r\nCaptions=$1\r\n"}) {
        SCOPED_TRACE(ini);
        EXPECT_EQ(Captions(lib, tracks, ini), std::vector<std::string>{"Band - Song"});
    }
}

}  // namespace
