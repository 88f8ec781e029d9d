// Hand-made track files for the tag tests, natively and under Wine: ID3v2
// tags of each version, their frames and text encodings, and ID3v1 trailers.
#pragma once
#include <cstdint>
#include <string>

namespace fixtures {

inline std::string Syncsafe(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
    return bytes;
}

inline std::string BigEndian(uint32_t value, int width) {
    std::string bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

// The tag: "ID3", the version, revision 0, the flags, the syncsafe size of
// `body` (or `size` when given), then `body`.
inline std::string Tag(int version, unsigned char flags, const std::string& body, int64_t size = -1) {
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           Syncsafe(static_cast<uint32_t>(size >= 0 ? size : static_cast<int64_t>(body.size()))) + body;
}

inline std::string Frame22(const std::string& id, const std::string& data) {
    return id + BigEndian(static_cast<uint32_t>(data.size()), 3) + data;
}

inline std::string Frame23(const std::string& id, const std::string& data, unsigned char format_flags = 0) {
    return id + BigEndian(static_cast<uint32_t>(data.size()), 4) + '\0' + static_cast<char>(format_flags) + data;
}

// `plain_size`: the size as a plain 32-bit number, as some writers put it.
inline std::string Frame24(const std::string& id, const std::string& data, unsigned char format_flags = 0,
                           bool plain_size = false) {
    uint32_t size = static_cast<uint32_t>(data.size());
    return id + (plain_size ? BigEndian(size, 4) : Syncsafe(size)) + '\0' + static_cast<char>(format_flags) + data;
}

// A text frame's data: the encoding byte, then the text's bytes.
inline std::string Text(int encoding, const std::string& bytes) {
    return static_cast<char>(encoding) + bytes;
}

// UTF-16 of the given code units, little- or big-endian, optionally after a
// byte-order mark.
inline std::string Utf16(const std::u16string& units, bool big_endian, bool mark) {
    std::string bytes;
    auto put = [&](char16_t unit) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    };
    if (mark) put(0xFEFF);
    for (char16_t unit : units) put(unit);
    return bytes;
}

// Inserts a zero after every 0xFF, as an unsynchronising writer does.
inline std::string Unsynchronise(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        out += c;
        if (static_cast<unsigned char>(c) == 0xFF) out += '\0';
    }
    return out;
}

// A 128-byte ID3v1 trailer with the given title and artist, zero-padded.
inline std::string Trailer(const std::string& title, const std::string& artist) {
    std::string trailer(128, '\0');
    trailer.replace(0, 3, "TAG");
    trailer.replace(3, title.size() < 30 ? title.size() : 30, title.substr(0, 30));
    trailer.replace(33, artist.size() < 30 ? artist.size() : 30, artist.substr(0, 30));
    trailer[127] = 12;
    return trailer;
}

// Audio-like bytes: none of them starts a tag or a frame.
inline std::string Audio(size_t size) {
    return std::string(size, '\x55');
}

}  // namespace fixtures
