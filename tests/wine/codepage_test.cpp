// The plug-in under a double-byte ANSI code page (932), its DLL file named
// with a character whose second byte is 0x5C, the code of the backslash: the
// settings file and the "Edit config..." command are still found in the
// DLL's folder, not in a folder cut off inside the file name.
// Run under LC_ALL=ja_JP.UTF-8, from which Wine takes the code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tag_fixtures.h"
#include "harness.h"

namespace {

constexpr UINT kTrayCallback = 0x8001;

// 表 in code page 932: a lead byte, then 0x5C.
const std::string kDllName = "\x95\x5C.dll";

using bench::HotkeyFree;

// The name of the only DLL in `folder`, as the system gives it back.
std::string DllNameIn(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::string();
    FindClose(search);
    return found.cFileName;
}

TEST(DoubleByteCodePage, ADllNamedWithA5CTrailByteFindsItsSettings) {
    ASSERT_EQ(GetACP(), 932u) << "needs LC_ALL=ja_JP.UTF-8 with that locale generated (scripts/setup.sh)";
    bench::TempDir dir("codepage");
    const std::string dll =
        bench::MakePluginFolder(dir, "[General]\r\nPlayListHotKey=0x78\r\nPlayListMod=3\r\n", "plugins", kDllName);
    const std::string folder = dll.substr(0, dll.size() - kDllName.size());
    // Without the locale Wine garbles the name, and there would be no 0x5C to trip on.
    ASSERT_EQ(DllNameIn(folder), kDllName);

    bench::Shell shell;
    ASSERT_TRUE(shell.Start(dir, dll));
    HWND plugin = bench::FindPluginWindow();
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(HotkeyFree(MOD_CONTROL | MOD_ALT, VK_F9)) << "the settings' hotkey, Ctrl+Alt+F9, is not held";
    EXPECT_TRUE(HotkeyFree(MOD_ALT, VK_F12)) << "the default hotkey is held: the settings were not read";

    shell.Mark("press");
    SendMessageA(plugin, kTrayCallback, 1, WM_LBUTTONDOWN);
    std::string edit_item;
    for (const std::string& call : bench::MenuCalls(shell.LogSince("press"))) {
        if (call.find("\tEdit config...\t") != std::string::npos) edit_item = call;
    }
    EXPECT_EQ(edit_item, "MakeMenuItem\tM2\tEdit config...\tnotepad " + folder + "bbtpick.ini\t0");
}

// The text in code page 932, as the system converts it.
std::string InCodePage932(const std::wstring& text) {
    char bytes[1024];
    int size = WideCharToMultiByte(932, 0, text.c_str(), static_cast<int>(text.size()), bytes, sizeof(bytes),
                                   nullptr, nullptr);
    return std::string(bytes, size > 0 ? size : 0);
}

// With Captions=1 a Japanese title in UTF-16 becomes its double-byte
// caption, and the cut at 128 bytes falls between characters: 'A' and 70
// double-byte characters keep 'A' and 63 of them (127 bytes), never a lead
// byte without its trail byte. 表 ends in 0x5C, the backslash's code.
TEST(DoubleByteCodePage, BestTagCaptionsAreDoubleByteAndCutBetweenCharacters) {
    ASSERT_EQ(GetACP(), 932u) << "needs LC_ALL=ja_JP.UTF-8 with that locale generated (scripts/setup.sh)";
    using namespace fixtures;
    bench::TempDir dir("codepage-tags");
    const std::string player_folder = dir.path + "player\\";
    CreateDirectoryA(player_folder.c_str(), nullptr);
    ASSERT_TRUE(bench::InstallPlayer(player_folder));
    struct Row {
        std::u16string artist, title;
        std::wstring expected;
    };
    const std::u16string kanji_70(70, u'\u8868');  // 表
    const std::vector<Row> rows = {
        {u"\u6771\u4EAC\u30D0\u30F3\u30C9", u"\u591C\u306E\u6B4C", L"\u6771\u4EAC\u30D0\u30F3\u30C9 - \u591C\u306E\u6B4C"},
        {u"", u"A" + kanji_70, L"A" + std::wstring(63, L'\u8868')},
        {u"", u"\uFF71" + kanji_70, L"\uFF71" + std::wstring(63, L'\u8868')},  // a one-byte katakana first
    };
    std::vector<std::string> tracks;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string path = dir.path + "track" + std::to_string(i + 1) + ".mp3";
        std::string frames = Frame23("TIT2", Text(1, Utf16(rows[i].title, false, true)));
        if (!rows[i].artist.empty()) frames = Frame23("TPE1", Text(1, Utf16(rows[i].artist, false, true))) + frames;
        bench::WriteBytes(path, Tag(3, 0, frames) + Audio(300));
        tracks.push_back(path);
    }
    std::vector<std::wstring> expected;
    for (const Row& row : rows) expected.push_back(row.expected);
    // Latin-1 beyond ASCII is no byte of code page 932 as it stands: a "?".
    tracks.push_back(dir.path + "latin1.mp3");
    bench::WriteBytes(tracks.back(), Tag(3, 0, Frame23("TPE1", Text(0, std::string("Caf\xE9\0", 5)))) + Audio(300));
    expected.push_back(L"Caf?");
    // Text already in the code page (a WAV file's INFO chunk as Windows
    // writes it, the player's title line) is cut between characters too.
    const std::wstring long_text = L"A" + std::wstring(70, L'\u8868');
    tracks.push_back(dir.path + "info.wav");
    bench::WriteBytes(tracks.back(), Wav(WavFormat() + InfoList("", InCodePage932(long_text))));
    expected.push_back(L"A" + std::wstring(63, L'\u8868'));
    tracks.push_back(dir.path + InCodePage932(L"B" + std::wstring(70, L'\u8868')) + ".mp3");
    bench::WriteBytes(tracks.back(), Audio(300));
    expected.push_back(L"B" + std::wstring(63, L'\u8868'));
    std::vector<std::string> captions =
        bench::PlaylistCaptions(dir, player_folder, tracks, "[General]\r\nCaptions=1\r\n");
    bench::UninstallPlayer();
    ASSERT_EQ(captions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(captions[i], InCodePage932(expected[i]));
        EXPECT_LE(captions[i].size(), 128u);
    }
    EXPECT_EQ(captions[1].size(), 127u);
    EXPECT_EQ(captions[2].size(), 127u);
    EXPECT_EQ(captions[4].size(), 127u);
    EXPECT_EQ(captions[5].size(), 127u);
}

