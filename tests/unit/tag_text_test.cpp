// The text decoders every tag reader uses, at the edges of each encoding's
// ranges: the first and last lead bytes of each UTF-8 length, the limits of
// the second byte after E0, ED, F0 and F4, the surrogates of UTF-16, and
// which values are judged UTF-8.
#include "tags/tag_text.h"
#include "tests/unit/tag_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::Utf8;

std::vector<uint32_t> Points(const TagText& text) {
    return std::vector<uint32_t>(text.points, text.points + text.count);
}

constexpr uint32_t R = kReplacement;

struct Utf8Case {
    std::string bytes;
    std::vector<uint32_t> points;  // as decoded
    bool valid;                    // judged UTF-8 as a whole
};

// "x" before each sequence keeps a replacement from being a leading blank
// and shows where the sequence ends.
const std::vector<Utf8Case> kUtf8Cases = {
    {"x\x7F", {'x', 0x7F}, true},
    {"x\x80", {'x', R}, false},
    {"x\xC1\xBF", {'x', R, R}, false},
    {"x\xC2\x80", {'x', 0x80}, true},
    {"x\xDF\xBF", {'x', 0x7FF}, true},
    {"x\xC2\x7F", {'x', R, 0x7F}, false},
    {"x\xC2\xC0", {'x', R, R}, false},
    {"x\xE0\x9F\xBF", {'x', R, R, R}, false},
    {"x\xE0\xA0\x80", {'x', 0x800}, true},
    {"x\xE1\x80\x80", {'x', 0x1000}, true},
    {"x\xEC\xBF\xBF", {'x', 0xCFFF}, true},
    {"x\xED\x9F\xBF", {'x', 0xD7FF}, true},
    {"x\xED\xA0\x80", {'x', R, R, R}, false},
    {"x\xEE\x80\x80", {'x', 0xE000}, true},
    {"x\xEF\xBF\xBF", {'x', 0xFFFF}, true},
    {"x\xEF\xBF\x7F", {'x', R, 0x7F}, false},
    {"x\xE1\x80\xC0", {'x', R, R}, false},
    {"x\xF0\x8F\xBF\xBF", {'x', R, R, R, R}, false},
    {"x\xF0\x90\x80\x80", {'x', 0x10000}, true},
    {"x\xF1\x80\x80\x80", {'x', 0x40000}, true},
    {"x\xF3\xBF\xBF\xBF", {'x', 0xFFFFF}, true},
    {"x\xF4\x8F\xBF\xBF", {'x', 0x10FFFF}, true},
    {"x\xF4\x90\x80\x80", {'x', R, R, R, R}, false},
    {"x\xF5\x80\x80\x80", {'x', R, R, R, R}, false},
    {"x\xFF", {'x', R}, false},
    // Cut by the value's end, then by the next lead byte.
    {"x\xE1\x80", {'x', R}, false},
    {"x\xF1\x80\x80", {'x', R}, false},
    {"x\xE1\x80" "a", {'x', R, 'a'}, false},
    // A zero ends the value: what follows is not judged.
    {std::string("x\0\xFF", 3), {'x'}, true},
    // Control characters are blanks; 32 and above are themselves.
    {"x\x1F!", {'x', ' ', '!'}, true},
    {"!x", {'!', 'x'}, true},
};

TEST(TagText, Utf8AtTheEdgesOfEachRange) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        TagText text = {};
        Cursor cursor = PlainCursor(data, c.bytes.size());
        DecodeUtf8(&cursor, &text);
        EXPECT_EQ(Points(text), c.points);
        EXPECT_EQ(IsUtf8Text(data, c.bytes.size()), c.valid);
    }
}

