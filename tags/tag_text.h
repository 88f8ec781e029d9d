// The tag readers' text: a value's bytes in the encodings tags use, into a
// TagText (see tags_core.h for its rules), through the decoders of
// text/text_core.h (portable).
#pragma once
#include <cstddef>
#include <cstdint>

#include "../text/text_core.h"
#include "tags_core.h"

struct ByteRun;

// Adds one character to a field; false once the field is full.
bool AddPoint(TagText* text, uint32_t point);

// Each stops at a zero character (the end of the first value) or the end
// of the bytes, and adds to what `text` holds.
void DecodeLatin1(Cursor* cursor, TagText* text);
// Each maximal invalid subpart of a sequence gives one U+FFFD.
void DecodeUtf8(Cursor* cursor, TagText* text);
// In the given byte order, or, with `mark_decides`, the one a leading
// byte-order mark gives.
void DecodeUtf16(Cursor* cursor, TagText* text, bool big_endian, bool mark_decides);

// ---- A field read whole ------------------------------------------------------

// How a value's bytes are text. Utf8OrCodePage: UTF-8 when the whole value
// is valid UTF-8, else bytes of the system's code page (what Windows tools
// write in RIFF INFO and AIFF text chunks).
enum class TextEncoding { Latin1, Utf8, Utf16Le, Utf16Be, Utf8OrCodePage };

// Every reader's values go through these, whatever their length: the
// field is the value's first 128 characters after its leading blanks (up
// to its first zero), read in pieces as far as that needs, so that no
// character is cut in two at a piece's end and blanks before the text do
// not use up the field. Each replaces what `text` held.
//
// `size` bytes from a run (an Ogg packet, a FLAC block): reads what the
// field needs, then skips the rest; false when the run ends first (then
// nothing is decoded: a value past its run is no value) or a read fails
// (what was decoded stands). Utf8OrCodePage is not taken here.
bool ReadRunText(const ByteRun& run, uint64_t size, TextEncoding encoding, TagText* text);

// `size` bytes of the file at `offset`, through the window, within the
// file's budget. Utf8OrCodePage reads the value twice: to judge it (as far
// as the budget lets it be read), then to decode it.
struct TagWindow;
void ReadWindowText(TagWindow* window, uint64_t offset, uint64_t size, TextEncoding encoding, TagText* text);
