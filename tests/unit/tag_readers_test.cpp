// The readers of every tag format over hand-made files in memory, chosen by
// content as the menu's captions choose them: what each finds, where a bad
// size ends a source and the next one is tried, and what a file costs.
#include "tags/tags_core.h"
#include "tests/tag_fixtures.h"
#include "tests/unit/tag_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fixtures;

Texts ReadAll(MemoryFile& file) {
    TagTexts texts;
    ReadFileTagTexts(file.View(), &texts);
    EXPECT_FALSE(file.read_outside);
    EXPECT_LE(file.reads, kTagReadCalls);
    EXPECT_LE(file.bytes_asked, kTagReadLimit);
    return {Utf8(texts.artist), Utf8(texts.title)};
}

Texts ReadAll(const std::string& bytes) {
    MemoryFile file{bytes};
    return ReadAll(file);
}

std::string Latin1(const std::string& text) { return Text(0, text + std::string(1, '\0')); }

std::string Utf16Le(const std::u16string& text) { return Utf16(text, false, false) + std::string(2, '\0'); }

const std::vector<std::string> kBandSong = {"ARTIST=Band", "TITLE=Song"};

std::string Flac(const std::string& blocks) { return "fLaC" + blocks; }

std::string FlacWithComments(const std::vector<std::string>& comments) {
    return Flac(FlacStreamInfo() + FlacBlock(4, VorbisComments(comments), true)) + Audio(500);
}

std::string OggVorbis(const std::vector<std::string>& comments, size_t segments_per_page = 255) {
    return OggStream({VorbisIdentification(), VorbisCommentPacket(comments), Audio(300)}, 0x1234, segments_per_page);
}

std::string M4a(const std::string& items, bool plain_meta = false) {
    return Ftyp() + Box("mdat", Audio(1000)) + Mp4Moov(items, plain_meta);
}

const std::string kMp4BandSong = Mp4Item("\xA9" "ART", 1, "Band") + Mp4Item("\xA9" "nam", 1, "Song");

std::string Wma(const std::string& title, const std::string& author) {
    return AsfHeader({AsfObject(kAsfFileGuid, std::string(80, '\0')), AsfContent(title, author)}) + Audio(500);
}

