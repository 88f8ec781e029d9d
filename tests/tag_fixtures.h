// Hand-made track files of the other tag formats, natively and under Wine:
// FLAC metadata blocks, Ogg pages, MP4 boxes, ASF objects, RIFF and AIFF
// chunks, APEv2 items, and the Vorbis comment lists inside some of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "id3_fixtures.h"

namespace fixtures {

inline std::string LittleEndian(uint64_t value, int width) {
    std::string bytes(width, '\0');
    for (int i = 0; i < width; ++i) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

inline std::string BigEndian64(uint64_t value) {
    return BigEndian(static_cast<uint32_t>(value >> 32), 4) + BigEndian(static_cast<uint32_t>(value), 4);
}

// ---- Vorbis comments, FLAC, Ogg ----------------------------------------------------

inline std::string VorbisComments(const std::vector<std::string>& comments, const std::string& vendor = "tester") {
    std::string list = LittleEndian(vendor.size(), 4) + vendor + LittleEndian(comments.size(), 4);
    for (const std::string& comment : comments) list += LittleEndian(comment.size(), 4) + comment;
    return list;
}

// A metadata block: the last-block flag, the type, a 24-bit size (or `size`).
inline std::string FlacBlock(int type, const std::string& data, bool last = false, int64_t size = -1) {
    uint32_t stored = static_cast<uint32_t>(size >= 0 ? size : static_cast<int64_t>(data.size()));
    return static_cast<char>((last ? 0x80 : 0) | type) + BigEndian(stored, 3) + data;
}

inline std::string FlacStreamInfo() {
    return FlacBlock(0, std::string(34, '\x11'));
}

// Ogg pages of one logical stream carrying `packets`, at most
// `segments_per_page` lacing values a page, so that a long packet goes on
// over several pages (which then end no packet: granule position -1).
inline std::string OggStream(const std::vector<std::string>& packets, uint32_t serial = 0x1234,
                             size_t segments_per_page = 255) {
    std::vector<unsigned char> lacing;
    std::string body;
    for (const std::string& packet : packets) {
        size_t left = packet.size();
        for (;;) {
            size_t take = left < 255 ? left : 255;
            lacing.push_back(static_cast<unsigned char>(take));
            if (take < 255) break;
            left -= 255;
        }
        body += packet;
    }
    std::string pages;
    size_t segment = 0, offset = 0;
    uint32_t sequence = 0;
    bool continued = false;
    while (segment < lacing.size()) {
        size_t count = lacing.size() - segment < segments_per_page ? lacing.size() - segment : segments_per_page;
        std::string table, page_body;
        for (size_t i = 0; i < count; ++i) {
            table += static_cast<char>(lacing[segment + i]);
            page_body += body.substr(offset, lacing[segment + i]);
            offset += lacing[segment + i];
        }
        unsigned char type = static_cast<unsigned char>((continued ? 1 : 0) | (sequence == 0 ? 2 : 0));
        // A page on which no packet ends has the granule position -1.
        const bool ends_none = lacing[segment + count - 1] == 255;
        pages += std::string("OggS") + '\0' + static_cast<char>(type) + std::string(8, ends_none ? '\xFF' : '\0') +
                 LittleEndian(serial, 4) + LittleEndian(sequence, 4) + std::string(4, '\0') +
                 static_cast<char>(count) + table + page_body;
        continued = lacing[segment + count - 1] == 255;
        segment += count;
        ++sequence;
    }
    return pages;
}

// One Ogg page: `type` its header type (1: it goes on with a packet, 2: the
// stream's first page), then the lacing values and the body as given.
inline std::string OggPage(uint32_t serial, uint32_t sequence, unsigned char type,
                           const std::vector<unsigned char>& lacing, const std::string& body) {
    std::string table(lacing.begin(), lacing.end());
    return std::string("OggS") + '\0' + static_cast<char>(type) + std::string(8, '\0') + LittleEndian(serial, 4) +
           LittleEndian(sequence, 4) + std::string(4, '\0') + static_cast<char>(lacing.size()) + table + body;
}

inline std::string VorbisIdentification() {
    return "\x01vorbis" + std::string(23, '\0');
}

inline std::string VorbisCommentPacket(const std::vector<std::string>& comments) {
    return "\x03vorbis" + VorbisComments(comments) + '\x01';
}

inline std::string OpusHead() {
    return "OpusHead\x01\x02" + std::string(9, '\0');
}

inline std::string OpusTags(const std::vector<std::string>& comments) {
    return "OpusTags" + VorbisComments(comments);
}

// An Opus file whose comment packet (ARTIST=Band, a 2-byte "X=" comment
// of `fill` bytes, then TITLE=Song with a length one byte too large) runs
// over 31 pages of 1 to 6 full segments, three pages of a second stream
// among them and one before; it ends with its last page (a multiple of 255
// bytes: no lacing value below 255 ends it, the next page of the stream is
// not flagged as going on with it), and audio pages follow.
inline std::string OpusCommentsEndingWithAPage() {
    const std::string head = "OpusHead\x01\x02" + std::string(246, '\0');  // 256 bytes
    const std::string other = OggPage(0x9999, 0, 2, {40}, "\x80theora" + std::string(33, '\0'));
    std::string file = OggPage(0x1234, 0, 2, {255, 1}, head) + other;
    const std::string title = "TITLE=Song";
    const std::string start = "OpusTags" + LittleEndian(6, 4) + "tester" + LittleEndian(3, 4) + LittleEndian(11, 4) +
                              "ARTIST=Band";
    const std::string end = LittleEndian(title.size() + 1, 4) + title;
    const size_t segments = 106;  // 1 + (page % 6) over 31 pages
    const size_t fill = segments * 255 - start.size() - 4 - 2 - end.size();
    const std::string packet = start + LittleEndian(fill + 2, 4) + "X=" + std::string(fill, 'x') + end;
    size_t at = 0;
    uint32_t sequence = 1;
    for (size_t page = 0; page < 31; ++page) {
        const size_t count = 1 + page % 6;
        file += OggPage(0x1234, sequence++, page == 0 ? 0 : 1, std::vector<unsigned char>(count, 255),
                        packet.substr(at, count * 255));
        at += count * 255;
        if (page == 4 || page == 11 || page == 23) {
            file += OggPage(0x9999, sequence, 0, {100}, std::string(100, 'v'));
        }
    }
    for (int audio = 0; audio < 2; ++audio) {
        file += OggPage(0x1234, sequence++, 0, {200}, "Z" + std::string(199, 'a'));
    }
    return file;
}

// ---- MP4 -------------------------------------------------------------------

inline std::string Box(const std::string& type, const std::string& payload) {
    return BigEndian(static_cast<uint32_t>(8 + payload.size()), 4) + type + payload;
}

// A box with a 64-bit size (a size field of 1).
inline std::string LargeBox(const std::string& type, const std::string& payload) {
    return BigEndian(1, 4) + type + BigEndian64(16 + payload.size()) + payload;
}

// An ilst item with its data box: type 1 UTF-8, 2 UTF-16 big-endian.
inline std::string Mp4Item(const std::string& type, uint32_t data_type, const std::string& value) {
    return Box(type, Box("data", BigEndian(data_type, 4) + std::string(4, '\0') + value));
}

inline std::string Ftyp() {
    return Box("ftyp", "M4A " + BigEndian(0, 4) + "M4A mp42isom");
}

// moov > udta > meta (a full box unless `plain_meta`) > ilst > items.
inline std::string Mp4Moov(const std::string& items, bool plain_meta = false) {
    std::string meta = (plain_meta ? "" : std::string(4, '\0')) + Box("hdlr", std::string(25, '\0')) + Box("ilst", items);
    return Box("moov", Box("mvhd", std::string(100, '\0')) + Box("udta", Box("meta", meta)));
}

// ---- ASF ---------------------------------------------------------------------

const char kAsfHeaderGuid[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kAsfContentGuid[] = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kAsfFileGuid[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";

inline std::string AsfObject(const char* guid, const std::string& data) {
    return std::string(guid, 16) + LittleEndian(24 + data.size(), 8) + data;
}

// The Content Description Object; title and author as UTF-16LE bytes.
inline std::string AsfContent(const std::string& title, const std::string& author) {
    return AsfObject(kAsfContentGuid, LittleEndian(title.size(), 2) + LittleEndian(author.size(), 2) +
                                          std::string(6, '\0') + title + author);
}

inline std::string AsfHeader(const std::vector<std::string>& objects) {
    std::string body;
    for (const std::string& object : objects) body += object;
    return std::string(kAsfHeaderGuid, 16) + LittleEndian(30 + body.size(), 8) + LittleEndian(objects.size(), 4) +
           "\x01\x02" + body;
}

// ---- RIFF, AIFF --------------------------------------------------------------

inline std::string Chunk(const std::string& id, const std::string& data, bool big_endian = false) {
    std::string size = big_endian ? BigEndian(static_cast<uint32_t>(data.size()), 4) : LittleEndian(data.size(), 4);
    return id + size + data + (data.size() % 2 == 1 ? std::string(1, '\0') : "");
}

inline std::string Wav(const std::string& chunks) {
    return "RIFF" + LittleEndian(4 + chunks.size(), 4) + "WAVE" + chunks;
}

inline std::string WavFormat() {
    return Chunk("fmt ", std::string(16, '\x01'));
}

inline std::string InfoList(const std::string& artist, const std::string& title) {
    return Chunk("LIST", "INFO" + Chunk("IART", artist + '\0') + Chunk("INAM", title + '\0'));
}

inline std::string Aiff(const std::string& chunks, const std::string& type = "AIFF") {
    return "FORM" + BigEndian(static_cast<uint32_t>(4 + chunks.size()), 4) + type + chunks;
}

// ---- APEv2 -------------------------------------------------------------------

// An item; flags 0: UTF-8 text, 2: binary.
inline std::string ApeItem(const std::string& key, const std::string& value, uint32_t flags = 0) {
    return LittleEndian(value.size(), 4) + LittleEndian(flags, 4) + key + '\0' + value;
}

// The items and the 32-byte footer ("APETAGEX", the version, the size of
// the items and the footer, the item count).
inline std::string ApeTag(const std::vector<std::string>& items, uint32_t version = 2000) {
    std::string body;
    for (const std::string& item : items) body += item;
    return body + "APETAGEX" + LittleEndian(version, 4) + LittleEndian(body.size() + 32, 4) +
           LittleEndian(items.size(), 4) + std::string(12, '\0');
}

}  // namespace fixtures