// What is left of bytes whose end may cut a UTF-8 sequence: the cut
// sequence goes, whole ones and other bytes stay.
TEST(TagText, ACutSequenceAtTheEnd) {
    struct Case {
        std::string bytes;
        size_t kept;
    };
    const std::vector<Case> cases = {
        {"", 0},           {"a", 1},         {"\xC3", 0},          {"a\xC3", 1},
        {"a\xC3\xA9", 3},  {"a\xE2\x82", 1},  {"a\xE2\x82\xAC", 4},  {"a\xF0\x9F\x98", 1},
        {"a\xF0\x9F\x98\x80", 5},         {"a\xF0\x9F", 1},      {"\x80\x80\x80\x80", 4},
        {"a\x80\x80\x80", 4},              {"\xC3\x80\x80", 3},
        // The edges of each kind of byte: 80 and BF continue, C0 leads; DF
        // leads two bytes, E0 and EF three, F0 four.
        {"a\xE2\x80", 1},   {"a\xE2\xBF", 1},   {"a\xC0", 1},          {"a\xDF\x80", 3},
        {"a\xE0\xA0", 1},   {"a\xEF\xBF\xBF", 4}, {"a\xF0\x90\x80", 1},   {"\xE2\x7F", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(WithoutCutSequence(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.kept);
    }
}

TEST(TagText, Utf16SurrogatesAndByteOrderMarks) {
    struct Case {
        const char* name;
        std::u16string units;
        bool mark_decides;
        std::vector<uint32_t> points;
    };
    const std::vector<Case> cases = {
        {"below the surrogates", u"x\uD7FF", false, {'x', 0xD7FF}},
        {"above the surrogates", u"x\uE000", false, {'x', 0xE000}},
        {"the first pair", u"x\xD800\xDC00", false, {'x', 0x10000}},
        {"the last pair", u"x\xDBFF\xDFFF", false, {'x', 0x10FFFF}},
        {"a low surrogate alone", u"x\xDC00y", false, {'x', R, 'y'}},
        {"the last low surrogate alone", u"x\xDFFFy", false, {'x', R, 'y'}},
        {"a high surrogate before a letter", u"x\xD800y", false, {'x', R, 'y'}},
        {"the last high surrogate at the end", u"x\xDBFF", false, {'x', R}},
        {"a high surrogate before the zero that ends the text", std::u16string(u"x\xD800\0y", 4), false, {'x', R}},
        {"a high surrogate after a high one", u"x\xDBFF\xD800\xDC00", false, {'x', R, 0x10000}},
        {"the last high surrogate after a high one", u"x\xD800\xDBFF\xDC00", false, {'x', R, 0x10FC00}},
        {"a high surrogate before U+E000", u"x\xD800\xE000", false, {'x', R, 0xE000}},
        {"two low surrogates", u"x\xDC00\xDC00", false, {'x', R, R}},
        // A byte-order mark first is no text; one after it is.
        {"a mark, then U+FEFF", u"\xFEFF\xFEFFx", true, {0xFEFF, 'x'}},
        {"the swapped mark turns the order", u"\xFFFE\x7800", true, {'x'}},
        {"without marks deciding, a swapped mark is a character", u"x\xFFFE", false, {'x', 0xFFFE}},
        // Only the first unit can be a mark: later, a swapped one is a character and turns nothing.
        {"a swapped mark after a character", u"x\xFFFEy", true, {'x', 0xFFFE, 'y'}},
        {"a swapped mark after a lone surrogate", u"\xDC00\xFFFEy", true, {R, 0xFFFE, 'y'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (char16_t unit : c.units) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        TagText text = {};
        Cursor cursor = PlainCursor(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        DecodeUtf16(&cursor, &text, false, c.mark_decides);
        EXPECT_EQ(Points(text), c.points);
    }
}

// Which characters the code page's conversion is asked for, at each edge.
TEST(TagText, TheRouteOfACharacterToTheAnsiCodePage) {
    struct Case {
        uint32_t point;
        AnsiRoute route;
    };
    const Case cases[] = {
        {0x41, AnsiRoute::OwnByte},          {0x7F, AnsiRoute::OwnByte},        {0x80, AnsiRoute::Convert},
        {0xD7FF, AnsiRoute::Convert},        {0xD800, AnsiRoute::QuestionMark}, {0xD801, AnsiRoute::QuestionMark},
        {0xDFFE, AnsiRoute::QuestionMark},   {0xDFFF, AnsiRoute::QuestionMark}, {0xE000, AnsiRoute::Convert},
        {0xFFFC, AnsiRoute::Convert},        {0xFFFD, AnsiRoute::QuestionMark}, {0xFFFE, AnsiRoute::Convert},
        {0xFFFF, AnsiRoute::Convert},        {0x10000, AnsiRoute::QuestionMark}, {0x10FFFF, AnsiRoute::QuestionMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(static_cast<int>(RouteToAnsi(c.point)), static_cast<int>(c.route));
    }
}

}  // namespace
