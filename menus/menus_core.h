// Portable part of the menus: no windows.h, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../WinAmpControl/WinAmpControl_core.h"
#include "../tags/tags_core.h"
#include "../text/text_core.h"

constexpr size_t kFieldWidth = 30;
constexpr size_t kTagCaptionLimit = 60;

// Writes the caption made from a tag into `caption` (zero-terminated, at
// most 60 bytes before the zero): the Artist text directly followed by the
// Title text, each its bytes up to the first zero, at most 30. Nothing is
// trimmed or converted. Returns the caption's length; 0 means no caption.
size_t TagCaption(const TrackTag& tag, char (&caption)[kTagCaptionLimit + 1]);

// ---- Captions from the best tag (the Captions=1 setting) -------------------

// "Artist - Title": two fields of at most 128 bytes and the separator.
constexpr size_t kBestCaptionLimit = kTagFieldLimit + 3 + kTagFieldLimit;

// A tag field's text: its characters encoded one by one (or, for text
// already in the code page, taken a character of one or two bytes at a
// time) while they fit in 128 bytes, so that a cut never splits a
// character; then trailing blanks dropped. Gives the length; 0: absent.
size_t TagFieldText(const TagText& field, const CodePage& code_page, char (&text)[kTagFieldLimit + 1]);

// A trailer field as stored: its bytes up to the first zero (at most 30),
// trailing blanks dropped. Gives the length; 0: absent.
size_t TrailerFieldText(const char (&field)[kFieldWidth], char (&text)[kTagFieldLimit + 1]);

// The caption from the best source a track has: the artist and title of its
// own tags when either is there, else the trailer's, else the title the
// playlist's "#EXTINF:" line gives; "Artist - Title", or the one that is
// there alone. Gives the length; 0: none gives one (the caption is then the
// path).
size_t BestTagCaption(const TagTexts& tags, const TrackTag& trailer, const TagText& playlist_title,
                      const CodePage& code_page, char (&caption)[kBestCaptionLimit + 1]);

// The part of it the track file gives: its own tags' artist and title,
// else its trailer's; 0 when neither gives one.
size_t TrackFileCaption(const TagTexts& tags, const TrackTag& trailer, const CodePage& code_page,
                        char (&caption)[kBestCaptionLimit + 1]);

// The part the playlist gives: its "#EXTINF:" title as a caption; 0: none.
size_t PlaylistTitleCaption(const TagText& playlist_title, const CodePage& code_page,
                            char (&caption)[kBestCaptionLimit + 1]);

// An entry of winamp.m3u8 (UTF-8) as its caption when no tag gives one:
// every character, the path's whole length, encoded as the tag fields' are
// ("?" for one the code page lacks; an invalid sequence is one "?"). `out`
// has room for `length` + 1 bytes: no character takes more bytes in an
// ANSI code page than in UTF-8, and one that would is a "?". Gives the
// length written before the zero.
size_t Utf8PathCaption(const char* utf8, size_t length, const CodePage& code_page, char* out);

// Writes the command of playlist item n: "@@@" then n in decimal.
void EntryCommand(int32_t n, char (&command)[16]);

// ---- Captions kept between menus (the KeepCaptions=1 setting) --------------

// What the kept captions may hold of the shell's memory at most: blocks,
// the heap's own bytes for each, and the table of chains.
constexpr size_t kKeptCaptionsLimit = size_t{16} << 20;

// The longest key: a tag byte and a name of 260 UTF-16 units.
constexpr size_t kKeptKeyLimit = 1 + 2 * 260;

struct KeptEntry;

// What each track file gave its caption, by the name it is opened by, with
// the stamp the file had when it was read: a hash table of chains over one
// block per entry, and a list from the entry used last to the one used
// longest ago. Blocks from the C heap; `limit` bounds them all.
struct KeptCaptions {
    KeptEntry** chains = nullptr;
    size_t chain_count = 0;  // 0 or a power of two
    size_t count = 0;
    size_t bytes = 0;  // what the blocks and the table hold, by the limit's count
    size_t limit = kKeptCaptionsLimit;
    KeptEntry* newest = nullptr;
    KeptEntry* oldest = nullptr;
    uint32_t menu = 0;  // the menu being built; entries used in it are not given up for another
};

// A new menu begins: what it has not used yet may make room for it.
void BeginKeptMenu(KeptCaptions* kept);

// What is kept under `key`, or null.
KeptEntry* FindKept(KeptCaptions* kept, const unsigned char* key, size_t key_length);

// The stamp an entry was kept with; its caption (`length` 0: the file gave
// none), valid until the entry is replaced or forgotten.
FileStamp KeptStamp(const KeptEntry* entry);
const char* KeptCaption(const KeptEntry* entry, size_t* length);

// The entry serves this menu: it becomes the newest.
void UseKept(KeptCaptions* kept, KeptEntry* entry);

// Keeps `caption` (`length` bytes, at most kBestCaptionLimit; 0: none)
// under `key` with `stamp`, replacing what was kept there. Makes room by
// giving up what was used longest ago, never an entry this menu used; false
// (and nothing kept under the key) when there is no room or no memory.
bool KeepCaption(KeptCaptions* kept, const unsigned char* key, size_t key_length, const FileStamp& stamp,
                 const char* caption, size_t length);

// Gives up what is kept under `key`, if anything.
void ForgetKept(KeptCaptions* kept, const unsigned char* key, size_t key_length);

// Frees every block; the table is empty afterwards.
void FreeKeptCaptions(KeptCaptions* kept);
