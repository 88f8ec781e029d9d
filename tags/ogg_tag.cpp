#include <cstring>

#include "tag_readers.h"

namespace {

constexpr size_t kPageHeaderSize = 27;

// The packets of the file's first logical stream, page after page; pages
// of other streams are stepped over. Page checksums are not checked.
struct OggStream {
    TagWindow* window;
    uint64_t next_page;  // where the page after the current one starts
    uint32_t serial;
    unsigned char lacing[255];
    size_t segments;
    size_t segment;  // the segment being read
    uint32_t left;   // bytes of it not yet read
    uint64_t body;   // where those bytes are
    bool packet_ended;
    bool begins_packet;  // the page is not flagged as going on with a packet
    // A page that begins a packet was reached in the middle of one: that
    // packet ended with the page before, the next begins at this page's
    // first segment.
    bool next_at_page_start;
};

constexpr unsigned char kContinuedPacket = 0x01;  // the page's header type

// Reads the next page of the stream's serial. False at the end of the file,
// on a page that is no page, or on a read that fails.
bool NextPage(OggStream* ogg, bool first) {
    for (;;) {
        const unsigned char* header = WindowFetch(ogg->window, ogg->next_page, kPageHeaderSize);
        if (header == nullptr || std::memcmp(header, "OggS", 4) != 0 || header[4] != 0) return false;
        const uint32_t serial = LittleEndian32(header + 14);
        const size_t segments = header[26];
        const bool continued = (header[5] & kContinuedPacket) != 0;
        const unsigned char* lacing = WindowFetch(ogg->window, ogg->next_page + kPageHeaderSize, segments);
        if (lacing == nullptr) return false;
        uint64_t body_size = 0;
        for (size_t i = 0; i < segments; ++i) body_size += lacing[i];
        const uint64_t body = ogg->next_page + kPageHeaderSize + segments;
        if (first) ogg->serial = serial;
        ogg->next_page = body + body_size;  // always forward: a header is 27 bytes at least
        if (serial != ogg->serial) continue;
        std::memcpy(ogg->lacing, lacing, segments);
        ogg->segments = segments;
        ogg->segment = 0;
        ogg->left = segments > 0 ? ogg->lacing[0] : 0;
        ogg->body = body;
        ogg->begins_packet = !continued;
        if (segments > 0) return true;
    }
}

// Moves to the next segment of the packet being read; false when the packet
// has ended (its last segment was shorter than 255, or it was the last of a
// page and the next page begins a packet) or no page follows.
bool NextSegment(OggStream* ogg) {
    if (ogg->lacing[ogg->segment] < 255) {
        ogg->packet_ended = true;
        return false;
    }
    if (++ogg->segment < ogg->segments) {
        ogg->left = ogg->lacing[ogg->segment];
        return true;
    }
    if (!NextPage(ogg, false)) return false;
    if (ogg->begins_packet) {
        ogg->packet_ended = true;
        ogg->next_at_page_start = true;
        ogg->left = 0;
        return false;
    }
    return true;
}

// Starts the next packet: the segment after the one the last packet ended
// in, or the first of a page that begins one.
bool StartPacket(OggStream* ogg) {
    ogg->packet_ended = false;
    if (ogg->next_at_page_start) {
        ogg->next_at_page_start = false;
        ogg->left = ogg->lacing[0];
        return true;
    }
    if (++ogg->segment < ogg->segments) {
        ogg->left = ogg->lacing[ogg->segment];
        return true;
    }
    return NextPage(ogg, false);
}

bool OggRead(void* context, unsigned char* out, size_t size) {
    auto* ogg = static_cast<OggStream*>(context);
    while (size > 0) {
        if (ogg->left == 0) {
            if (ogg->packet_ended || !NextSegment(ogg)) return false;
            continue;
        }
        size_t take = size < ogg->left ? size : ogg->left;
        const unsigned char* bytes = WindowFetch(ogg->window, ogg->body, take);
        if (bytes == nullptr) return false;
        std::memcpy(out, bytes, take);
        out += take;
        size -= take;
        ogg->left -= static_cast<uint32_t>(take);
        ogg->body += take;
    }
    return true;
}

bool OggSkip(void* context, uint64_t size) {
    auto* ogg = static_cast<OggStream*>(context);
    while (size > 0) {
        if (ogg->left == 0) {
            if (ogg->packet_ended || !NextSegment(ogg)) return false;
            continue;
        }
        uint32_t take = size < ogg->left ? static_cast<uint32_t>(size) : ogg->left;
        size -= take;
        ogg->left -= take;
        ogg->body += take;
    }
    return true;
}

// Walks a copy of the stream over the bytes: the pages ahead are looked at,
// the stream itself does not move.
bool OggHolds(void* context, uint64_t size) {
    OggStream ahead = *static_cast<const OggStream*>(context);
    return OggSkip(&ahead, size);
}

// Steps over the rest of the packet being read.
bool EndPacket(OggStream* ogg) {
    for (;;) {
        ogg->body += ogg->left;
        ogg->left = 0;
        if (ogg->lacing[ogg->segment] < 255) return true;
        if (!NextSegment(ogg)) return ogg->packet_ended;  // ended with its page
    }
}

bool Begins(const unsigned char* bytes, const char* text, size_t size) {
    return std::memcmp(bytes, text, size) == 0;
}

}  // namespace

// The stream's first packet says what it carries: Vorbis ("\x01vorbis"),
// Opus ("OpusHead") or FLAC ("\x7F" "FLAC"). Its comments are the second
// packet: "\x03vorbis" or "OpusTags" then the list, or for FLAC a metadata
// block of type 4 (a header packet of another type is stepped over).
bool ReadOggTexts(TagWindow* window, uint64_t start, TagTexts* texts) {
    OggStream ogg = {};
    ogg.window = window;
    ogg.next_page = start;
    if (!NextPage(&ogg, true)) return false;
    const ByteRun run = {&ogg, OggRead, OggSkip, OggHolds};
    unsigned char id[8];
    if (!OggRead(&ogg, id, sizeof(id))) return true;
    enum { kVorbis, kOpus, kFlac } kind;
    if (Begins(id, "\x01vorbis", 7)) {
        kind = kVorbis;
    } else if (Begins(id, "OpusHead", 8)) {
        kind = kOpus;
    } else if (Begins(id, "\x7F" "FLAC", 5)) {
        kind = kFlac;
    } else {
        return true;
    }
    // Header packets of Ogg FLAC: the first says how many follow; a bound
    // besides the read budget.
    for (int packet = 0; packet < 16; ++packet) {
        if (!EndPacket(&ogg) || !StartPacket(&ogg)) return true;
        unsigned char head[8];
        if (kind == kVorbis) {
            if (!OggRead(&ogg, head, 7) || !Begins(head, "\x03vorbis", 7)) return true;
            ReadVorbisComments(run, texts);
            return true;
        }
        if (kind == kOpus) {
            if (!OggRead(&ogg, head, 8) || !Begins(head, "OpusTags", 8)) return true;
            ReadVorbisComments(run, texts);
            return true;
        }
        if (!OggRead(&ogg, head, 4)) return true;
        if ((head[0] & 0x7Fu) == 4) {
            ReadVorbisComments(run, texts);
            return true;
        }
        if (head[0] & 0x80) return true;  // the last metadata block
    }
    return true;
}
