#include "plugin/plugin_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// A value ParseInteger never has reason to write; it shows "left alone".
constexpr int32_t kUntouched = 0x5A5A5A5A;

struct IntegerCase {
    std::string text;
    std::optional<int32_t> expected;  // nullopt: no number
};

// Every text is handed over in a buffer of exactly its size, without a
// terminating zero, so a read past the end shows up under AddressSanitizer.
std::optional<int32_t> Parse(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    int32_t value = kUntouched;
    bool ok = ParseInteger(buffer.data(), buffer.size(), &value);
    if (!ok) {
        EXPECT_EQ(value, kUntouched) << "a rejected text must leave the value alone";
        return std::nullopt;
    }
    return value;
}

const std::vector<IntegerCase> kIntegerCases = {
    // decimal
    {"0", 0},
    {"42", 42},
    {"112", 112},
    {"+3", 3},
    {"-1", -1},
    {"-0", 0},
    {"+0", 0},
    {"007", 7},
    {"2147483647", 2147483647},
    {"+2147483647", 2147483647},
    {"-2147483648", std::numeric_limits<int32_t>::min()},
    {"-0000000000002147483648", std::numeric_limits<int32_t>::min()},
    {"000000000000000000000042", 42},
    // leading blanks: 0x20 only
    {"  42", 42},
    {" -7", -7},
    {"   $10", 16},
    {"\t42", std::nullopt},
    {"\n42", std::nullopt},
    // hexadecimal, every prefix, both cases of digit
    {"0x70", 112},
    {"0X70", 112},
    {"$70", 112},
    {"x70", 112},
    {"X70", 112},
    {"$aBcDeF", 0xABCDEF},
    {"$9A", 0x9A},   // the last decimal digit and the first upper-case letter
    {"19", 19},
    {"0x0", 0},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", std::numeric_limits<int32_t>::min()},
    {"$FFFFFFFF", -1},
    {"0xfffffffe", -2},
    {"0x000000000FF", 255},
    {"$00000000FFFFFFFF", -1},
    // nothing that is a number
    {"", std::nullopt},
    {" ", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {" -", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"X", std::nullopt},
    {"0x", std::nullopt},
    {"0X", std::nullopt},
    {"-$1", std::nullopt},
    {"+$1", std::nullopt},
    {"-0x1", std::nullopt},
    {"+x1", std::nullopt},
    {"$-1", std::nullopt},
    {"0x+1", std::nullopt},
    {"- 5", std::nullopt},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {"42 ", std::nullopt},
    {"$70 ", std::nullopt},
    {"4\n", std::nullopt},
    {"1 2", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"12abc", std::nullopt},
    {"abc", std::nullopt},
    {"00x5", std::nullopt},
    {"x0x5", std::nullopt},
    {"$$1", std::nullopt},
    {"0xx1", std::nullopt},
    {"$ 1", std::nullopt},
    {"0x 1", std::nullopt},
    {"$G", std::nullopt},
    {"0x1g", std::nullopt},
    {"0b1", std::nullopt},
    {"#10", std::nullopt},
    {"\xEF\xBC\x91", std::nullopt},  // a full-width digit one in UTF-8
    {std::string("1\0", 2), std::nullopt},
    {std::string("\0" "1", 2), std::nullopt},
    // decimal out of range
    {"2147483648", std::nullopt},
    {"+2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"00000000002147483648", std::nullopt},
    {"4294967295", std::nullopt},
    {"4294967296", std::nullopt},                // would wrap to 0 in 32 bits
    {"18446744073709551616", std::nullopt},      // would wrap to 0 in 64 bits
    {"-18446744073709551615", std::nullopt},     // would wrap to 1 in 64 bits
    {"99999999999999999999999999", std::nullopt},
    // hexadecimal over 32 bits
    {"$100000000", std::nullopt},
    {"0x1FFFFFFFF", std::nullopt},
    {"0x10000000000000000", std::nullopt},       // would wrap to 0 in 64 bits
    {"$100000000000000FF", std::nullopt},        // would wrap to 255 in 64 bits
};

TEST(ParseInteger, AcceptsExactlyTheNumberForms) {
    for (const IntegerCase& c : kIntegerCases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(Parse(c.text), c.expected);
    }
}

TEST(ParseInteger, ZeroTerminatedFormAgreesAndStopsAtTheZero) {
    for (const IntegerCase& c : kIntegerCases) {
        if (c.text.find('\0') != std::string::npos) continue;
        SCOPED_TRACE("text \"" + c.text + "\"");
        int32_t value = kUntouched;
        bool ok = ParseInteger(c.text.c_str(), &value);
        EXPECT_EQ(ok, c.expected.has_value());
        EXPECT_EQ(value, c.expected.value_or(kUntouched));
    }
    int32_t value = kUntouched;
    EXPECT_TRUE(ParseInteger("12\0" "34", &value));
    EXPECT_EQ(value, 12);
    value = kUntouched;
    EXPECT_FALSE(ParseInteger(nullptr, &value));
    EXPECT_EQ(value, kUntouched);
}

TEST(ParseInteger, ReadsNoMoreThanTheGivenLength) {
    int32_t value = kUntouched;
    EXPECT_TRUE(ParseInteger("1234", 2, &value));
    EXPECT_EQ(value, 12);
    value = kUntouched;
    EXPECT_FALSE(ParseInteger("0x12", 2, &value));  // "0x" alone
    EXPECT_EQ(value, kUntouched);
    EXPECT_FALSE(ParseInteger("7", 0, &value));
    EXPECT_EQ(value, kUntouched);
}

}  // namespace