// Over 259 bytes, an entry in the code page counts as the units it makes:
// a path of 259 units (its name double-byte characters, so more than 259
// bytes) opens; one of 260 does not, and shows as it stands.
TEST(DoubleByteCodePage, AnEntryOver259BytesCountsItsUnits) {
    ASSERT_EQ(GetACP(), 932u) << "needs LC_ALL=ja_JP.UTF-8 with that locale generated (scripts/setup.sh)";
    using namespace fixtures;
    bench::TempDir dir("codepage-units");
    const std::string player_folder = dir.path + "player\\";
    CreateDirectoryA(player_folder.c_str(), nullptr);
    ASSERT_TRUE(bench::InstallPlayer(player_folder));
    // Two folders of 80 characters each: a name's UTF-8 on the host's file
    // system may have 255 bytes at most.
    std::wstring folder(dir.path.begin(), dir.path.end());
    for (int i = 0; i < 2; ++i) {
        folder += std::wstring(80, L'\u8868') + L"\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    }
    std::vector<std::string> tracks;
    for (size_t units : {size_t{259}, size_t{260}}) {
        const std::wstring path = folder + std::wstring(units - folder.size() - 4, L'\u8868') + L".mp3";
        const std::string bytes = Tag(3, 0, Frame23("TIT2", Text(0, "Units " + std::to_string(units) + std::string(1, '\0'))));
        HANDLE file = CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        tracks.push_back(InCodePage932(path));
        ASSERT_GT(tracks.back().size(), 259u);
    }
    const std::vector<std::string> captions =
        bench::PlaylistCaptions(dir, player_folder, tracks, "[General]\r\nCaptions=1\r\n");
    bench::UninstallPlayer();
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Units 259");
    EXPECT_NE(captions[1], "Units 260") << "a path of 260 units opened";
}

}  // namespace
