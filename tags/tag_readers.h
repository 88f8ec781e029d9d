// Inside the tag readers: the window they read through, the byte runs a
// Vorbis comment list is read from, and one reader per format. Each reader
// gets the window on the file (already under the file's budget) and where
// its format starts, and gives true when it found its format there (whether
// or not the tag held an artist or a title).
#pragma once
#include <cstddef>
#include <cstdint>

#include "tags_core.h"

// ---- The window -------------------------------------------------------------

// Bytes of the file held on the stack: a fetch that is not held reads 4 KiB
// (or what is left of the file) from the offset asked for.
constexpr size_t kWindowSize = 4096;

struct TagWindow {
    const TagFile* file;
    uint64_t start;
    size_t length;
    unsigned char bytes[kWindowSize];
};

void WindowBegin(TagWindow* window, const TagFile* file);

// Points at `size` (at most kWindowSize) bytes at `offset`; null when they
// are past the file or cannot be read.
const unsigned char* WindowFetch(TagWindow* window, uint64_t offset, size_t size);

// Points at `size` bytes at `offset` when the window holds them; null
// otherwise (nothing is read).
const unsigned char* WindowHeld(const TagWindow* window, uint64_t offset, size_t size);

uint16_t LittleEndian16(const unsigned char* p);
uint32_t LittleEndian32(const unsigned char* p);
uint64_t LittleEndian64(const unsigned char* p);
uint32_t BigEndian32(const unsigned char* p);
uint64_t BigEndian64(const unsigned char* p);
uint32_t Syncsafe(const unsigned char* p);  // ID3v2's sizes: 7 bits a byte

// A part of a file seen as a file of its own (an ID3v2 tag in a chunk).
struct TagFilePart {
    const TagFile* file;
    uint64_t offset;
};
TagFile PartOfFile(TagFilePart* part, uint64_t offset, uint64_t size);

// ---- Vorbis comments ----------------------------------------------------------

// A run of bytes read in order: a FLAC block lies in one piece, an Ogg
// packet is spread over pages. `read` takes exactly `size` (at most
// kWindowSize) bytes, `skip` steps over them; false when the run ends first
// or a read fails. `holds` tells, without moving on, whether `size` more
// bytes lie within the run (false too when that cannot be read).
struct ByteRun {
    void* context;
    bool (*read)(void* context, unsigned char* out, size_t size);
    bool (*skip)(void* context, uint64_t size);
    bool (*holds)(void* context, uint64_t size);
};

// The first ARTIST= and TITLE= comments (the name in any ASCII letter
// case; UTF-8) of a Vorbis comment list: vendor, count, comments. What came
// before a run that ends early stands.
void ReadVorbisComments(const ByteRun& run, TagTexts* texts);

// A run over [offset, end) of the file, through a window.
struct FileRun {
    TagWindow* window;
    uint64_t position;
    uint64_t end;
};
ByteRun FileByteRun(FileRun* run);

// ---- The formats --------------------------------------------------------------

// ReadId3v2Texts with the file's first `head_length` bytes already read.
void ReadId3v2TextsAfter(const TagFile& file, const unsigned char* head, size_t head_length, TagTexts* texts);

// Each reads through the window (of the file under its budget).
bool ReadFlacTexts(TagWindow* window, uint64_t start, TagTexts* texts);
bool ReadOggTexts(TagWindow* window, uint64_t start, TagTexts* texts);
bool ReadMp4Texts(TagWindow* window, uint64_t start, TagTexts* texts);
bool ReadAsfTexts(TagWindow* window, uint64_t start, TagTexts* texts);
bool ReadRiffTexts(TagWindow* window, uint64_t start, TagTexts* texts);  // WAV and AIFF
bool ReadApeTexts(TagWindow* window, TagTexts* texts);                   // at the end