std::string Repeat(const std::string& unit, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, four bytes of UTF-8
const std::string kWord = "\xE8\xAA\x9E";       // U+8A9E, three bytes
const std::string kMiddle = "\xE4\xB8\xAD";     // U+4E2D, three bytes

struct ReaderCase {
    const char* name;
    std::string file;
    Texts expected;
    Texts next = {};  // what the next source gives, where a file has two
};

const std::string kPicture(300 * 1024, '\x7F');

const std::vector<ReaderCase> kReaderCases = {
    // FLAC.
    {"FLAC", FlacWithComments(kBandSong), {"Band", "Song"}},
    {"FLAC names in any letter case, the first of each",
     FlacWithComments({"artist=Band", "Title=Song", "ARTIST=Other", "TITLE=Other"}), {"Band", "Song"}},
    {"FLAC UTF-8", FlacWithComments({"TITLE=Caf\xC3\xA9"}), {"", "Caf\xC3\xA9"}},
    {"FLAC a longer name is another field", FlacWithComments({"ARTISTSORT=Other", "TITLE=Song"}), {"", "Song"}},
    {"FLAC names one letter off, short comments and a bare name are other fields",
     FlacWithComments({"A=bcd", "ARTIST", "XRTIST=Other", "ARTISX=Other", "ARTISTS=Other", "XITLE=Other",
                       "TITLEX=Other", "TITL=Other", "ARTIST=Band", "TITLE=Song"}),
     {"Band", "Song"}},
    {"FLAC an empty first artist is the artist", FlacWithComments({"ARTIST=", "ARTIST=Other", "TITLE=Song"}),
     {"", "Song"}},
    {"FLAC a one-character title is a text", FlacWithComments({"TITLE=X"}) + ApeTag({ApeItem("Title", "Other")}),
     {"", "X"}, {"", "Other"}},
    {"FLAC only as many comments as the list counts", [] {
         std::string list = VorbisComments({"ARTIST=Band"}) + LittleEndian(10, 4) + "TITLE=Late";
         return Flac(FlacStreamInfo() + FlacBlock(4, list, true)) + Audio(100);
     }(),
     {"Band", ""}},
    {"FLAC a 300 KiB picture before the comments is skipped",
     Flac(FlacStreamInfo() + FlacBlock(6, kPicture) + FlacBlock(4, VorbisComments(kBandSong), true)),
     {"Band", "Song"}},
    {"FLAC no comment block", Flac(FlacBlock(0, std::string(34, '\x11'), true)) + Audio(100), {"", ""}},
    {"FLAC cut three bytes into the comments' header", Flac(FlacStreamInfo()) + std::string("\x84\x00\x00", 3),
     {"", ""}},
    {"FLAC whose first block is the comments", Flac(FlacBlock(4, VorbisComments(kBandSong), true)) + Audio(100),
     {"Band", "Song"}},
    // The data after an ID3v2 tag: a 2.4 footer only where its flag is set
    // (0x01 is no flag), and no tag at all where the third letter is off.
    {"FLAC behind a 2.4 tag with the undefined flag 0x01",
     Tag(4, 0x01, Frame24("TXXX", Text(3, "x"))) + FlacWithComments(kBandSong), {"Band", "Song"}},
    {"FLAC behind \"IDX\" and a tag's header is not read",
     Tag(3, 0, Frame23("TXXX", Latin1("x"))).replace(2, 1, "X") + FlacWithComments(kBandSong), {"", ""}},
    // Blocks of odd types (a seek table, a cue sheet) before the comments
    // are neither the last block nor comments.
    {"FLAC a seek table and a cue sheet before the comments",
     Flac(FlacStreamInfo() + FlacBlock(3, std::string(18, '\x33')) + FlacBlock(5, std::string(40, '\x55')) +
          FlacBlock(4, VorbisComments(kBandSong)) + FlacBlock(1, std::string(100, '\0'), true)) +
         Audio(100),
     {"Band", "Song"}},
    // Every bit of a syncsafe size counts: 01 03 05 07 is 2,146,951 bytes.
    {"FLAC behind an ID3v2 tag of 2,146,951 bytes without the texts",
     Tag(3, 0, Frame23("APIC", std::string((1 << 21) + (3 << 14) + (5 << 7) + 7 - 10, 'p'))) +
         FlacWithComments(kBandSong),
     {"Band", "Song"}},
    {"FLAC a block size past the file",
     Flac(FlacStreamInfo() + FlacBlock(4, VorbisComments(kBandSong), true, 0xFFFFFF)), {"", ""}},
    {"FLAC a comment length past the block", [] {
         std::string comments = VorbisComments({"ARTIST=Band", "TITLE=Song"});
         comments.replace(comments.size() - 14, 4, LittleEndian(5000, 4));  // the title's length
         return Flac(FlacStreamInfo() + FlacBlock(4, comments, true)) + Audio(100);
     }(),
     {"Band", ""}},
    {"FLAC blocks after the last are not read",
     Flac(FlacBlock(0, std::string(34, '\x11'), true) + FlacBlock(4, VorbisComments(kBandSong))), {"", ""}},
    {"FLAC behind an ID3v2 tag without the texts",
     Tag(3, 0, Frame23("TALB", Latin1("Album"))) + FlacWithComments(kBandSong), {"Band", "Song"}},
    {"an ID3v2 tag with the texts comes first",
     Tag(3, 0, Frame23("TIT2", Latin1("Tagged"))) + FlacWithComments(kBandSong), {"", "Tagged"}, {"Band", "Song"}},

    // Ogg.
    {"Ogg Vorbis", OggVorbis(kBandSong), {"Band", "Song"}},
    {"Ogg Opus", OggStream({OpusHead(), OpusTags(kBandSong), Audio(300)}), {"Band", "Song"}},
    {"Ogg FLAC",
     OggStream({"\x7F" "FLAC\x01\x00" + BigEndian(1, 2) + "fLaC" + FlacStreamInfo(),
                FlacBlock(4, VorbisComments(kBandSong), true), Audio(300)}),
     {"Band", "Song"}},
    {"Ogg a comment packet over many pages",
     OggVorbis({"VENDORISH=" + std::string(3000, 'v'), "ARTIST=Band", "TITLE=Song"}, 2), {"Band", "Song"}},
    {"Ogg a 300 KiB picture comment before the texts is skipped",
     OggVorbis({"METADATA_BLOCK_PICTURE=" + std::string(300 * 1024, 'p'), "ARTIST=Band", "TITLE=Song"}),
     {"Band", "Song"}},
    {"Ogg pages of another stream between ours are stepped over", [] {
         std::string other = OggStream({std::string("\x80theora") + std::string(40, '\0'), Audio(600)}, 0x9999);
         std::string ours = OggVorbis(kBandSong, 1);
         size_t second_page = ours.find("OggS", 4);
         return ours.substr(0, second_page) + other + ours.substr(second_page);
     }(),
     {"Band", "Song"}},
    {"Ogg behind an ID3v2 tag without the texts", Tag(3, 0, Frame23("TALB", Latin1("Album"))) + OggVorbis(kBandSong),
     {"Band", "Song"}},
    // A later page that is no page (another mark, another version) ends the stream.
    {"Ogg a second page whose mark is one letter off", [] {
         std::string ours = OggVorbis(kBandSong, 1);
         ours[ours.find("OggS", 4) + 3] = 's';
         return ours;
     }(),
     {"", ""}},
    {"Ogg a second page of another version", [] {
         std::string ours = OggVorbis(kBandSong, 1);
         ours[ours.find("OggS", 4) + 4] = '\x01';
         return ours;
     }(),
     {"", ""}},
    {"Ogg an empty page between the header pages", [] {
         std::string ours = OggVorbis(kBandSong, 1);
         size_t second_page = ours.find("OggS", 4);
         std::string empty = std::string("OggS") + '\0' + '\0' + std::string(8, '\0') + LittleEndian(0x1234, 4) +
                             LittleEndian(7, 4) + std::string(4, '\0') + '\0';
         return ours.substr(0, second_page) + empty + ours.substr(second_page);
     }(),
     {"Band", "Song"}},
    {"Opus a head of 254 bytes, one lacing value short of 255",
     OggStream({"OpusHead\x01\xFF" + std::string(244, '\x02'), OpusTags(kBandSong), Audio(300)}), {"Band", "Song"}},
    {"Ogg FLAC a seek table and a cue sheet packet before the comments",
     OggStream({"\x7F" "FLAC\x01\x00" + BigEndian(3, 2) + "fLaC" + FlacStreamInfo(), FlacBlock(3, std::string(18, '\x33')),
                FlacBlock(5, std::string(40, '\x55')), FlacBlock(4, VorbisComments(kBandSong), true), Audio(300)}),
     {"Band", "Song"}},
    // Header packets are looked at up to 16 after the first: comments after
    // 15 other packets are found, after 16 they are not.
    {"Ogg FLAC the comments after 15 other header packets", [] {
         std::vector<std::string> packets = {"\x7F" "FLAC\x01\x00" + BigEndian(16, 2) + "fLaC" + FlacStreamInfo()};
         for (int i = 0; i < 15; ++i) packets.push_back(FlacBlock(3, std::string(18, '\x33')));
         packets.push_back(FlacBlock(4, VorbisComments(kBandSong), true));
         packets.push_back(Audio(300));
         return OggStream(packets);
     }(),
     {"Band", "Song"}},
    {"Ogg FLAC the comments after 16 other header packets", [] {
         std::vector<std::string> packets = {"\x7F" "FLAC\x01\x00" + BigEndian(17, 2) + "fLaC" + FlacStreamInfo()};
         for (int i = 0; i < 16; ++i) packets.push_back(FlacBlock(3, std::string(18, '\x33')));
         packets.push_back(FlacBlock(4, VorbisComments(kBandSong), true));
         packets.push_back(Audio(300));
         return OggStream(packets);
     }(),
     {"", ""}},
    {"Ogg FLAC a header packet flagged last ends the headers",
     OggStream({"\x7F" "FLAC\x01\x00" + BigEndian(2, 2) + "fLaC" + FlacStreamInfo(),
                FlacBlock(3, std::string(18, '\x33'), true), FlacBlock(4, VorbisComments(kBandSong), true), Audio(300)}),
     {"", ""}},
    // A value that runs past its packet's end (a last segment of 254 bytes)
    // is no value, though the next packet goes on with it.
    {"Ogg Vorbis a title cut by its packet's end", [] {
         std::string packet = "\x03vorbis" + LittleEndian(227, 4) + std::string(227, 'v') + LittleEndian(1, 4) +
                              LittleEndian(10, 4) + "TITLE=So";
         return OggStream({VorbisIdentification(), packet, "ng" + Audio(300)});
     }(),
     {"", ""}},
    // The identification packets are known by their first bytes alone.
    {"Ogg Vorbis an identification packet of another version",
     OggStream({"\x01vorbis\x01" + std::string(22, '\0'), VorbisCommentPacket(kBandSong), Audio(300)}),
     {"Band", "Song"}},
    {"Opus a head packet of its eight-byte mark alone",
     OggStream({"OpusHead", OpusTags(kBandSong), Audio(300)}), {"Band", "Song"}},
    {"Ogg an unknown first packet", OggStream({"\x80theora" + std::string(40, '\0'), Audio(300)}), {"", ""}},
    {"Ogg a comment packet cut short by the file's end", [] {
         std::string file = OggVorbis({"ARTIST=Band", "TITLE=" + std::string(2000, 's')}, 2);
         return file.substr(0, 300);
     }(),
     {"Band", ""}},
    {"Ogg a comment count far past the packet",
     OggStream({VorbisIdentification(), "\x03vorbis" + LittleEndian(2, 4) + "me" + LittleEndian(0xFFFFFFFF, 4) +
                                            LittleEndian(11, 4) + "ARTIST=Band"}),
     {"Band", ""}},

    // MP4.
    {"M4A with moov after the media data", M4a(kMp4BandSong), {"Band", "Song"}},
    {"M4A UTF-16 big-endian values", M4a(Mp4Item("\xA9" "ART", 2, Utf16(u"Caf\u00E9", true, false))),
     {"Caf\xC3\xA9", ""}},
    {"M4A meta without its version bytes", M4a(kMp4BandSong, true), {"Band", "Song"}},
    {"M4A a moov of a 64-bit size", Ftyp() + Box("mdat", Audio(1000)) + LargeBox("moov", Mp4Moov(kMp4BandSong).substr(8)),
     {"Band", "Song"}},
    {"M4A an empty box before moov", Ftyp() + Box("free", "") + Mp4Moov(kMp4BandSong), {"Band", "Song"}},
    // A meta of 3 bytes is too short for its version and flags: what comes
    // after it in udta is not its children.
    {"M4A a meta of 3 bytes, an ilst after it",
     Ftyp() + Box("moov", Box("udta", Box("meta", std::string(3, '\0')) + std::string(1, '\0') + Box("ilst", kMp4BandSong))),
     {"", ""}},
    {"M4A a 64-bit media data box", Ftyp() + LargeBox("mdat", Audio(2000)) + Mp4Moov(kMp4BandSong),
     {"Band", "Song"}},
    {"M4A a last box of size 0 runs to the end", Ftyp() + Mp4Moov(kMp4BandSong) + BigEndian(0, 4) + "mdat" + Audio(900),
     {"Band", "Song"}},
    {"M4A an item of another data type", M4a(Mp4Item("\xA9" "nam", 21, "Song")), {"", ""}},
    {"M4A a box size of 4 ends the walk",
     Ftyp() + BigEndian(4, 4) + "free" + Mp4Moov(kMp4BandSong), {"", ""}},
    {"M4A a box past its parent", Ftyp() + Box("moov", BigEndian(5000, 4) + "udta" + std::string(40, '\0')),
     {"", ""}},
    {"M4A a media data box past the file", Ftyp() + BigEndian(0x7FFFFFFF, 4) + "mdat" + Mp4Moov(kMp4BandSong),
     {"", ""}},

    // ASF.
    {"WMA", Wma(Utf16Le(u"Song"), Utf16Le(u"Band")), {"Band", "Song"}},
    {"WMA an empty object before the content description",
     AsfHeader({AsfObject(kAsfFileGuid, ""), AsfContent(Utf16Le(u"Song"), Utf16Le(u"Band"))}) + Audio(500),
     {"Band", "Song"}},
    {"WMA a header object larger than the file", [] {
         std::string file = Wma(Utf16Le(u"Song"), Utf16Le(u"Band"));
         return file.replace(16, 8, LittleEndian(file.size() + 1000, 8));
     }(),
     {"", ""}},
    // A content description of 33 bytes has no room for its five lengths:
    // the bytes after it are no title.
    {"WMA a content description one byte short of its lengths",
     AsfHeader({AsfObject(kAsfContentGuid, LittleEndian(8, 2) + std::string(7, '\0')) + std::string(1, '\0') +
                Utf16Le(u"Song")}) + Audio(500),
     {"", ""}},
    {"WMA beyond Latin-1", Wma(Utf16Le(u"\u65E5\u672C"), ""), {"", "\xE6\x97\xA5\xE6\x9C\xAC"}},
    {"WMA lengths past the object", [] {
         std::string file = Wma(Utf16Le(u"Song"), Utf16Le(u"Band"));
         size_t content = file.find(std::string(kAsfContentGuid, 16));
         file.replace(content + 24, 2, LittleEndian(4000, 2));
         return file;
     }(),
     {"", ""}},
    {"WMA a content object too small for its lengths", [] {
         std::string file = Wma(Utf16Le(u"Song"), Utf16Le(u"Band"));
         size_t content = file.find(std::string(kAsfContentGuid, 16));
         file.replace(content + 16, 8, LittleEndian(30, 8));
         return file;
     }(),
     {"", ""}},
    {"WMA an object size of 0", [] {
         std::string file = Wma(Utf16Le(u"Song"), Utf16Le(u"Band"));
         file.replace(30 + 16, 8, LittleEndian(0, 8));  // the first object's size
         return file;
     }(),
     {"", ""}},

    // WAV and AIFF.
    {"WAV INFO", Wav(WavFormat() + Chunk("data", Audio(2001)) + InfoList("Band", "Song")), {"Band", "Song"}},
    {"WAV a LIST of another type holds no texts",
     Wav(WavFormat() + Chunk("LIST", "adtl" + Chunk("IART", "Band") + Chunk("INAM", "Song"))), {"", ""}},
    // The first IART is the artist even when it is empty and ends its LIST.
    {"WAV an empty IART at the end of a LIST, another in the next",
     Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("INAM", "Song") + Chunk("IART", "")) +
         Chunk("LIST", "INFO" + Chunk("IART", "Other"))),
     {"", "Song"}},
    // A chunk that runs one byte past the form is not read, though the file
    // goes on.
    {"WAV a LIST one byte past the form", [] {
         std::string file = Wav(WavFormat() + InfoList("Band", "Song")) + std::string(2, '\0');
         const std::string size = LittleEndian(file.size() - 2 - 8 - 1, 4);
         return file.replace(4, 4, size);
     }(),
     {"", ""}},
    // An id3 chunk is read by the ID3v2 reader alone: "IDX" is no tag.
    {"WAV an id3 chunk beginning \"IDX\"",
     Wav(WavFormat() + Chunk("id3 ", Tag(3, 0, Frame23("TIT2", Latin1("Song"))).replace(2, 1, "X"))), {"", ""}},
    {"WAV INFO in the code page", Wav(WavFormat() + InfoList("Caf\xE9", "Song")), {"Caf\xE9", "Song"}},
    {"WAV INFO in UTF-8", Wav(WavFormat() + InfoList("Caf\xC3\xA9", "Song")), {"Caf\xC3\xA9", "Song"}},
    {"WAV an id3 chunk wins over INFO",
     Wav(WavFormat() + InfoList("Band", "Song") + Chunk("id3 ", Tag(3, 0, Frame23("TIT2", Latin1("Tagged"))))),
     {"", "Tagged"}, {"Band", "Song"}},
    {"WAV an ID3 chunk without the texts leaves INFO",
     Wav(WavFormat() + Chunk("ID3 ", Tag(3, 0, Frame23("TALB", Latin1("Album")))) + InfoList("Band", "Song")),
     {"Band", "Song"}},
    {"WAV a chunk past the file", Wav(WavFormat() + "data" + LittleEndian(0x7FFFFFFF, 4) + InfoList("Band", "Song")),
     {"", ""}},
    {"WAV an odd chunk is padded", Wav(Chunk("junk", "abc") + InfoList("Band", "Song")), {"Band", "Song"}},
    {"WAV INFO other items before the artist and title",
     Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("ICRD", std::string("2001") + '\0') +
                                        Chunk("ICMT", std::string("Comment") + '\0') +
                                        Chunk("IART", std::string("Band") + '\0') + Chunk("INAM", std::string("Song") + '\0'))),
     {"Band", "Song"}},
    {"WAV chunks after the form's end are not read", Wav(WavFormat()) + InfoList("Band", "Song"), {"", ""}},
    {"AIFF chunks after the form's end are not read",
     Aiff(Chunk("COMM", std::string(18, '\0'), true)) + Chunk("NAME", "Song", true), {"", ""}},
    {"AIFF a LIST INFO chunk is no AIFF text",
     Aiff(Chunk("COMM", std::string(18, '\0'), true) +
          Chunk("LIST", "INFO" + Chunk("IART", std::string("Band") + '\0'), true)),
     {"", ""}},
    {"AIFF", Aiff(Chunk("COMM", std::string(18, '\0'), true) + Chunk("NAME", "Song", true) +
                  Chunk("AUTH", "Band", true) + Chunk("SSND", Audio(1001), true)),
     {"Band", "Song"}},
    {"AIFC", Aiff(Chunk("AUTH", "Band", true), "AIFC"), {"Band", ""}},
    {"AIFF an ID3 chunk", Aiff(Chunk("ID3 ", Tag(4, 0, Frame24("TPE1", Text(3, "Band"))), true) +
                               Chunk("NAME", "Other", true)),
     {"Band", ""}, {"", "Other"}},
    {"ID3v2 in front of WAV", Tag(3, 0, Frame23("TALB", Latin1("Album"))) + Wav(InfoList("Band", "Song")),
     {"Band", "Song"}},

    // APEv2 at the end of any file.
    {"APEv2", Audio(700) + ApeTag({ApeItem("Artist", "Band"), ApeItem("Title", "Song")}), {"Band", "Song"}},
    {"APEv2 keys in any letter case", Audio(700) + ApeTag({ApeItem("ARTIST", "Band"), ApeItem("title", "Song")}),
     {"Band", "Song"}},
    {"APEv2 version 1000", Audio(700) + ApeTag({ApeItem("Title", "Song")}, 1000), {"", "Song"}},
    {"APEv2 a file of the tag alone, under 160 bytes", ApeTag({ApeItem("Title", "Song")}), {"", "Song"}},
    {"APEv2 a read-only text item", Audio(700) + ApeTag({ApeItem("Title", "Song", 1)}), {"", "Song"}},
    {"APEv2 the first of two items of a key",
     Audio(700) + ApeTag({ApeItem("Artist", "One"), ApeItem("Title", "Song"), ApeItem("Artist", "Two"),
                          ApeItem("Title", "Other")}),
     {"One", "Song"}},
    {"APEv2 a key one letter off at its start", Audio(700) + ApeTag({ApeItem("Xrtist", "Other"), ApeItem("Artist", "Band")}),
     {"Band", ""}},
    {"APEv2 only as many items as the footer counts", [] {
         std::string file = Audio(700) + ApeTag({ApeItem("Artist", "Band"), ApeItem("Title", "Song")});
         return file.replace(file.size() - 16, 4, LittleEndian(1, 4));
     }(),
     {"Band", ""}},
    // A key of 255 characters and its zero fit the 256 looked at; one of
    // 256 does not, and ends the items.
    {"APEv2 a key of 255 characters before the title",
     Audio(700) + ApeTag({ApeItem(std::string(255, 'k'), "x"), ApeItem("Title", "Song")}), {"", "Song"}},
    {"APEv2 a key of 256 characters before the title",
     Audio(700) + ApeTag({ApeItem(std::string(256, 'k'), "x"), ApeItem("Title", "Song")}), {"", ""}},
    {"APEv2 version 3000 is not read", Audio(700) + ApeTag({ApeItem("Title", "Song")}, 3000), {"", ""}},
    {"APEv2 before an ID3v1 trailer",
     Audio(700) + ApeTag({ApeItem("Title", "Song")}) + Trailer("Trailer", "Trailer"), {"", "Song"}},
    {"APEv2 the first of several values", Audio(700) + ApeTag({ApeItem("Artist", std::string("One\0Two", 7))}),
     {"One", ""}},
    {"APEv2 a binary item is no text", Audio(700) + ApeTag({ApeItem("Title", "Song", 2), ApeItem("Artist", "Band")}),
     {"Band", ""}},
    {"APEv2 a tag size past the file", [] {
         std::string tag = ApeTag({ApeItem("Title", "Song")});
         tag.replace(tag.size() - 20, 4, LittleEndian(90000, 4));
         return Audio(100) + tag;
     }(),
     {"", ""}},
    {"APEv2 an item past the tag", Audio(700) + ApeTag({LittleEndian(900, 4) + LittleEndian(0, 4) + "Title" +
                                                        std::string(1, '\0') + "Song"}),
     {"", ""}},
    {"APEv2 when the file's own format gave nothing",
     FlacWithComments({"ALBUM=Album"}) + ApeTag({ApeItem("Title", "Song")}), {"", "Song"}},
    {"the format's tag comes before APEv2", FlacWithComments(kBandSong) + ApeTag({ApeItem("Title", "Other")}),
     {"Band", "Song"}, {"", "Other"}},

    // Long values: a field is its first 128 characters after the leading
    // blanks, whatever the value's length, and no character is cut in two.
    {"APEv2 512 blanks before the artist", Audio(100) + ApeTag({ApeItem("Artist", std::string(512, ' ') + "x")}),
     {"x", ""}},
    {"WMA 300 tabs before the author", Wma(Utf16Le(u"Song"), Utf16Le(std::u16string(300, u'\t') + u"x")),
     {"x", "Song"}},
    {"M4A 400 blanks before a long title",
     M4a(Mp4Item("\xA9" "nam", 1, std::string(400, ' ') + std::string(200, 'T'))), {"", std::string(128, 'T')}},
    {"FLAC characters of four bytes past 512 bytes",
     FlacWithComments({"ARTIST= " + Repeat(kGrin, 200)}), {Repeat(kGrin, 128), ""}},
    {"Ogg CJK text over 170 characters after blanks",
     OggVorbis({"TITLE=" + std::string(130, ' ') + Repeat(kWord, 200)}), {"", Repeat(kWord, 128)}},
    {"WAV INFO UTF-8 longer than 512 bytes", Wav(WavFormat() + InfoList("   " + Repeat(kWord, 200), "Song")),
     {Repeat(kWord, 128), "Song"}},
    {"AIFF text that is not UTF-8 only after 600 bytes is code page text",
     Aiff(Chunk("NAME", Repeat("\xC3\xA9", 300) + "\xFF", true)), {"", Repeat("\xC3\xA9", 64)}},
    {"APEv2 a value of 1 MiB of blanks is read within the budget",
     Audio(100) + ApeTag({ApeItem("Artist", "Band"), ApeItem("Title", std::string(1 << 20, ' ') + "late")}),
     {"Band", ""}},

    // Sizes checked against their parents, each with the smallest file that
    // shows the fault.
    {"APEv2 an item's size past the tag's end gives no footer bytes", [] {
         std::string tag = ApeTag({ApeItem("Title", "Song")});
         tag.replace(0, 4, LittleEndian(12, 4));  // 4 bytes of the value, then 8 of the footer
         return Audio(100) + tag;
     }(),
     {"", ""}},
    {"WMA a header object 1 byte smaller than the content object in it", [] {
         std::string file = AsfHeader({AsfContent(Utf16Le(u"Song"), Utf16Le(u"Band"))});
         file.replace(16, 8, LittleEndian(file.size() - 1, 8));
         return file + Audio(200);
     }(),
     {"", ""}},
    {"FLAC after a 2.4 tag without a footer",
     Tag(4, 0, Frame24("TALB", Text(3, "Album"))) + FlacWithComments(kBandSong), {"Band", "Song"}},
    {"FLAC after a 2.4 tag with a footer, the footer counted",
     Tag(4, 0x10, Frame24("TALB", Text(3, "Album"))) + "3DI" + std::string(7, '\0') + FlacWithComments(kBandSong),
     {"Band", "Song"}},
    {"M4A a moov of size 0 as the last box runs to the file's end",
     Ftyp() + Box("mdat", Audio(300)) + [] {
         std::string moov = Mp4Moov(kMp4BandSong);
         moov.replace(0, 4, BigEndian(0, 4));
         return moov;
     }(),
     {"Band", "Song"}},
    {"Opus a head of 256 bytes over lacing values 255 and 1",
     OggStream({"OpusHead\x01\xFF" + std::string(246, '\x02'), OpusTags(kBandSong), Audio(300)}), {"Band", "Song"}},
    {"WAV INFO the first IART wins",
     Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("IART", std::string("First") + '\0') +
                                        Chunk("IART", std::string("Second") + '\0'))),
     {"First", ""}},
    {"FLAC a comment length past its block gives no audio bytes", [] {
         std::string comments = VorbisComments({"ARTIST=Band", "TITLE=Song"});
         comments.replace(comments.size() - 14, 4, LittleEndian(600, 4));  // the title's length
         return Flac(FlacStreamInfo() + FlacBlock(4, comments, true)) + std::string(1024, 'A');
     }(),
     {"Band", ""}},
    {"ID3v2 sizes are syncsafe: 00 00 00 80 is a tag of size 0",
     std::string("ID3\x03\x00\x00\x00\x00\x00\x80", 10) + Frame23("TIT2", Latin1("Song")) + Audio(200), {"", ""}},
    {"WAV C0 and C1 lead bytes are never UTF-8", Wav(WavFormat() + InfoList("\xC1\xA9", "Song")),
     {"\xC1\xA9", "Song"}},

    // A field is its first value; a value that runs past its container is
    // no value (what came before it stands), however long it is.
    {"FLAC a long comment one byte past its block", [] {
         std::string comments = VorbisComments({"ARTIST=Band", "TITLE=" + std::string(201, ' ') + Repeat(kMiddle, 200)});
         comments.replace(comments.size() - 811, 4, LittleEndian(808, 4));  // the title's length, one too large
         return Flac(FlacStreamInfo() + FlacBlock(4, comments, true)) + Audio(1094);
     }(),
     {"Band", ""}},
    // The packet ends with its last page: the next page of the stream is
    // not flagged as going on with it, whatever its lacing values say.
    {"Ogg a comment one byte past a packet that ends with its page, other pages among its own",
     OpusCommentsEndingWithAPage(), {"Band", ""}},
    {"Ogg a comment packet that ends with its page, the value within it", [] {
         std::string file = OpusCommentsEndingWithAPage();
         const size_t length = file.find("TITLE=Song") - 4;
         file[length] = 10;  // the title's length as it is
         return file;
     }(),
     {"Band", "Song"}},
    // A head packet of 255 bytes that ends with its page: the next page
    // (not going on with it) begins the comment packet at its first segment.
    {"Ogg an Opus head that ends with its page", [] {
         const std::string head = "OpusHead\x01\x02" + std::string(245, '\0');
         const std::string tags = OpusTags(kBandSong);
         return OggPage(0x1234, 0, 2, {255}, head) +
                OggPage(0x1234, 1, 0, {static_cast<unsigned char>(tags.size())}, tags) +
                OggPage(0x1234, 2, 0, {100}, Audio(100));
     }(),
     {"Band", "Song"}},
    {"Ogg FLAC a head that ends with its page, a seek table and the comments on the next", [] {
         std::string head = "\x7F" "FLAC\x01\x00" + BigEndian(2, 2) + "fLaC" + FlacStreamInfo();
         head += std::string(255 - head.size(), '\0');
         const std::string seek = FlacBlock(3, std::string(18, '\x33'));
         const std::string comments = FlacBlock(4, VorbisComments(kBandSong), true);
         return OggPage(0x1234, 0, 2, {255}, head) +
                OggPage(0x1234, 1, 0,
                        {static_cast<unsigned char>(seek.size()), static_cast<unsigned char>(comments.size())},
                        seek + comments) +
                OggPage(0x1234, 2, 0, {100}, Audio(100));
     }(),
     {"Band", "Song"}},
    {"Ogg a long comment one byte past its packet, over pages", [] {
         std::string comments = VorbisComments({"ARTIST=Band", "TITLE=" + Repeat(kMiddle, 300)});
         comments.replace(comments.size() - 910, 4, LittleEndian(907, 4));
         return OggStream({VorbisIdentification(), "\x03vorbis" + comments, Audio(300)}, 0x1234, 2);
     }(),
     {"Band", ""}},
    {"APEv2 a long value one byte past the tag", [] {
         std::string title = ApeItem("Title", Repeat(kMiddle, 300));
         title.replace(0, 4, LittleEndian(901, 4));
         return Audio(100) + ApeTag({ApeItem("Artist", "Band"), title});
     }(),
     {"Band", ""}},
    {"M4A a long value's data box one byte past its item", [] {
         std::string title = Mp4Item("\xA9" "nam", 1, Repeat(kMiddle, 300));
         title.replace(8, 4, BigEndian(8 + 8 + 900 + 1, 4));
         return M4a(Mp4Item("\xA9" "ART", 1, "Band") + title);
     }(),
     {"Band", ""}},
    {"WMA a long author one byte past the object", [] {
         std::string file = Wma(Utf16Le(u"Song"), Utf16Le(std::u16string(300, u'\u4E2D')));
         size_t content = file.find(std::string(kAsfContentGuid, 16));
         file.replace(content + 26, 2, LittleEndian(603, 2));
         return file;
     }(),
     {"", ""}},
    {"WAV a long INFO item one byte past its list", [] {
         std::string item = Chunk("INAM", Repeat(kMiddle, 300));
         item.replace(4, 4, LittleEndian(901, 4));
         return Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("IART", std::string("Band") + '\0') + item));
     }(),
     {"Band", ""}},
    {"ID3v2.4 a plain frame size before padding lands on the padding",
     Tag(4, 0, Frame24("TIT2", Text(3, "T" + std::string(128, 'x')), 0, true) + std::string(10, '\0')),
     {"", "T" + std::string(127, 'x')}},
    // The syncsafe reading lands on a byte of the text followed by zeros
    // only: that is no padding, the plain reading lands on the padding.
    {"ID3v2.4 a syncsafe size landing on a letter, then zeros",
     Tag(4, 0, Frame24("TIT2", Text(3, "Tx" + std::string(127, '\0')), 0, true) + std::string(10, '\0')),
     {"", "Tx"}},
    {"ID3v2.4 a plain frame size before padding, audio after the tag",
     Tag(4, 0, Frame24("TIT2", Text(3, "T" + std::string(128, 'x')), 0, true) + std::string(10, '\0')) + Audio(100),
     {"", "T" + std::string(127, 'x')}},
    {"ID3v2.4 a plain frame size ending exactly at the tag's end",
     Tag(4, 0, Frame24("TIT2", Text(3, "T" + std::string(128, 'x')), 0, true)) + Audio(100),
     {"", "T" + std::string(127, 'x')}},
    {"ID3v2.4 a syncsafe size before padding with a nonzero byte at its end", [] {
         // 00 00 01 00: syncsafe 128 lands on padding; plain 256 would too, the syncsafe reading wins.
         std::string frame = Frame24("TIT2", Text(3, "Song") + std::string(123, '\0'));
         return Tag(4, 0, frame + std::string(200, '\0')) + Audio(100);
     }(),
     {"", "Song"}},
    // Padding of any size reads as 100 bytes of it do: whether the plain
    // size lands on padding is judged from a frame header's worth of zeros.
    {"ID3v2.4 a plain frame size before 100 bytes of padding",
     Tag(4, 0, Frame24("TIT2", Text(3, "Song")) + Frame24("TPE1", Text(3, std::string(200, 'a')), 0, true) +
                   std::string(100, '\0')) +
         Audio(100),
     {std::string(128, 'a'), "Song"}},
    {"ID3v2.4 a plain frame size before 140 KiB of padding",
     Tag(4, 0, Frame24("TIT2", Text(3, "Song")) + Frame24("TPE1", Text(3, std::string(200, 'a')), 0, true) +
                   std::string(140 * 1024, '\0')) +
         Audio(100),
     {std::string(128, 'a'), "Song"}},
    {"ID3v2.4 a plain frame size before 1 MiB of padding",
     Tag(4, 0, Frame24("TIT2", Text(3, "Song")) + Frame24("TPE1", Text(3, std::string(200, 'a')), 0, true) +
                   std::string(1024 * 1024, '\0')) +
         Audio(100),
     {std::string(128, 'a'), "Song"}},
    // Nine zeros then a byte are no padding: neither reading lands, the syncsafe one stands.
    {"ID3v2.4 a plain frame size before nine zeros and a byte", [] {
         std::string frames = Frame24("TIT2", Text(3, std::string(200, 't')), 0, true) + std::string(9, '\0') + "x";
         return Tag(4, 0, frames + std::string(100, '\0')) + Audio(100);
     }(),
     {"", std::string(72, 't')}},
    // Where the plain size lands in the frames' last bytes: a frame id in the
    // last 4 is a frame; three letters and another byte, or three letters
    // at the end with audio after them, are not.
    {"ID3v2.4 a plain frame size landing on a frame id in the frames' last 4 bytes",
     Tag(4, 0, Frame24("TIT2", Text(3, std::string(200, 't')), 0, true) + "TXXX") + Audio(100),
     {"", std::string(128, 't')}},
    {"ID3v2.4 a plain frame size landing on three letters and a byte",
     Tag(4, 0, Frame24("TIT2", Text(3, std::string(200, 't')), 0, true) + "ABC\x01" + std::string(6, '\0')) + Audio(100),
     {"", std::string(72, 't')}},
    {"ID3v2.4 a plain frame size landing on three letters at the frames' end",
     Tag(4, 0, Frame24("TIT2", Text(3, std::string(200, 't')), 0, true) + "ABC") + "UUUU" + Audio(100),
     {"", std::string(72, 't')}},
    {"ID3v2.4 a plain frame size before three zeros at the frames' end",
     Tag(4, 0, Frame24("TIT2", Text(3, std::string(200, 't')), 0, true) + std::string(3, '\0')) + Audio(100),
     {"", std::string(128, 't')}},
    {"WAV INFO an empty first IART leaves the artist absent",
     Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("IART", "") + Chunk("IART", std::string("Second") + '\0') +
                                        Chunk("INAM", std::string("Song") + '\0'))),
     {"", "Song"}},
    {"AIFF an all-blank first NAME leaves the title absent",
     Aiff(Chunk("AUTH", "Band", true) + Chunk("NAME", "    ", true) + Chunk("NAME", "Second", true)), {"Band", ""}},

    // RIFF and AIFF text is UTF-8 only when the value, up to its zero, is
    // UTF-8 throughout: a sequence cut by the value's end, or an encoded
    // surrogate, makes it code page text; bytes past the zero do not count.
    {"AIFF a value ending inside a UTF-8 sequence is code page text", Aiff(Chunk("NAME", "Caf\xC3", true)),
     {"", "Caf\xC3"}},
    // (100 characters of UTF-8; as code page text 128 bytes of it.)
    {"WAV INFO bytes past the value's zero are not judged",
     Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("INAM", Repeat("\xC3\xA9", 100) + std::string("\0\xFF", 2)))),
     {"", Repeat("\xC3\xA9", 100)}},
    {"WAV INFO an encoded surrogate is no UTF-8",
     Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("INAM", std::string("\xED\xA0\x80\0", 4)))),
     {"", "\xED\xA0\x80"}},
    // The rest of a value past its 128 characters is stepped over.
    {"FLAC the field after a 600-character artist", FlacWithComments({"ARTIST=" + std::string(600, 'A'), "TITLE=Song"}),
     {std::string(128, 'A'), "Song"}},

    // The budget counts bytes as well as calls: a whole-tag-unsynchronised
    // tag without texts that ends 100 bytes short of 1 MiB leaves no room
    // for the FLAC after it, and no read asks past 1 MiB in all (a failed
    // read of the tag leaves that room).
    {"the budget's bytes: a tag ending 100 bytes short of 1 MiB, then FLAC",
     Tag(3, 0x80, Frame23("APIC", std::string((1 << 20) - 100 - 10 - 10, 'p'))) + FlacWithComments(kBandSong),
     {"", ""}, {"Band", "Song"}},

    // Headers across the first window's end (4 KiB): each reader's fetch
    // of a header that begins a few bytes before it is read whole.
    {"M4A moov's header across the window's end", [] {
         const std::string head = Ftyp();
         return head + Box("free", std::string(4089 - head.size() - 8, '\0')) + Mp4Moov(kMp4BandSong);
     }(),
     {"Band", "Song"}},
    {"M4A a 64-bit box size across the window's end", [] {
         const std::string head = Ftyp();
         // The large box's header at 4,081: its 64-bit size at 4,089 to 4,096.
         return head + Box("free", std::string(4081 - head.size() - 8, '\0')) + LargeBox("mdat", Audio(100)) +
                Mp4Moov(kMp4BandSong);
     }(),
     {"Band", "Song"}},
    {"FLAC the comment block's header across the window's end", [] {
         const std::string head = "fLaC" + FlacStreamInfo();
         return head + FlacBlock(1, std::string(4093 - head.size() - 4, '\0')) +
                FlacBlock(4, VorbisComments(kBandSong), true) + Audio(100);
     }(),
     {"Band", "Song"}},
    {"WAV behind an odd ID3v2 tag, the LIST type across the window's end", [] {
         // A tag of 10 + 11 bytes: the WAV begins at byte 21.
         const std::string tag = Tag(3, 0, Frame23("TXXX", Latin1("x")));
         const std::string tagged = tag.size() % 2 == 1 ? tag : Tag(3, 0, Frame23("TXXX", Latin1("xy")));
         const size_t wav_start = tagged.size();
         // The LIST's type ("INFO") at 4,093 to 4,096: its header at 4,085.
         const size_t filler = 4085 - wav_start - 12 - 24 - 8;
         return tagged + Wav(WavFormat() + Chunk("data", std::string(filler, '\x55')) + InfoList("Band", "Song"));
     }(),
     {"Band", "Song"}},

    // A 2.4 title whose frame begins past the first window: a read of its own
    // (the reads failing in turn below fail it too).
    {"ID3v2.4 a title past the first window",
     Tag(4, 0, Frame24("TXXX", Text(3, std::string(6000, 'x'))) + Frame24("TIT2", Text(3, "Song"))) + Audio(100),
     {"", "Song"}},

    // Ordinary files of their own.
    {"ID3v2 of version 1 is no tag", Tag(1, 0, Frame23("TIT2", Latin1("Song"))) + Audio(100), {"", ""}},
    {"ID3v2 the header alone", Tag(3, 0, ""), {"", ""}},
    {"ID3v2 larger than its file: the frames there are read",
     Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song")), 5000), {"Band", "Song"}},
    {"ID3v2 unsynchronised whole, its stored bytes ending in FF 00",
     Tag(3, 0x80, Frame23("TIT2", Latin1("Song")) + std::string("\xFF\x00", 2)) + Audio(100), {"", "Song"}},
    {"ID3v2 unsynchronised whole with an extended header of 3 restored bytes",
     Tag(3, 0x80 | 0x40, std::string("\x00\x00\x00", 3)) + Audio(100), {"", ""}},
    {"M4A an item without a data box holds no value",
     M4a(Box("\xA9" "ART", Box("mean", "com.example")) + Mp4Item("\xA9" "nam", 1, "Song")), {"", "Song"}},
    {"M4A a data box of 7 bytes holds no value",
     M4a(Box("\xA9" "ART", Box("data", BigEndian(1, 4) + std::string("\x00\x00\x00", 3)) + "Band") +
         Mp4Item("\xA9" "nam", 1, "Song")),
     {"", "Song"}},

    // Nothing known.
    {"an empty file", "", {"", ""}},
    {"audio only", Audio(3000), {"", ""}},
};

