#include "WinAmpControl/WinAmpControl_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Trailer = std::array<unsigned char, kTrailerSize>;

// A trailer whose every byte differs from its neighbours, so a field copied
// to the wrong place or left out shows up.
Trailer PatternTrailer(const char id[3], unsigned char genre) {
    Trailer trailer;
    for (size_t i = 0; i < trailer.size(); ++i) trailer[i] = static_cast<unsigned char>(i * 7 + 1);
    std::memcpy(trailer.data(), id, 3);
    trailer[127] = genre;
    return trailer;
}

Trailer BytesOf(const TrackTag& tag) {
    Trailer bytes;
    std::memcpy(bytes.data(), &tag, sizeof(tag));
    return bytes;
}

Trailer ClearedBytes() {
    Trailer bytes{};
    bytes[0] = 'N';
    bytes[1] = 'O';
    bytes[127] = 126;
    return bytes;
}

TEST(TrackTag, ClearedTagIsNoTagWithEmptyFieldsAndTheLastGenre) {
    TrackTag tag;
    std::memset(&tag, 0xA5, sizeof(tag));
    ClearTrackTag(&tag);
    EXPECT_EQ(BytesOf(tag), ClearedBytes());
}

struct TrailerCase {
    const char* id;  // the first three bytes
    unsigned char genre;
    bool is_tag;
    unsigned char expected_genre;
};

const std::vector<TrailerCase> kTrailerCases = {
    {"TAG", 0, true, 0},
    {"TAG", 17, true, 17},
    {"TAG", 126, true, 126},
    {"TAG", 127, true, 126},
    {"TAG", 200, true, 126},
    {"TAG", 255, true, 126},
    {"TAg", 17, false, 126},
    {"tag", 17, false, 126},
    {"Tag", 17, false, 126},
    {"TA\0", 17, false, 126},
    {"\0AG", 17, false, 126},
    {" TA", 17, false, 126},
    {"NO\0", 17, false, 126},
    {"TAH", 17, false, 126},
};

TEST(TrackTag, TakesATrailerOnlyWhenItBeginsWithTag) {
    for (const TrailerCase& c : kTrailerCases) {
        SCOPED_TRACE(std::string("id \"") + std::string(c.id, 3) + "\" genre " + std::to_string(c.genre));
        Trailer trailer = PatternTrailer(c.id, c.genre);
        // An exact-size heap copy, so a read past the 128 bytes shows up.
        std::vector<unsigned char> heap(trailer.begin(), trailer.end());

        // The tag held another track's data before.
        TrackTag tag;
        Trailer earlier = PatternTrailer("TAG", 3);
        std::reverse(earlier.begin() + 3, earlier.end());
        std::memcpy(&tag, earlier.data(), sizeof(tag));

        EXPECT_EQ(TrackTagFromTrailer(heap.data(), &tag), c.is_tag);
        Trailer expected = c.is_tag ? trailer : ClearedBytes();
        expected[127] = c.expected_genre;
        EXPECT_EQ(BytesOf(tag), expected);
    }
}

}  // namespace
