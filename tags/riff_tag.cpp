#include <cstring>

#include "tag_readers.h"
#include "tag_text.h"

namespace {

constexpr uint64_t kChunkHeaderSize = 8;

struct ChunkWalk {
    TagWindow* window;
    bool big_endian;  // AIFF
    uint64_t position;
    uint64_t end;
};

// The next chunk: its id and where its data lies. Chunks are padded to an
// even size. False at the end, or at a chunk that runs past its parent.
bool NextChunk(ChunkWalk* walk, char (&id)[4], uint64_t* data, uint64_t* size) {
    if (walk->end < walk->position || walk->end - walk->position < kChunkHeaderSize) return false;
    const unsigned char* header = WindowFetch(walk->window, walk->position, kChunkHeaderSize);
    if (header == nullptr) return false;
    std::memcpy(id, header, 4);
    *size = walk->big_endian ? BigEndian32(header + 4) : LittleEndian32(header + 4);
    *data = walk->position + kChunkHeaderSize;
    if (*size > walk->end - *data) return false;
    walk->position = *data + *size + (*size & 1);
    return true;
}

// A text chunk's value (zero-terminated or not).
void ReadChunkText(TagWindow* window, uint64_t data, uint64_t size, TagText* text) {
    ReadWindowText(window, data, size, TextEncoding::Utf8OrCodePage, text);
}

// Which of a file's text items were met: a field is its first item,
// whatever that holds (an empty or all-blank one leaves the field absent).
struct ItemsMet {
    bool artist;
    bool title;
};

// A text item into its field when it is the first of its kind.
void ReadFirstItem(TagWindow* window, uint64_t data, uint64_t size, bool* met, TagText* text) {
    if (*met) return;
    *met = true;
    ReadChunkText(window, data, size, text);
}

// The artist and title of a LIST chunk of type INFO: IART and INAM.
void ReadInfoList(TagWindow* window, uint64_t data, uint64_t size, ItemsMet* met, TagTexts* texts) {
    const unsigned char* type = WindowFetch(window, data, 4);
    if (size < 4 || type == nullptr || std::memcmp(type, "INFO", 4) != 0) return;
    ChunkWalk walk = {window, false, data + 4, data + size};
    char id[4];
    uint64_t item, item_size;
    while (NextChunk(&walk, id, &item, &item_size)) {
        if (std::memcmp(id, "IART", 4) == 0) {
            ReadFirstItem(window, item, item_size, &met->artist, &texts->artist);
        } else if (std::memcmp(id, "INAM", 4) == 0) {
            ReadFirstItem(window, item, item_size, &met->title, &texts->title);
        }
    }
}

}  // namespace

// WAV ("RIFF", a little-endian size, "WAVE") and AIFF ("FORM", big-endian,
// "AIFF" or "AIFC"): the chunks are walked by size, the audio stepped over.
// An ID3v2 tag in an "id3 " or "ID3 " chunk comes first; else WAV's LIST
// INFO chunk, or AIFF's AUTH and NAME chunks.
bool ReadRiffTexts(TagWindow* window, uint64_t start, TagTexts* texts) {
    const TagFile& file = *window->file;
    const unsigned char* head = WindowFetch(window, start, 12);
    if (head == nullptr) return false;
    bool aiff;
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        aiff = false;
    } else if (std::memcmp(head, "FORM", 4) == 0 &&
               (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0)) {
        aiff = true;
    } else {
        return false;
    }
    const uint64_t form_size = aiff ? BigEndian32(head + 4) : LittleEndian32(head + 4);
    uint64_t end = start + 8 + form_size;
    if (end > file.size) end = file.size;  // writers that never fixed the size up
    ChunkWalk walk = {window, aiff, start + 12, end};
    TagTexts own;
    ClearTagTexts(&own);
    ItemsMet met = {false, false};
    char id[4];
    uint64_t data, size;
    while (NextChunk(&walk, id, &data, &size)) {
        if (std::memcmp(id, "id3 ", 4) == 0 || std::memcmp(id, "ID3 ", 4) == 0) {
            TagFilePart part = {&file, 0};
            TagFile tag = PartOfFile(&part, data, size);
            ReadId3v2Texts(tag, texts);
            if (HasTagText(*texts)) return true;
        } else if (!aiff && std::memcmp(id, "LIST", 4) == 0) {
            ReadInfoList(window, data, size, &met, &own);
        } else if (aiff && std::memcmp(id, "AUTH", 4) == 0) {
            ReadFirstItem(window, data, size, &met.artist, &own.artist);
        } else if (aiff && std::memcmp(id, "NAME", 4) == 0) {
            ReadFirstItem(window, data, size, &met.title, &own.title);
        }
    }
    *texts = own;
    return true;
}