TEST(TagReaders, EachFormatGivesItsArtistAndTitle) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.file), c.expected);
    }
}

// A file of a head, a large middle that reads as filler (never held in
// memory) and a tail; counts what is read of it.
struct SparseFile {
    std::string head;
    uint64_t large;
    std::string tail;
    int reads = 0;
    uint64_t bytes = 0;
    uint64_t Size() const { return head.size() + large + tail.size(); }
    static size_t Read(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
        auto* file = static_cast<SparseFile*>(context);
        ++file->reads;
        file->bytes += size;
        size_t got = 0;
        for (; got < size && offset + got < file->Size(); ++got) {
            uint64_t at = offset + got;
            unsigned char b = 0x55;
            if (at < file->head.size()) b = static_cast<unsigned char>(file->head[at]);
            if (at >= file->head.size() + file->large) b = static_cast<unsigned char>(file->tail[at - file->head.size() - file->large]);
            buffer[got] = b;
        }
        return got;
    }
};

// What a file of each format costs: large parts are stepped over by offset,
// so a 50 MB media box before moov or a 5 MB picture before the comments
// costs a few reads, not its size; every kind at most two, the trailer of a
// file without a tag of its own taken from the read that looked for APEv2.
// The figures go to docs/robustness.md.
TEST(TagReaders, WhatEachFormatCosts) {
    struct Cost {
        const char* name;
        std::string head;  // the file up to the large part
        uint64_t large;    // its size
        std::string tail;
        Texts expected;
        int most_reads;
        std::string trailer_title = std::string(4, '\0');  // the trailer's, when the tags give nothing
    };
    const std::string moov = Mp4Moov(kMp4BandSong);
    const std::string comments = FlacBlock(4, VorbisComments(kBandSong), true);
    const std::string trailer = Trailer("Song", "Band");
    const std::vector<Cost> cases = {
        {"MP3, ID3v2.3 after a 200 KiB picture",
         Tag(3, 0, "APIC" + BigEndian(200 * 1024, 4) + std::string(2, '\0'), 200 * 1024 + 10 + 40) , 200 * 1024,
         Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song")) + Audio(4000), {"Band", "Song"}, 2},
        {"M4A, moov after 50 MB of media data", Ftyp() + BigEndian(8 + 50000000, 4) + "mdat", 50000000, moov,
         {"Band", "Song"}, 2},
        {"M4A, moov after a 64-bit media data box of 5 GiB",
         Ftyp() + BigEndian(1, 4) + "mdat" + BigEndian64(16 + (5ULL << 30)), 5ULL << 30, moov, {"Band", "Song"}, 2},
        {"M4A, moov first, then 50 MB of media data", Ftyp() + moov + BigEndian(8 + 50000000, 4) + "mdat", 50000000, "",
         {"Band", "Song"}, 1},
        {"FLAC, a 5 MB picture before the comments", "fLaC" + FlacStreamInfo() + "\x06" + BigEndian(5000000, 3),
         5000000, comments + Audio(4000), {"Band", "Song"}, 2},
        {"Ogg Vorbis", OggVorbis(kBandSong), 1000000, "", {"Band", "Song"}, 1},
        {"Opus", OggStream({OpusHead(), OpusTags(kBandSong)}), 1000000, "", {"Band", "Song"}, 1},
        {"WMA", Wma(Utf16Le(u"Song"), Utf16Le(u"Band")), 1000000, "", {"Band", "Song"}, 1},
        // Sizes of 64 bits in both byte orders: a header object of over 5 GiB.
        {"WMA, a 5 GiB object in the header before the content description",
         std::string(kAsfHeaderGuid, 16) + LittleEndian(30 + 24 + (5ULL << 30) + AsfContent(Utf16Le(u"Song"), Utf16Le(u"Band")).size(), 8) +
             LittleEndian(2, 4) + "\x01\x02" + std::string(kAsfFileGuid, 16) + LittleEndian(24 + (5ULL << 30), 8),
         5ULL << 30, AsfContent(Utf16Le(u"Song"), Utf16Le(u"Band")), {"Band", "Song"}, 2},
        {"WAV, LIST INFO after 1 MB of audio", "RIFF" + LittleEndian(4 + 24 + 8 + 1000000 + InfoList("Band", "Song").size(), 4) + "WAVE" +
                                                   WavFormat() + "data" + LittleEndian(1000000, 4),
         1000000, InfoList("Band", "Song"), {"Band", "Song"}, 2},
        {"AIFF, text chunks after 1 MB of audio", "FORM" + BigEndian(4 + 8 + 1000000 + 24, 4) + "AIFF" + "SSND" +
                                                      BigEndian(1000000, 4),
         1000000, Chunk("AUTH", "Band", true) + Chunk("NAME", "Song", true), {"Band", "Song"}, 2},
        {"WavPack, APEv2 at the end of 1 MB", "wvpk", 1000000, ApeTag({ApeItem("Artist", "Band"), ApeItem("Title", "Song")}),
         {"Band", "Song"}, 2},
        {"MP3, no tag of its own (then the trailer)", "", 1000000, trailer, {"", ""}, 2, "Song"},
        {"MP3 of 3 KiB, no tag of its own", "", 3000, trailer, {"", ""}, 1, "Song"},
    };
    for (const Cost& c : cases) {
        SCOPED_TRACE(c.name);
        SparseFile file{c.head, c.large, c.tail};
        TagFile view = {&file, SparseFile::Read, file.Size()};
        TagTexts texts;
        TrackTag trailer;
        ReadFileTags(view, &texts, &trailer);
        EXPECT_EQ((Texts{Utf8(texts.artist), Utf8(texts.title)}), c.expected);
        EXPECT_EQ(std::string(trailer.Title, 4), c.trailer_title);
        std::printf("[ figures  ] %-46s %d reads, %6llu bytes\n", c.name, file.reads,
                    static_cast<unsigned long long>(file.bytes));
        EXPECT_LE(file.reads, c.most_reads);
        EXPECT_LE(file.bytes, static_cast<uint64_t>(c.most_reads) * 4096);
    }
}

// Files of sizes only large files have, where a size's bytes stand next to
// a signature: the choice by content and each reader look at the signature
// alone.
TEST(TagReaders, LargeFilesAreChosenByTheirSignatures) {
    struct LargeCase {
        const char* name;
        std::string head;
        uint64_t large;
        std::string tail;
        Texts expected;
    };
    const std::string moov = Mp4Moov(kMp4BandSong);
    // An ftyp box whose size's four bytes are `mark`, and that size.
    auto ftyp_box = [](const std::string& mark) { return mark + "ftyp" + "M4A " + std::string(4, '\0'); };
    auto box_size = [](const std::string& mark) {
        uint64_t size = 0;
        for (unsigned char c : mark) size = size << 8 | c;
        return size;
    };
    const std::vector<LargeCase> cases = {
        // The form's size 16 MiB or more: its first byte is not 0.
        {"AIFF of 16 MiB, texts before the audio",
         "FORM" + BigEndian(4 + 24 + 8 + (16u << 20), 4) + "AIFF" + Chunk("AUTH", "Band", true) +
             Chunk("NAME", "Song", true) + "SSND" + BigEndian(16u << 20, 4),
         16u << 20, "", {"Band", "Song"}},
        // "OggS" then "ftyp" is an Ogg page of an unknown version, not MP4;
        // "OggX" then "ftyp" is an MP4 whose first box is 1.3 GB.
        {"\"OggS\" then \"ftyp\"", ftyp_box("OggS"), box_size("OggS") - 16, moov, {"", ""}},
        {"MP4 whose first box's size reads \"OggX\"", ftyp_box("OggX"), box_size("OggX") - 16, moov,
         {"Band", "Song"}},
        // "fLaX" is no FLAC: with "ftyp" after it, an MP4 whose first box is 1.7 GB.
        {"MP4 whose first box's size reads \"fLaX\"", ftyp_box("fLaX"), box_size("fLaX") - 16, moov,
         {"Band", "Song"}},
    };
    for (const LargeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SparseFile file{c.head, c.large, c.tail};
        TagFile view = {&file, SparseFile::Read, file.Size()};
        TagTexts texts;
        ReadFileTagTexts(view, &texts);
        EXPECT_EQ((Texts{Utf8(texts.artist), Utf8(texts.title)}), c.expected);
    }
}

// Every read of a file failing in turn: what came before stands, nothing is
// read out of bounds, and the budget holds.
TEST(TagReaders, AFailedReadEndsTheSourceAndTheNextIsTried) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        for (int failing = 1; failing <= 12; ++failing) {
            MemoryFile file{c.file};
            file.failing_read = failing;
            Texts texts = ReadAll(file);
            // Each field is what the whole file gives, what its next source gives, or nothing.
            for (const auto& field : {std::make_pair(texts.artist, std::make_pair(c.expected.artist, c.next.artist)),
                                      std::make_pair(texts.title, std::make_pair(c.expected.title, c.next.title))}) {
                if (field.first.empty()) continue;
                EXPECT_TRUE(field.first == field.second.first || field.first == field.second.second)
                    << "read " << failing << ": " << field.first;
            }
        }
    }
}

