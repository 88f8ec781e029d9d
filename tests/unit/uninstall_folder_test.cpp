#include "WinAmpControl/WinAmpControl_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kWholeBuffer = static_cast<size_t>(-1);

struct UninstallCase {
    std::string value;  // the registry value's bytes, exactly this size
    size_t length;      // kWholeBuffer: value.size()
    std::string expected;
};

const std::vector<UninstallCase> kUninstallCases = {
    {"\"C:\\Program Files\\Player\\uninstall.exe\"", kWholeBuffer, "C:\\PROGRAM FILES\\PLAYER\\"},
    {"C:\\Player\\uninstall.exe /S", kWholeBuffer, "C:\\PLAYER\\"},
    {"C:\\Player\\uninstall.exe /D=C:\\Other", kWholeBuffer, "C:\\PLAYER\\UNINSTALL.EXE /D=C:\\"},
    {"uninstall.exe", kWholeBuffer, ""},
    {"", kWholeBuffer, ""},
    {"\"", kWholeBuffer, ""},
    {"\"\\", kWholeBuffer, "\\"},
    {"C:\\Player\\", kWholeBuffer, "C:\\PLAYER\\"},
    {"C:/Player/uninstall.exe", kWholeBuffer, ""},
    // one leading quote only, and only when it comes first
    {"\"\"C:\\x\\u.exe\"", kWholeBuffer, "\"C:\\X\\"},
    {" \"C:\\x\\u.exe\"", kWholeBuffer, " \"C:\\X\\"},
    {"C:\\a\"b\\u.exe", kWholeBuffer, "C:\\A\"B\\"},
    // a to z only: digits, signs and bytes above 127 stay as they are
    {"c:\\caf\xE9 \xE0\xFE_{1}\\u.exe", kWholeBuffer, "C:\\CAF\xE9 \xE0\xFE_{1}\\"},
    {"c:\\`az{@AZ[\\", kWholeBuffer, "C:\\`AZ{@AZ[\\"},
    // the text ends at the first zero byte or at the length
    {std::string("C:\\A\0\\B\\", 8), kWholeBuffer, "C:\\"},
    {std::string("\0C:\\", 4), kWholeBuffer, ""},
    {"C:\\Player\\uninstall.exe", 10, "C:\\PLAYER\\"},
    {"C:\\Player\\uninstall.exe", 9, "C:\\"},
    {"C:\\Player\\uninstall.exe", 0, ""},
};

// The folder as a string, written into a buffer of exactly length + 1 bytes.
std::string Folder(const char* value, size_t length) {
    std::unique_ptr<char[]> folder(new char[length + 1]);
    size_t folder_length = FolderFromUninstallString(value, length, folder.get());
    if (folder[folder_length] != '\0') return "(no zero after the folder)";
    return std::string(folder.get(), folder_length);
}

TEST(FolderFromUninstallString, KeepsTheUpperCasedFolder) {
    for (const UninstallCase& c : kUninstallCases) {
        SCOPED_TRACE("value \"" + c.value + "\"");
        // An exact-size heap copy (never a null pointer, even when empty).
        std::unique_ptr<char[]> buffer(new char[c.value.size()]);
        c.value.copy(buffer.get(), c.value.size());
        size_t length = c.length == kWholeBuffer ? c.value.size() : c.length;
        ASSERT_LE(length, c.value.size());
        EXPECT_EQ(Folder(buffer.get(), length), c.expected);
        // In place, as the reader does with the value it holds: one byte more for the zero.
        std::unique_ptr<char[]> in_place(new char[length + 1]);
        c.value.copy(in_place.get(), length);
        size_t folder_length = FolderFromUninstallString(in_place.get(), length, in_place.get());
        EXPECT_EQ(std::string(in_place.get(), folder_length), c.expected) << "in place";
    }
}

// An empty value may come as a null pointer and length 0 (an empty
// std::vector's data(), for one), as the other byte-range functions of the
// core accept.
TEST(FolderFromUninstallString, EmptyValueMayComeAsNullPointer) {
    EXPECT_EQ(Folder(nullptr, 0), "");
}

}  // namespace
