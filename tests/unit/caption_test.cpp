/*
 * Checks two text builders against tables of cases: the caption made from a trailer's artist and
 * title, and the command text made from an entry's number. Each test fills its output with '?'
 * first, so that a missing terminator or an unwritten byte shows up, then compares the whole
 * result with the expected text.
 */
#include "menus/menus_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// A field's 30 bytes: the text, then zeros.
void SetField(char (&field)[kFieldWidth], const std::string& text) {
    // A failed ASSERT leaves only this helper, not the test that called it. A text of full width
    // leaves no zero in the field.
    ASSERT_LE(text.size(), kFieldWidth);
    std::memset(field, 0, kFieldWidth);
    std::memcpy(field, text.data(), text.size());
}

// The text must be no longer than kFieldWidth, or the unsigned subtraction wraps.
std::string Padded(const std::string& text, char pad) { return text + std::string(kFieldWidth - text.size(), pad); }

struct CaptionCase {
    const char* name;
    std::string artist;
    std::string title;
    std::string expected;
};

// The texts with a zero inside give their length, 5, because a plain literal would end at that
// zero and the case would test nothing.
const std::vector<CaptionCase> kCaptionCases = {
    {"artist then title", "Band", "Song", "BandSong"},
    {"blank padding stays", Padded("Band", ' '), Padded("Song", ' '), Padded("Band", ' ') + Padded("Song", ' ')},
    {"no artist", "", "Song", "Song"},
    {"no title", "Band", "", "Band"},
    {"neither", "", "", ""},
    {"text ends at the first zero", std::string("AB\0CD", 5), std::string("EF\0GH", 5), "ABEF"},
    {"full artist", std::string(30, 'A'), "Song", std::string(30, 'A') + "Song"},
    {"full title", "Band", std::string(30, 'T'), "Band" + std::string(30, 'T')},
    {"both full", std::string(30, 'A'), std::string(30, 'T'), std::string(30, 'A') + std::string(30, 'T')},
    {"bytes kept as they are", " \t\x01\xE9", "\xFF" "z ", " \t\x01\xE9\xFF" "z "},
};

TEST(TagCaption, IsArtistThenTitleUntouched) {
    for (const CaptionCase& c : kCaptionCases) {
        SCOPED_TRACE(c.name);
        TrackTag tag;
        // Every byte around the two fields is text too: a caption that reads
        // past a full field picks it up.
        std::memset(&tag, 'x', sizeof(tag));
        std::memcpy(tag.TagId, "TAG", 3);
        SetField(tag.Artist, c.artist);
        SetField(tag.Title, c.title);
        char caption[kTagCaptionLimit + 1];
        std::memset(caption, '?', sizeof(caption));
        size_t length = TagCaption(tag, caption);
        EXPECT_EQ(length, c.expected.size());
        // Stops the test here, since the next lines index and copy the caption by this length.
        ASSERT_LE(length, kTagCaptionLimit);
        EXPECT_EQ(caption[length], '\0');
        EXPECT_EQ(std::string(caption, length), c.expected);
    }
}

struct CommandCase {
    int32_t n;
    const char* expected;
};

// Both ends of the int32_t range are here; the minimum has no positive counterpart in 32 bits, so
// negating it as an int32_t would overflow.
const std::vector<CommandCase> kCommandCases = {
    {1, "@@@1"},
    {27, "@@@27"},
    {100, "@@@100"},
    {0, "@@@0"},
    {std::numeric_limits<int32_t>::max(), "@@@2147483647"},
    {std::numeric_limits<int32_t>::min(), "@@@-2147483648"},
};

TEST(EntryCommand, IsThreeAtSignsAndTheNumber) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.expected);
        // The longest text, "@@@-2147483648", is 14 characters and its zero, so 15 of the 16 bytes
        // are used.
        char command[16];
        std::memset(command, '?', sizeof(command));
        EntryCommand(c.n, command);
        EXPECT_STREQ(command, c.expected);
    }
}

}  // namespace
