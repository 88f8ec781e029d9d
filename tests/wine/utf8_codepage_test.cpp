// The plug-in where the system's ANSI code page is UTF-8 (65001, the
// "Unicode UTF-8 for worldwide language support" setting): captions are
// UTF-8 and cut between characters, and names in winamp.m3u are UTF-8 too.
// Run under LC_ALL=hi_IN.UTF-8, a locale without an ANSI code page of its
// own, for which Wine takes UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tag_fixtures.h"
#include "harness.h"

namespace {

std::string InUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                            nullptr);
    }
    return bytes;
}

struct Row {
    const char* name;
    std::string file;      // the track's name in its folder, UTF-8
    std::string bytes;     // its content
    std::wstring caption;  // Captions=1
};

// With Captions=1, every kind of text becomes UTF-8: tags in UTF-16 and in
// Latin-1, text already in the code page (a WAV file's INFO chunk as
// Windows writes it), the player's title line; the cut at 128 bytes falls
// between characters (表 is 3 bytes: 'A' and 42 of them are 127 bytes).
TEST(Utf8CodePage, BestTagCaptionsAreUtf8AndCutBetweenCharacters) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8))
        << "needs LC_ALL=hi_IN.UTF-8 with that locale generated (scripts/setup.sh)";
    using namespace fixtures;
    bench::TempDir dir("utf8-tags");
    const std::string player_folder = dir.path + "player\\";
    CreateDirectoryA(player_folder.c_str(), nullptr);
    ASSERT_TRUE(bench::InstallPlayer(player_folder));
    const std::u16string kanji_70(70, u'\u8868');
    const std::wstring cut = L"A" + std::wstring(42, L'\u8868');
    auto id3 = [](const std::u16string& artist, const std::u16string& title) {
        std::string frames = Frame23("TIT2", Text(1, Utf16(title, false, true)));
        if (!artist.empty()) frames = Frame23("TPE1", Text(1, Utf16(artist, false, true))) + frames;
        return Tag(3, 0, frames) + Audio(300);
    };
    const std::vector<Row> rows = {
        {"UTF-16 tags", "t1.mp3", id3(u"\u6771\u4EAC\u30D0\u30F3\u30C9", u"\u591C\u306E\u6B4C"),
         L"\u6771\u4EAC\u30D0\u30F3\u30C9 - \u591C\u306E\u6B4C"},
        {"a UTF-16 title past 128 bytes", "t2.mp3", id3(u"", u"A" + kanji_70), cut},
        {"a character past 16 bits, and U+FFFD", "t3.mp3", id3(u"", u"x\U0001F389\uFFFDy"), L"x??y"},
        {"Latin-1 beyond ASCII", "t4.mp3", Tag(3, 0, Frame23("TPE1", Text(0, std::string("Caf\xE9\0", 5)))) + Audio(300),
         L"Caf\u00E9"},
        {"INFO text of the code page past 128 bytes", "t5.wav",
         Wav(WavFormat() + InfoList("", InUtf8(L"A" + std::wstring(70, L'\u8868')))), cut},
        {"the player's title line past 128 bytes", InUtf8(L"B" + std::wstring(70, L'\u8868')) + ".mp3", Audio(300),
         L"B" + std::wstring(42, L'\u8868')},
    };
    std::vector<std::string> tracks;
    for (const Row& row : rows) {
        tracks.push_back(dir.path + row.file);
        bench::WriteBytes(tracks.back(), row.bytes);
    }
    const char ini[] = "[General]\r\nCaptions=1\r\n";
    // The plug-in's imports held to the system's rules: Wine converts to
    // UTF-8 with flags Windows refuses.
    const std::vector<std::string> captions = bench::PlaylistCaptions(dir, player_folder, tracks, ini, true);
    // A character the conversion fails for is one "?"; text already in the
    // code page needs none.
    const std::vector<std::string> failing =
        bench::PlaylistCaptions(dir, player_folder, {tracks[0], tracks[3], tracks[5]}, ini, true,
                                "WideCharToMultiByte");
    bench::UninstallPlayer();
    ASSERT_EQ(captions.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(captions[i], InUtf8(rows[i].caption));
    }
    EXPECT_EQ(failing, (std::vector<std::string>{"????? - ???", "Caf?", InUtf8(rows[5].caption)}));
}

}  // namespace