// A read that fails while a value is read: what the field shows of what
// came. The reads are counted from the file's first.
TEST(TagReaders, AFailedReadInsideAValue) {
    struct FailCase {
        const char* name;
        std::string file;
        int failing_read;
        Texts expected;
        size_t piece = 0;  // the most one read gives
    };
    const std::string e_acute = "\xC3\xA9";
    const std::vector<FailCase> cases = {
        // The judgement ends at the failed read: what was read is UTF-8.
        {"WAV INFO 2,100 x UTF-8 \"\xC3\xA9\", the value's second piece failing",
         Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("IART", Repeat(e_acute, 2100) + '\0'))), 2,
         {Repeat(e_acute, 128), ""}},
        // A failed read in the middle of a character ends the judgement as
        // well: the bytes after it (here a byte no UTF-8 has) do not count.
        {"WAV INFO 1,400 x UTF-8 U+8A9E then 0xFF, the value's second piece failing inside a character",
         Wav(WavFormat() + Chunk("LIST", "INFO" + Chunk("IART", Repeat(kWord, 1400) + "\xFF" + '\0'))), 2,
         {Repeat(kWord, 128), ""}},
        // A failed read inside a comment ends the list: no field after it.
        {"FLAC 5,000 blanks before the artist, the read after the first window failing",
         FlacWithComments({"ARTIST=" + std::string(5000, ' ') + "Band", "TITLE=Song"}), 2, {"", ""}},
        // Reads of 10 bytes: the first holds the tag's header alone, and the
        // extended header's fetch fails. Its size would step past the frames
        // (it reads "TIT2"), so the frames after it are not the tag's to read.
        {"ID3v2.3 an extended header whose fetch fails",
         Tag(3, 0x40, "TIT2" + BigEndian(5, 4) + std::string(2, '\0') + Latin1("Song")) + Audio(100), 2, {"", ""}, 10},
        // The first read failing: the tag at the start is not read, though
        // a later read gives its size; the source after it is.
        {"ID3v2.3 at the start, the first read failing, an APEv2 tag at the end",
         Tag(3, 0, Frame23("TPE1", Latin1("Band")) + Frame23("TIT2", Latin1("Song"))) + Audio(700) +
             ApeTag({ApeItem("Artist", "Ape"), ApeItem("Title", "Next")}),
         1, {"Ape", "Next"}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file{c.file};
        file.failing_read = c.failing_read;
        file.piece = c.piece;
        EXPECT_EQ(ReadAll(file), c.expected);
    }
}

