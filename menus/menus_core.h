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

// An entry of winamp.m3u8 (UTF-8) as its caption when no tag gives one:
// every character, the path's whole length, encoded as the tag fields' are
// ("?" for one the code page lacks; an invalid sequence is one "?"). `out`
// has room for `length` + 1 bytes: no character takes more bytes in an
// ANSI code page than in UTF-8, and one that would is a "?". Gives the
// length written before the zero.
size_t Utf8PathCaption(const char* utf8, size_t length, const CodePage& code_page, char* out);

// Writes the command of playlist item n: "@@@" then n in decimal.
void EntryCommand(int32_t n, char (&command)[16]);
