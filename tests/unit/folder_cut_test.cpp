/*
 * Checks how many leading bytes of a module path make up its folder part: those up to and
 * including the last backslash or colon, or 0 if there is neither. Each row of one table gives a
 * buffer, the length to look at and, for double-byte code pages, a lead-byte test; a single loop
 * passes them to FolderPartLength and compares the count. The rows also cover a zero byte that
 * ends the path early, a length that cuts it, and separators that are really the second half of a
 * character.
 */
#include "bb_sdk/bb_sdk_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lead bytes of a Shift-JIS-like code page, whose trail bytes include 0x5C.
bool IsShiftJisLeadByte(unsigned char byte) {
    // Bytes between the two ranges and above 0xFC stand alone, so in "\xFD\\x" the backslash
    // counts and the cut is at 2.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A marker of its own, because 0 is a real length that one row tests.
constexpr size_t kWholeBuffer = static_cast<size_t>(-1);
constexpr size_t kModuleNameBuffer = 261;  // what the DLL's caller passes

struct FolderCase {
    const char* name;
    std::string bytes;   // the buffer, exactly this size
    size_t length;       // kWholeBuffer: bytes.size()
    // With null each byte counts for itself, so a trail byte 0x5C is taken as a separator.
    LeadBytePredicate lead;
    size_t expected;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Pairs have to be followed from the start, as looking back one byte is not enough: 81 81 5C is a
// pair and then a real backslash, giving 3, while 81 81 81 5C is two pairs, giving 0. Rows with a
// zero byte inside state their size, or the string would end there.
const std::vector<FolderCase> kFolderCases = {
    {"module in a folder", "D:\\Shell\\Plugins\\bbtrackpick.dll", kWholeBuffer, nullptr, 17},
    {"bare file name", "bbtrackpick.dll", kWholeBuffer, nullptr, 0},
    {"drive and file", "C:x.dll", kWholeBuffer, nullptr, 2},
    {"empty", "", kWholeBuffer, nullptr, 0},
    {"backslash alone", "\\", kWholeBuffer, nullptr, 1},
    {"drive root", "C:\\", kWholeBuffer, nullptr, 3},
    {"network share", "\\\\server\\share\\bbtrackpick.dll", kWholeBuffer, nullptr, 15},
    {"forward slashes do not count", "dir/sub/x.dll", kWholeBuffer, nullptr, 0},
    {"colon after the last slash", "D:/Shell/x.dll", kWholeBuffer, nullptr, 2},
    {"colon after the last backslash", "a\\b:c", kWholeBuffer, nullptr, 4},
    {"stream colon", "C:\\a\\b.dll:stream", kWholeBuffer, nullptr, 11},
    {"stops at the zero byte", std::string("C:\\a\0\\b\\", 8), kWholeBuffer, nullptr, 3},
    {"a lead byte just before the buffer's last byte, its trail a backslash", "a\x81\\", kWholeBuffer,
     IsShiftJisLeadByte, 0},
    {"zero byte first", std::string("\0C:\\", 4), kWholeBuffer, nullptr, 0},
    {"length cuts before a backslash", "C:\\a\\b", 4, nullptr, 3},
    {"length ends on a backslash", "C:\\a\\b", 5, nullptr, 5},
    {"length zero", "C:\\", 0, nullptr, 0},
    {"path longer than the module buffer",
     "C:\\" + Repeat('a', 100) + "\\" + Repeat('b', 160) + "\\" + Repeat('c', 30), kModuleNameBuffer, nullptr, 104},
    {"backslash as the last byte of the module buffer",
     "C:\\" + Repeat('a', 257) + "\\x.dll", kModuleNameBuffer, nullptr, 261},
    {"high bytes without a code page", "C:\\Caf\xE9\\x.dll", kWholeBuffer, nullptr, 8},
    // A double-byte character whose trail byte is 0x5C.
    {"trail backslash without a code page", "C:\\\x95\\x.dll", kWholeBuffer, nullptr, 5},
    {"trail backslash is no separator", "C:\\\x95\\x.dll", kWholeBuffer, IsShiftJisLeadByte, 3},
    {"real backslash after a double-byte character", "C:\\\x95\\\\x.dll", kWholeBuffer, IsShiftJisLeadByte, 6},
    {"trail colon is no separator", "C:\\\x81:x", kWholeBuffer, IsShiftJisLeadByte, 3},
    {"second range of lead bytes", "\xE0\\\xFC\\x", kWholeBuffer, IsShiftJisLeadByte, 0},
    {"byte after the lead range", "\xFD\\x", kWholeBuffer, IsShiftJisLeadByte, 2},
    {"pairs are counted from the start", "\x81\x81\\x", kWholeBuffer, IsShiftJisLeadByte, 3},
    {"three lead bytes", "\x81\x81\x81\\x", kWholeBuffer, IsShiftJisLeadByte, 0},
    {"lead byte as the last byte", "C:\\a\x95", kWholeBuffer, IsShiftJisLeadByte, 3},
    {"lead byte as the last byte within length", "C:\\\x95\\", 4, IsShiftJisLeadByte, 3},
    {"lead byte before the zero byte", std::string("C:\\\x95\0\\", 6), kWholeBuffer, IsShiftJisLeadByte, 3},
    {"plain text in a double-byte code page", "D:\\Shell\\Plugins\\bbtrackpick.dll", kWholeBuffer,
     IsShiftJisLeadByte, 17},
};

TEST(FolderPartLength, CutsAfterTheLastBackslashOrColon) {
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.name);
        // Copied without the zero that std::string keeps after its text, so that a read past the
        // end leaves the buffer.
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        size_t length = c.length == kWholeBuffer ? buffer.size() : c.length;
        // Ends the test if a row's length exceeds its bytes, before the call could read outside
        // the buffer.
        ASSERT_LE(length, buffer.size());
        EXPECT_EQ(FolderPartLength(buffer.data(), length, c.lead), c.expected);
    }
}

}  // namespace
