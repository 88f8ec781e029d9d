// Portable part of the tag readers: no windows.h, no I/O of their own. Each
// format's reader reads the file only through TagFile, within one budget
// for all the sources of a file, and skips what the caption does not need
// (pictures, media data) by offset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../WinAmpControl/WinAmpControl_core.h"

// A track file as the tag readers see it. `read` reads up to `size` bytes at
// `offset` from the file's start into `buffer` and gives how many came (0 on
// a failure).
struct TagFile {
    void* context;
    size_t (*read)(void* context, uint64_t offset, unsigned char* buffer, size_t size);
    uint64_t size;  // the file's size in bytes
    // Set by a read that failed or came short within the file, and by a
    // reader that was refused memory: what was read is not all the file
    // holds. May be null.
    bool* shortfall = nullptr;
};

// Marks `file`'s reading as short of what it holds (TagFile::shortfall).
inline void NoteShortfall(const TagFile& file) {
    if (file.shortfall != nullptr) *file.shortfall = true;
}

// What one file may cost, whatever its tags say, all sources together.
constexpr uint64_t kTagReadLimit = 1 << 20;  // bytes read
constexpr int kTagReadCalls = 32;            // calls of TagFile::read
constexpr size_t kTextFrameLimit = 64 * 1024;  // a larger ID3v2 artist or title frame is ignored

// A caption field is at most 128 bytes of the system's code page, so at most
// 128 characters of it are ever needed.
constexpr size_t kTagFieldLimit = 128;

// One text field of a tag: the first value of its frame, comment or item,
// control characters (below 32) turned into blanks, leading blanks dropped,
// at most kTagFieldLimit of them. Unicode code points, U+FFFD for each
// invalid sequence; or, with `code_page`, bytes of the system's code page
// as a file or the player wrote them. `count` 0: the field is absent (or
// empty, or all blanks).
struct TagText {
    uint32_t points[kTagFieldLimit];
    size_t count;
    bool code_page;
};

struct TagTexts {
    TagText artist;
    TagText title;
};

void ClearTagTexts(TagTexts* texts);
bool HasTagText(const TagTexts& texts);

// Reads the artist and title of the ID3v2 tag (versions 2.2 to 2.4) at the
// start of the file. Both come back empty when the file has no such tag or
// it cannot be read; what was read before a bad frame or a failed read
// stands. The file is read 4 KiB at a time into a window on the stack; only
// a text frame larger than that, or a tag unsynchronised as a whole (read
// whole), takes a block of the C heap, and no block means no ID3v2 text.
void ReadId3v2Texts(const TagFile& file, TagTexts* texts);

// Reads the artist and title of a track file from its own tags, chosen by
// what the file holds: an ID3v2 tag at the start; then, when that gives
// neither, the format found at the start or right after the ID3v2 tag
// (FLAC, Ogg Vorbis/Opus/FLAC, MP4, ASF, WAV, AIFF); then an APEv2 tag at
// the end. The first source that gives an artist or a title wins. At most
// kTagReadCalls reads and kTagReadLimit bytes for all of them together.
void ReadFileTagTexts(const TagFile& file, TagTexts* texts);

// The same, and when the tags give neither, the file's ID3v1 trailer into
// *trailer (cleared when it has none): from the bytes already read for the
// APEv2 footer, which hold the file's end, else with one read of its 128
// bytes outside the budget.
void ReadFileTags(const TagFile& file, TagTexts* texts, TrackTag* trailer);

// The text of a playlist's "#EXTINF:" line after its first comma, bytes of
// the code page with control bytes as blanks and leading blanks dropped, as
// a title; `line` without its line end. With `utf8` (a line of winamp.m3u8)
// a text that is valid UTF-8 gives its characters (a sequence cut by the end
// of a line kept in part, kTitleLineLimit bytes, left out), any other text
// its bytes as before. Gives false (and an empty title) for a line that is
// no "#EXTINF:" line or has no comma.
bool ExtinfTitle(const char* line, size_t length, TagText* title, bool utf8 = false);
