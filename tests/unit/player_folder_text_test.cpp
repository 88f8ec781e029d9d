#include "WinAmpControl/WinAmpControl_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct FolderCase {
    std::string text;
    bool absolute;
};

const std::vector<FolderCase> kFolderCases = {
    {"C:\\", true},
    {"c:\\Users\\Ann\\AppData\\Roaming\\Player", true},
    {"Z:\\Player\\", true},
    {"A:\\Player", true},
    {"a:\\", true},
    {"z:\\Player", true},
    {"\\\\server\\share", true},
    {"\\\\server\\share\\", true},
    {"\\\\server\\share\\Player\\Settings", true},
    {"\\\\s\\share", true},        // a server of one letter
    {"\\\\.host\\share", true},     // a server beginning with a dot
    {"\\\\server\\s", true},       // a share of one letter
    // relative, rooted without a drive, or relative to a drive's folder
    {"", false},
    {"Player\\Settings", false},
    {".\\Player", false},
    {"\\Player", false},
    {"\\", false},
    {"a\\server\\share", false},    // only the second character a backslash
    {"\\xserver\\share", false},    // only the first
    {"C:", false},
    {"C:Player", false},
    {"C:/Player", false},
    {"1:\\Player", false},
    {"::\\Player", false},
    // a share needs a server and a share name
    {"\\\\", false},
    {"\\\\server", false},
    {"\\\\server\\", false},
    {"\\\\\\share", false},
    // device and raw paths are no server's share
    {"\\\\.\\pipe\\player", false},
    {"\\\\?\\C:\\Player", false},
};

TEST(IsAbsoluteFolderPath, TakesDriveAndShareFoldersOnly) {
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // An exact-size heap copy, so that a look past the length shows.
        std::unique_ptr<char[]> text(new char[c.text.size()]);
        c.text.copy(text.get(), c.text.size());
        EXPECT_EQ(IsAbsoluteFolderPath(text.get(), c.text.size()), c.absolute);
    }
    // Only `length` bytes count: a path cut before its backslash is no path.
    EXPECT_FALSE(IsAbsoluteFolderPath("C:\\Player", 2));
    EXPECT_FALSE(IsAbsoluteFolderPath("\\\\server\\share", 9));
}

struct PieceCase {
    uint64_t address;
    size_t wanted;
    size_t piece;
};

TEST(PlayerTextPiece, NeverCrossesAPageOrTheAddressSpace) {
    const std::vector<PieceCase> cases = {
        {0x00401000, 260, 260},          // a page start: the whole want
        {0x00401F00, 260, 256},          // ends at the page's end
        {0x00401FFF, 260, 1},            // the page's last byte
        {0x00402000, 4, 4},
        {0x80000F9C, 100, 100},          // high addresses as low ones
        {0xFFFFFF00, 260, 256},          // the last page of 32 bits
        {uint64_t{1} << 32, 260, 0},     // past the player's memory
        {0xFFFFFFFF, 260, 1},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PlayerTextPiece(c.address, c.wanted, 4096), c.piece);
    }
    // Pages of one byte are one byte each; a page size of 0 gives nothing.
    EXPECT_EQ(PlayerTextPiece(0x00401000, 260, 1), 1u);
    EXPECT_EQ(PlayerTextPiece(0x00401000, 260, 0), 0u);
}

// The pieces of a text read in turn: every byte once, no piece over a page
// boundary, never more than asked.
TEST(PlayerTextPiece, PiecesCoverTheTextOnce) {
    for (uint64_t start : {uint64_t{0x10000}, uint64_t{0x10F80}, uint64_t{0x10FFF}, uint64_t{0xFFFFFF80}}) {
        uint64_t at = start;
        size_t left = 260;
        while (left > 0) {
            size_t piece = PlayerTextPiece(at, left, 4096);
            if (piece == 0) break;
            EXPECT_EQ(at / 4096, (at + piece - 1) / 4096) << "piece at " << at;
            at += piece;
            left -= piece;
        }
        EXPECT_EQ(at - start, start == 0xFFFFFF80 ? 128u : 260u);
    }
}

}  // namespace