// The ID3v1 trailer of a file whose tags give no text: taken from the bytes
// the look for an APEv2 footer read only when they hold the file's end, and
// read outside the budget, so a file that spent it still has its trailer.
TEST(TagReaders, TheTrailerOfAFileWithoutTexts) {
    struct TrailerCase {
        const char* name;
        std::string file;
    };
    std::string padded = "fLaC" + FlacStreamInfo();
    for (int i = 0; i < 40; ++i) padded += FlacBlock(1, std::string(5000, '\0'), i == 39);
    const std::vector<TrailerCase> cases = {
        {"APEv2 holding only a 6,000-byte Album item, before the trailer",
         Audio(100) + ApeTag({ApeItem("Album", std::string(6000, 'a'))}) + Trailer("Song", "Band")},
        {"FLAC with 40 padding blocks of 5,000 bytes: the budget spent",
         padded + Audio(100) + Trailer("Song", "Band")},
        {"a file of exactly 128 bytes, only a trailer", Trailer("Song", "Band")},
    };
    for (const TrailerCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file{c.file};
        TagTexts texts;
        TrackTag trailer;
        ReadFileTags(file.View(), &texts, &trailer);
        EXPECT_EQ((Texts{Utf8(texts.artist), Utf8(texts.title)}), (Texts{"", ""}));
        EXPECT_EQ(std::string(trailer.Title, 4), "Song");
        EXPECT_EQ(std::string(trailer.Artist, 4), "Band");
        EXPECT_LE(file.reads, kTagReadCalls + 1);
    }
    // The trailer's own read failing: no trailer.
    MemoryFile file{padded + Audio(100) + Trailer("Song", "Band")};
    file.failing_read = kTagReadCalls + 1;
    TagTexts texts;
    TrackTag trailer;
    ReadFileTags(file.View(), &texts, &trailer);
    EXPECT_EQ(file.reads, kTagReadCalls + 1);
    EXPECT_EQ(std::string(trailer.TagId, 3), std::string("NO\0", 3));
}

