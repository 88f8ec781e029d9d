// What the tag readers' tests share: a file in memory and readable texts.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tags/tags_core.h"
#include "tests/id3_fixtures.h"

namespace fixtures {

// A file in memory; counts the reads and fails the chosen one.
struct MemoryFile {
    std::string bytes;
    int reads = 0;
    uint64_t bytes_asked = 0;
    int failing_read = 0;  // from 1; 0: none
    size_t piece = 0;      // the most one read gives; 0: what was asked
    bool read_outside = false;

    static size_t Read(void* context, uint64_t offset, unsigned char* buffer, size_t size) {
        auto* file = static_cast<MemoryFile*>(context);
        ++file->reads;
        file->bytes_asked += size;
        if (file->reads == file->failing_read) return 0;
        if (offset > file->bytes.size()) {
            file->read_outside = true;
            return 0;
        }
        size_t got = std::min<uint64_t>(size, file->bytes.size() - offset);
        if (file->piece > 0 && got > file->piece) got = file->piece;
        std::memcpy(buffer, file->bytes.data() + offset, got);
        return got;
    }
    TagFile View() { return TagFile{this, Read, bytes.size()}; }
};

// A field's code points as UTF-8, for readable comparisons; a field in the
// code page as its bytes.
inline std::string Utf8(const TagText& text) {
    std::string out;
    for (size_t i = 0; i < text.count; ++i) {
        uint32_t p = text.points[i];
        if (p < 0x80 || text.code_page) {
            out += static_cast<char>(p);
        } else if (p < 0x800) {
            out += static_cast<char>(0xC0 | (p >> 6));
            out += static_cast<char>(0x80 | (p & 0x3F));
        } else if (p < 0x10000) {
            out += static_cast<char>(0xE0 | (p >> 12));
            out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (p & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (p >> 18));
            out += static_cast<char>(0x80 | ((p >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (p & 0x3F));
        }
    }
    return out;
}

struct Texts {
    std::string artist, title;
    bool operator==(const Texts& other) const { return artist == other.artist && title == other.title; }
};

inline std::ostream& operator<<(std::ostream& out, const Texts& texts) {
    return out << "artist \"" << texts.artist << "\", title \"" << texts.title << "\"";
}

// The largest n in [low, high] at which found(n) holds, found holding up to
// some n and not after it; low when it holds nowhere.
template <class Found>
size_t LastFound(size_t low, size_t high, Found found) {
    while (low < high) {
        size_t middle = low + (high - low + 1) / 2;
        if (found(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// The budget is used to its last call and its last byte by a reader of
// ID3v2 tags: in each family of files, the largest whose title `read` still
// finds is the one whose reads use the budget exactly (one call or one byte
// short would lose it).
inline void ExpectTheBudgetUsedToItsEdge(const std::function<Texts(MemoryFile&)>& read, const std::string& after_tag) {
    const std::string title = Frame23("TIT2", Text(0, std::string("Song\0", 5)));
    // n frames of 5,000 bytes (more than a read brings ahead) before the
    // title: each frame's header is a read of its own.
    auto frames = [&](size_t n) {
        std::string body;
        for (size_t i = 0; i < n; ++i) body += Frame23("APIC", std::string(5000, 'p'));
        return Tag(3, 0, body + title) + after_tag;
    };
    // A whole-tag-unsynchronised tag of n bytes, the title its last frame.
    auto whole = [&](size_t n) { return Tag(3, 0x80, Frame23("APIC", std::string(n - 10 - 10 - title.size(), 'p')) + title); };
    struct EdgeCase {
        const char* name;
        std::function<std::string(size_t)> file;
        size_t low, high;
        bool calls;  // the calls' edge, else the bytes'
    };
    const std::vector<EdgeCase> cases = {
        {"frames before the title, one read each", frames, 1, 60, true},
        {"a whole-tag-unsynchronised tag", whole, kTagReadLimit - 8192, kTagReadLimit + 8192, false},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = [&](size_t n) {
            MemoryFile file{c.file(n)};
            return read(file).title == "Song";
        };
        const size_t last = LastFound(c.low, c.high, found);
        ASSERT_TRUE(found(last));
        ASSERT_LT(last, c.high);
        MemoryFile file{c.file(last)};
        read(file);
        if (c.calls) {
            EXPECT_EQ(file.reads, kTagReadCalls);
        } else {
            EXPECT_EQ(file.bytes_asked, kTagReadLimit);
        }
    }
}

}  // namespace fixtures