// A signature one byte off is no signature: each file below reads as its
// format, and with the last byte of any one of its marks changed it gives
// nothing (or, where the mark is a field's name, not that field).
TEST(TagReaders, ASignatureOneByteOffIsNotRead) {
    struct Marked {
        const char* name;
        std::string file;
        std::vector<std::string> marks;  // each found once in the file
    };
    const std::vector<Marked> files = {
        {"WAV", Wav(WavFormat() + InfoList("Band", "Song")), {"RIFF", "WAVE", "LIST", "INFO", "IART", "INAM"}},
        {"WAV with an ID3 chunk", Wav(WavFormat() + Chunk("id3 ", Tag(3, 0, Frame23("TIT2", Latin1("Song"))))),
         {"id3 ", "ID3\x03"}},
        {"AIFF", Aiff(Chunk("AUTH", "Band", true) + Chunk("NAME", "Song", true)), {"FORM", "AIFF", "AUTH", "NAME"}},
        {"AIFC", Aiff(Chunk("AUTH", "Band", true), "AIFC"), {"AIFC"}},
        {"AIFF with an ID3 chunk", Aiff(Chunk("ID3 ", Tag(3, 0, Frame23("TIT2", Latin1("Song"))), true)), {"ID3 "}},
        {"FLAC", FlacWithComments(kBandSong), {"fLaC"}},
        {"Ogg Vorbis", OggVorbis(kBandSong), {"OggS", "\x01vorbis", "\x03vorbis"}},
        {"Opus", OggStream({OpusHead(), OpusTags(kBandSong), Audio(300)}), {"OpusHead", "OpusTags"}},
        {"Ogg FLAC", OggStream({"\x7F" "FLAC\x01\x00" + BigEndian(1, 2) + "fLaC" + FlacStreamInfo(),
                                FlacBlock(4, VorbisComments(kBandSong), true), Audio(300)}),
         {"\x7F" "FLAC"}},
        {"M4A", M4a(kMp4BandSong), {"ftyp", "moov", "udta", "meta", "ilst", "\xA9" "ART", "\xA9" "nam"}},
        {"WMA", Wma(Utf16Le(u"Song"), Utf16Le(u"Band")), {std::string(kAsfHeaderGuid, 16), std::string(kAsfContentGuid, 16)}},
        {"APEv2", Audio(100) + ApeTag({ApeItem("Artist", "Band"), ApeItem("Title", "Song")}), {"APETAGEX"}},
    };
    for (const Marked& m : files) {
        SCOPED_TRACE(m.name);
        const Texts whole = ReadAll(m.file);
        EXPECT_TRUE(!whole.artist.empty() || !whole.title.empty());
        for (const std::string& mark : m.marks) {
            SCOPED_TRACE(testing::PrintToString(mark));
            const size_t at = m.file.find(mark);
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(m.file.find(mark, at + 1), std::string::npos);
            std::string changed = m.file;
            changed[at + mark.size() - 1] ^= 0x20;
            const Texts texts = ReadAll(changed);
            EXPECT_TRUE(texts.artist.empty() || texts.title.empty()) << texts;
            EXPECT_FALSE(texts == whole) << texts;
        }
    }
}

// The file's one budget, for all its sources, is used to its edge too.
TEST(TagReaders, TheBudgetIsUsedToItsEdge) {
    ExpectTheBudgetUsedToItsEdge([](MemoryFile& file) { return ReadAll(file); }, Audio(100));
}

TEST(TagReaders, TheBudgetBoundsEveryFormat) {
    std::string many_boxes = Ftyp();
    for (int i = 0; i < 200000; ++i) many_boxes += Box("free", "");
    std::vector<std::string> tiny(150000, "X=");
    std::string many_comments = FlacWithComments(tiny);
    const std::vector<std::string> files = {
        many_boxes + Mp4Moov(kMp4BandSong),
        many_comments,
        OggVorbis(std::vector<std::string>(60000, "X=1"), 1),
    };
    for (const std::string& bytes : files) {
        MemoryFile file{bytes};
        ReadAll(file);
        EXPECT_LE(file.reads, kTagReadCalls);
    }
}

TEST(ExtinfTitle, TheTextAfterTheFirstComma) {
    struct LineCase {
        const char* name;
        std::string line;
        bool found;
        std::string title;
        bool utf8 = false;       // a line of winamp.m3u8
        bool code_page = true;   // the title is bytes of the code page
    };
    // A line kept in part: its first kTitleLineLimit bytes.
    auto kept = [](const std::string& text, const std::string& last) {
        const std::string head = "#EXTINF:1,";
        return head + std::string(kTitleLineLimit - head.size() - last.size(), 'x') + last;
    };
    const std::vector<LineCase> cases = {
        {"duration and title", "#EXTINF:123,Band - Song", true, "Band - Song"},
        {"a comma in the title", "#EXTINF:-1,Radio, live", true, "Radio, live"},
        {"blanks and controls", "#EXTINF:5,  \tBand\x01Song  ", true, "Band Song  "},
        {"no comma", "#EXTINF:123 Band", false, ""},
        {"another comment", "#EXTM3U", false, ""},
        {"lower case", "#extinf:1,Song", false, ""},
        {"no colon", "#EXTINF-1,Song", false, ""},
        {"bytes of the code page", "#EXTINF:1,Caf\xE9", true, "Caf\xE9"},
        {"empty title", "#EXTINF:1,", true, ""},
        // winamp.m3u8: UTF-8 where it is valid, else bytes of the code page.
        {"UTF-8", "#EXTINF:1,Caf\xC3\xA9", true, "Caf\xC3\xA9", true, false},
        {"no UTF-8 in winamp.m3u8", "#EXTINF:1,Caf\xE9", true, "Caf\xE9", true, true},
        {"a sequence cut by the end of a whole line", "#EXTINF:1,Caf\xC3", true, "Caf\xC3", true, true},
        {"a line kept in part, cut inside a character", kept("", "\xE2\x82"), true,
         std::string(128, 'x'), true, false},
        {"a line kept in part, cut inside a four-byte character", kept("", "\xF0\x9F\x98"), true,
         std::string(128, 'x'), true, false},
        {"a line kept in part, ending with a whole character", kept("", "\xE2\x82\xAC"), true,
         std::string(128, 'x'), true, false},
        {"a line kept in part, three continuation bytes last", kept("", "\x80\x80\x80"), true,
         std::string(128, 'x'), true, true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagText title;
        EXPECT_EQ(ExtinfTitle(c.line.data(), c.line.size(), &title, c.utf8), c.found);
        EXPECT_EQ(title.code_page, c.code_page);
        EXPECT_EQ(Utf8(title), c.title);
    }
}

}  // namespace
