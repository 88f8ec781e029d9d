// Captions kept between menus (KeepCaptions=1) and the position asked once
// (ReadPlaylistOnce=1): the real DLL in the stand-in shell, its imports
// counted, against the stand-in player, with track files changed between
// two menus the way users and taggers change them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "../tag_fixtures.h"

using bench::Counts;
using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;

namespace {

std::string Ini(int captions, bool read_once, bool keep) {
    return "[General]\r\nCaptions=" + std::to_string(captions) + "\r\nReadPlaylistOnce=" + (read_once ? "1" : "0") +
           "\r\n" + (keep ? "KeepCaptions=1\r\n" : "");
}

// A shell with the plug-in loaded, its imports counted, and begun.
struct CountedShell {
    CountedShell(const TempDir& dir, const std::string& ini, const std::string& folder_name) {
        dll = bench::MakePluginFolder(dir, ini.c_str(), folder_name);
        ok = shell.Start(dir, std::string()) && shell.Command("load " + dll) && shell.Command("faults arm") &&
             shell.Command("begin") && bench::HasLine(shell.Log(), "loaded\tbbtrackpick.dll\tok");
    }
    // The menu's calls, and the counts of its imports.
    std::vector<std::string> Menu(Counts* counts = nullptr) {
        shell.Command("faults reset");
        shell.Mark("menu");
        shell.Command("broadcast @bbtrackpickactivate");
        if (counts != nullptr) *counts = shell.ReadCounts();
        return bench::MenuCalls(shell.LogSince("menu"));
    }
    // The menu's calls with `fault` ("fail ReadFile 2", "short ReadFile 2")
    // in force during it.
    std::vector<std::string> MenuUnder(const std::string& fault, Counts* counts = nullptr) {
        shell.Command("faults reset");
        shell.Mark("fault");
        EXPECT_TRUE(shell.Command(fault)) << fault;
        shell.Command("broadcast @bbtrackpickactivate");
        shell.Command("fail none");
        if (counts != nullptr) *counts = shell.ReadCounts();
        return bench::MenuCalls(shell.LogSince("fault"));
    }
    std::string dll;
    Shell shell;
    bool ok = false;
};

// One field of each item: 2 its caption, 4 its check flag.
std::vector<std::string> ItemFields(const std::vector<std::string>& calls, size_t field) {
    std::vector<std::string> fields;
    for (const std::string& call : calls) {
        std::vector<std::string> f = bench::SplitTabs(call);
        if (f.size() == 5 && f[0] == "MakeMenuItem") fields.push_back(f[field]);
    }
    return fields;
}

std::vector<std::string> Captions(const std::vector<std::string>& calls) {
    return ItemFields(calls, 2);
}

std::vector<std::string> Checks(const std::vector<std::string>& calls) {
    return ItemFields(calls, 4);
}

struct Library {
    explicit Library(const std::string& tag) : dir(tag) {
        music = dir.path + "music\\";
        CreateDirectoryA(music.c_str(), nullptr);
        installed = bench::InstallPlayer(dir.path);
    }
    ~Library() {
        player.Stop();
        if (installed) bench::UninstallPlayer();
    }
    std::string Path(const std::string& name) const { return music + name; }
    // A track of `body` bytes before its trailer.
    void Write(const std::string& name, const std::string& title, size_t body = 500) {
        bench::WriteBytes(Path(name), std::string(body, '\x55') + bench::TagTrailer(title, "Band"));
    }
    // The playlist as the player is to list it: "#EXTINF:180,TITLE" lines
    // where a title is given.
    bool StartPlayer(const std::vector<std::string>& entries, const std::vector<std::string>& titles = {},
                     const std::string& extra = std::string()) {
        player.Stop();
        std::string list;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i < titles.size() && !titles[i].empty()) list += "#EXTINF:180," + titles[i] + "\r\n";
            list += entries[i] + "\r\n";
        }
        bench::WriteBytes(dir.path + "tracks.txt", list);
        PlayerOptions options;
        options.extra = "--playlist \"" + dir.path + "tracks.txt\"" + (extra.empty() ? "" : " " + extra);
        return player.Start(dir, dir.path, options);
    }
    TempDir dir;
    std::string music;
    bool installed = false;
    Player player;
};

FILETIME WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

void SetWriteTime(const std::string& path, FILETIME time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

FILETIME Later(FILETIME time, unsigned seconds) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    value.QuadPart += 10000000ull * seconds;
    return {value.LowPart, value.HighPart};
}

// The caption of a track that gives none: best tags take the title the
// player wrote for it (its file name, without the extension); else its path.
std::string Untagged(int captions, const Library& lib, const std::string& name) {
    return captions == 1 ? name.substr(0, name.rfind('.')) : lib.Path(name);
}

// "Band" and the title as the caption mode makes them.
std::string Tagged(int captions, const std::string& title) {
    return captions == 1 ? "Band - " + title : "Band" + title;
}

// ---- Between two menus ----------------------------------------------------

// One change between the first menu and the second: the playlist before
// and after it (entries under music\, each with its title line or none),
// what is done to the files, and the second menu's captions.
struct Change {
    const char* name;
    std::vector<std::string> entries;
    std::vector<std::string> titles;
    std::function<void(Library&)> prepare;  // the files before the first menu
    std::function<void(Library&)> change;
    std::vector<std::string> entries_after;  // empty: the same playlist
    std::vector<std::string> titles_after;
    std::function<std::vector<std::string>(const Library&, int captions)> second;
    bool as_without_the_setting = true;  // the limit row shows what was kept instead
};

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"RetaggedWithAnotherSize", {"a.mp3", "b.mp3"}, {},
         [](Library& lib) { lib.Write("a.mp3", "A1"); lib.Write("b.mp3", "B1"); },
         [](Library& lib) { lib.Write("a.mp3", "A2", 700); }, {}, {},
         [](const Library&, int c) { return std::vector<std::string>{Tagged(c, "A2"), Tagged(c, "B1")}; }},
        {"RetaggedWithTheSameSizeAndALaterTime", {"a.mp3", "b.mp3"}, {},
         [](Library& lib) { lib.Write("a.mp3", "A1"); lib.Write("b.mp3", "B1"); },
         [](Library& lib) {
             const FILETIME before = WriteTime(lib.Path("a.mp3"));
             lib.Write("a.mp3", "A3");
             SetWriteTime(lib.Path("a.mp3"), Later(before, 10));
         },
         {}, {}, [](const Library&, int c) { return std::vector<std::string>{Tagged(c, "A3"), Tagged(c, "B1")}; }},
        // 2^32 ticks (429.5 s) later, the high word one up: the whole 64 bits count.
        {"RetaggedWithTheSameSizeAndATime2To32TicksLater", {"a.mp3", "b.mp3"}, {},
         [](Library& lib) {
             lib.Write("a.mp3", "A1");
             lib.Write("b.mp3", "B1");
             FILETIME time = WriteTime(lib.Path("a.mp3"));
             time.dwHighDateTime &= ~1u;
             time.dwLowDateTime |= 0x80000000u;
             SetWriteTime(lib.Path("a.mp3"), time);
         },
         [](Library& lib) {
             FILETIME time = WriteTime(lib.Path("a.mp3"));
             lib.Write("a.mp3", "A4");
             time.dwHighDateTime += 1;
             SetWriteTime(lib.Path("a.mp3"), time);
         },
         {}, {}, [](const Library&, int c) { return std::vector<std::string>{Tagged(c, "A4"), Tagged(c, "B1")}; }},
        {"Deleted", {"a.mp3", "b.mp3"}, {}, [](Library& lib) { lib.Write("a.mp3", "A1"); lib.Write("b.mp3", "B1"); },
         [](Library& lib) { DeleteFileA(lib.Path("a.mp3").c_str()); }, {}, {},
         [](const Library& lib, int c) { return std::vector<std::string>{Untagged(c, lib, "a.mp3"), Tagged(c, "B1")}; }},
        {"ReplacedByAFolder", {"a.mp3", "b.mp3"}, {},
         [](Library& lib) { lib.Write("a.mp3", "A1"); lib.Write("b.mp3", "B1"); },
         [](Library& lib) {
             DeleteFileA(lib.Path("a.mp3").c_str());
             CreateDirectoryA(lib.Path("a.mp3").c_str(), nullptr);
         },
         {}, {},
         [](const Library& lib, int c) { return std::vector<std::string>{Untagged(c, lib, "a.mp3"), Tagged(c, "B1")}; }},
        {"WrittenWhereNoneWas", {"a.mp3", "b.mp3"}, {}, [](Library& lib) { lib.Write("b.mp3", "B1"); },
         [](Library& lib) { lib.Write("a.mp3", "A1"); }, {}, {},
         [](const Library&, int c) { return std::vector<std::string>{Tagged(c, "A1"), Tagged(c, "B1")}; }},
        {"PlaylistReordered", {"a.mp3", "b.mp3", "c.mp3"}, {},
         [](Library& lib) { lib.Write("a.mp3", "A1"); lib.Write("b.mp3", "B1"); lib.Write("c.mp3", "C1"); },
         [](Library&) {}, {"c.mp3", "a.mp3", "b.mp3"}, {},
         [](const Library&, int c) {
             return std::vector<std::string>{Tagged(c, "C1"), Tagged(c, "A1"), Tagged(c, "B1")};
         }},
        {"TheSameFileUnderTwoEntries", {"a.mp3", "b.mp3", "a.mp3"}, {"First", "", "Again"},
         [](Library& lib) { lib.Write("a.mp3", "A1"); lib.Write("b.mp3", "B1"); },
         [](Library& lib) { lib.Write("a.mp3", "A2", 700); }, {}, {},
         [](const Library&, int c) {
             return std::vector<std::string>{Tagged(c, "A2"), Tagged(c, "B1"), Tagged(c, "A2")};
         }},
        // A file with no tag: best tags take the player's title line, which changed.
        {"TheTitleLineChanged", {"plain.mp3", "b.mp3"}, {"Old title", ""},
         [](Library& lib) {
             bench::WriteBytes(lib.Path("plain.mp3"), std::string(300, '\x55'));
             lib.Write("b.mp3", "B1");
         },
         [](Library&) {}, {"plain.mp3", "b.mp3"}, {"New title", ""},
         [](const Library& lib, int c) {
             return std::vector<std::string>{c == 1 ? "New title" : Untagged(c, lib, "plain.mp3"), Tagged(c, "B1")};
         }},
        // The documented limit: rewritten in place with its size and time
        // kept, a file shows what it gave before until the plug-in restarts.
        {"RewrittenWithTheSameSizeAndTime", {"a.mp3", "b.mp3"}, {},
         [](Library& lib) { lib.Write("a.mp3", "A1"); lib.Write("b.mp3", "B1"); },
         [](Library& lib) {
             const FILETIME before = WriteTime(lib.Path("a.mp3"));
             lib.Write("a.mp3", "A9");
             SetWriteTime(lib.Path("a.mp3"), before);
         },
         {}, {}, [](const Library&, int c) { return std::vector<std::string>{Tagged(c, "A1"), Tagged(c, "B1")}; },
         false},
    };
    return changes;
}

std::vector<std::string> InMusic(const Library& lib, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(lib.Path(name));
    return paths;
}

class BetweenTwoMenus : public testing::TestWithParam<std::tuple<Change, int, bool>> {};

TEST_P(BetweenTwoMenus, EachItemIsAsWithoutTheSetting) {
    const Change& c = std::get<0>(GetParam());
    const int captions = std::get<1>(GetParam());
    const bool read_once = std::get<2>(GetParam());
    Library lib(std::string("kept-") + c.name);
    ASSERT_TRUE(lib.installed);
    c.prepare(lib);
    ASSERT_TRUE(lib.StartPlayer(InMusic(lib, c.entries), c.titles));
    CountedShell kept(lib.dir, Ini(captions, read_once, true), "kept");
    ASSERT_TRUE(kept.ok);
    CountedShell fresh(lib.dir, Ini(captions, read_once, false), "fresh");
    ASSERT_TRUE(fresh.ok);
    EXPECT_EQ(kept.Menu(), fresh.Menu()) << "the first menu";

    c.change(lib);
    if (!c.entries_after.empty()) {
        ASSERT_TRUE(lib.StartPlayer(InMusic(lib, c.entries_after), c.titles_after));
    }
    const std::vector<std::string> second = kept.Menu();
    EXPECT_EQ(Captions(second), c.second(lib, captions));
    if (c.as_without_the_setting) {
        EXPECT_EQ(second, fresh.Menu()) << "the second menu";
    } else {
        EXPECT_NE(Captions(fresh.Menu()), Captions(second)) << "the row changed the file as it meant to";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, BetweenTwoMenus,
                         testing::Combine(testing::ValuesIn(Changes()), testing::Values(0, 1),
                                          testing::Values(true, false)),
                         [](const testing::TestParamInfo<std::tuple<Change, int, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_Captions" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_ReadOnce" : "_PerEntry");
                         });

// ---- What a second menu costs ---------------------------------------------

// The second menu of an unchanged playlist opens no track: one attributes
// query per entry, by the name the track is opened by.
TEST(KeptCaptions, TheSecondMenuOfAnUnchangedPlaylistOpensNoTrack) {
    struct Row {
        int captions;
        bool read_once;
    };
    for (const Row& row : {Row{0, true}, Row{1, true}, Row{0, false}, Row{1, false}}) {
        SCOPED_TRACE("Captions=" + std::to_string(row.captions) + (row.read_once ? ", read once" : ", per entry"));
        Library lib("kept-counts");
        std::vector<std::string> names = {"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"};
        for (const std::string& name : names) lib.Write(name, name);
        lib.Write("5.mp3", "5.mp3", 70000);  // larger than any one read of it
        ASSERT_TRUE(lib.StartPlayer(InMusic(lib, names)));
        CountedShell kept(lib.dir, Ini(row.captions, row.read_once, true), "kept");
        ASSERT_TRUE(kept.ok);
        Counts first, second;
        const std::vector<std::string> menu = kept.Menu(&first);
        EXPECT_EQ(kept.Menu(&second), menu);
        const long playlist_opens = row.read_once ? 1 : static_cast<long>(names.size());
        EXPECT_EQ(first["CreateFileA"], playlist_opens + 5) << "the first menu reads every track";
        EXPECT_EQ(first["GetFileTime"], 5) << "its stamp from the open file";
        EXPECT_EQ(second["CreateFileA"], playlist_opens) << "the second opens the playlist only";
        EXPECT_EQ(second["GetFileAttributesExA"] - first["GetFileAttributesExA"], 5) << "one query per entry";
        EXPECT_EQ(second["GetFileTime"], 0);
        EXPECT_EQ(second["handles"], 0);

        // With the query failing, each track is read as without the setting.
        Counts failing;
        EXPECT_EQ(kept.MenuUnder("fail GetFileAttributesExA all", &failing), menu);
        EXPECT_EQ(failing["CreateFileA"], playlist_opens + 5);
    }
}

// Names in other scripts are opened, and so queried, by their UTF-16 names,
// the whole name: two files of one size and time whose names differ only
// near their end keep their own captions.
TEST(KeptCaptions, UnicodeNamesAreQueriedByTheirUtf16Names) {
    Library lib("kept-unicode");
    const std::vector<std::string> names = {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE-1.mp3",
                                            "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE-2.mp3",
                                            "\xE6\x9D\xB1\xE4\xBA\xAC.mp3"};
    const char* const titles[] = {"T1", "T2", "T3"};
    FILETIME same = {};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string bytes = std::string(400, '\x55') + bench::TagTrailer(titles[i], "Band");
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_UTF8, 0, lib.Path(names[i]).c_str(), -1, wide, MAX_PATH);
        HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        if (i == 0) GetFileTime(file, nullptr, nullptr, &same);
        SetFileTime(file, nullptr, nullptr, &same);
        CloseHandle(file);
    }
    ASSERT_TRUE(lib.StartPlayer(InMusic(lib, names), {}, "--unicode"));
    CountedShell kept(lib.dir, Ini(1, true, true), "kept");
    ASSERT_TRUE(kept.ok);
    Counts first, second;
    const std::vector<std::string> menu = kept.Menu(&first);
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Band - T1", "Band - T2", "Band - T3"}));
    EXPECT_EQ(kept.Menu(&second), menu);
    EXPECT_EQ(first["CreateFileW"], 3);
    EXPECT_EQ(second["CreateFileW"], 0);
    EXPECT_EQ(second["GetFileAttributesExW"], 3);
}

// A stream address opens no file and keeps nothing: each menu tries it anew.
TEST(KeptCaptions, EntriesThatOpenNoFileKeepNothing) {
    Library lib("kept-streams");
    lib.Write("a.mp3", "A1");
    const std::string stream = "http://radio.example.org:8000/stream";
    const std::string too_long = lib.music + std::string(260, 'x') + ".mp3";
    ASSERT_TRUE(lib.StartPlayer({stream, too_long, lib.Path("a.mp3")}));
    CountedShell kept(lib.dir, Ini(0, true, true), "kept");
    ASSERT_TRUE(kept.ok);
    Counts first, second;
    const std::vector<std::string> menu = kept.Menu(&first);
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{stream, too_long, "BandA1"}));
    EXPECT_EQ(kept.Menu(&second), menu);
    // The stream's existence test, every menu; the track kept.
    EXPECT_EQ(second["GetFileAttributesA"], first["GetFileAttributesA"] - 1);
    EXPECT_EQ(second["GetFileAttributesExA"] - first["GetFileAttributesExA"], 1);
}

// A file missing for a menu gives up what was kept of it: another file
// written there later with the old size and time is read, not taken for
// the old one.
TEST(KeptCaptions, AFileGoneForAMenuIsReadAnewWhenItComesBack) {
    Library lib("kept-gone");
    lib.Write("a.mp3", "A1");
    const FILETIME written = WriteTime(lib.Path("a.mp3"));
    ASSERT_TRUE(lib.StartPlayer({lib.Path("a.mp3")}));
    CountedShell kept(lib.dir, Ini(0, true, true), "kept");
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(Captions(kept.Menu()), (std::vector<std::string>{"BandA1"}));
    DeleteFileA(lib.Path("a.mp3").c_str());
    EXPECT_EQ(Captions(kept.Menu()), (std::vector<std::string>{lib.Path("a.mp3")}));
    lib.Write("a.mp3", "A2");  // the same size
    SetWriteTime(lib.Path("a.mp3"), written);
    EXPECT_EQ(Captions(kept.Menu()), (std::vector<std::string>{"BandA2"}));
}

// A read that failed keeps nothing, also for a file that is its trailer
// alone (128 bytes): the next menu reads it and shows its caption.
TEST(KeptCaptions, AFailedReadKeepsNothing) {
    for (int captions : {0, 1}) {
        SCOPED_TRACE("Captions=" + std::to_string(captions));
        Library lib("kept-failed");
        bench::WriteBytes(lib.Path("t.mp3"), bench::TagTrailer("Only", "Band"));
        lib.Write("b.mp3", "B1");
        ASSERT_TRUE(lib.StartPlayer({lib.Path("t.mp3"), lib.Path("b.mp3")}));
        CountedShell kept(lib.dir, Ini(captions, true, true), "kept");
        ASSERT_TRUE(kept.ok);
        // Read once, the playlist's one read comes first, then the first track's.
        const std::vector<std::string> failing = Captions(kept.MenuUnder("fail ReadFile 2"));
        ASSERT_EQ(failing.size(), 2u);
        if (captions == 0) EXPECT_EQ(failing[0], lib.Path("t.mp3")) << "the fault met the track's read";
        EXPECT_EQ(Captions(kept.Menu()), (std::vector<std::string>{Tagged(captions, "Only"), Tagged(captions, "B1")}));
    }
    // The best tags of a file whose only tag is at its start: its one read
    // failing leaves no caption, which is not kept either.
    using namespace fixtures;
    Library lib("kept-failed-tag");
    bench::WriteBytes(lib.Path("v2.mp3"), Tag(3, 0, Frame23("TPE1", Text(0, "Band")) + Frame23("TIT2", Text(0, "V2"))) +
                                              std::string(300, '\x55'));
    ASSERT_TRUE(lib.StartPlayer({lib.Path("v2.mp3")}, {"Title line"}));
    CountedShell kept(lib.dir, Ini(1, true, true), "kept");
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(Captions(kept.MenuUnder("fail ReadFile 2")), (std::vector<std::string>{"Title line"}))
        << "the fault met the tag's read";
    EXPECT_EQ(Captions(kept.Menu()), (std::vector<std::string>{"Band - V2"}));
}

// A read that came short (the file cut by another program meanwhile) is no
// trailer, a read that failed gives no byte, and neither keeps anything:
// the next menu reads the file again, and keeps that whole read.
TEST(KeptCaptions, AShortOrFailedReadKeepsNothing) {
    using namespace fixtures;
    struct Row {
        const char* name;
        int captions;
        std::string bytes;
        const char* fault;   // during the first menu; the playlist's one read is the first
        const char* during;  // the caption then; null: the track's path
        const char* after;
    };
    const std::string trailer = std::string(500, '\x55') + bench::TagTrailer("Only", "Band");
    // The first half of it ends inside the album's frame: the rest is fetched.
    const std::string v2 = Tag(3, 0, Frame23("TALB", Text(0, std::string(400, 'a'))) + Frame23("TPE1", Text(0, "Band")) +
                                         Frame23("TIT2", Text(0, "V2"))) +
                           std::string(300, '\x55');
    // A whole-tag unsynchronised tag whose title's last byte is the first
    // past the first 4 KiB: the read of the rest failing leaves the title cut.
    const std::string unsynchronised =
        Tag(3, 0x80, Frame23("TALB", Text(0, std::string(4061, 'a'))) + Frame23("TIT2", Text(0, "Song"))) +
        std::string(300, '\x55');
    const Row rows[] = {
        {"the trailer's read short", 0, trailer, "short ReadFile 2", nullptr, "BandOnly"},
        {"the first window short, the trailer whole", 1, trailer, "short ReadFile 2", "Band - Only", "Band - Only"},
        {"the first window short, an ID3v2 tag fetched past its half", 1, v2, "short ReadFile 2", "Band - V2",
         "Band - V2"},
        {"an unsynchronised tag's rest failing", 1, unsynchronised, "fail ReadFile 3", "Title line", "Song"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library lib("kept-short");
        bench::WriteBytes(lib.Path("t.mp3"), row.bytes);
        ASSERT_TRUE(lib.StartPlayer({lib.Path("t.mp3")}, {"Title line"}));
        CountedShell kept(lib.dir, Ini(row.captions, true, true), "kept");
        ASSERT_TRUE(kept.ok);
        Counts during;
        const std::vector<std::string> menu = kept.MenuUnder(row.fault, &during);
        const std::string title = row.during != nullptr ? row.during : lib.Path("t.mp3");
        EXPECT_EQ(Captions(menu), (std::vector<std::string>{title}));
        EXPECT_EQ(during["handles"], 0);
        Counts again, kept_now;
        EXPECT_EQ(Captions(kept.Menu(&again)), (std::vector<std::string>{row.after}));
        EXPECT_EQ(again["CreateFileA"], 2) << "the track is read again";
        EXPECT_EQ(Captions(kept.Menu(&kept_now)), (std::vector<std::string>{row.after}));
        EXPECT_EQ(kept_now["CreateFileA"], 1) << "and then kept";
    }
}

// ---- The bound -------------------------------------------------------------

// 40,000 entries of long UTF-16 names (each a name of its own for one file)
// would take more than the bound: what is kept stays within it, a second
// menu serves what was kept and reads the rest, and the stop frees it all.
TEST(KeptCaptions, LongPlaylistsOfLongNamesStayWithinTheBound) {
    Library lib("kept-bound");
    lib.Write("a.mp3", "A1");
    const size_t count = 40000;
    std::vector<std::string> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // "d<i>\..\" goes away as the system makes the name; the dots pad it to near the limit.
        std::string name = lib.music + "d" + std::to_string(i) + "\\..\\";
        while (name.size() + 2 + 5 < 259) name += ".\\";
        entries.push_back(name + "a.mp3");
    }
    ASSERT_TRUE(lib.StartPlayer(entries, {}, "--unicode"));
    CountedShell kept(lib.dir, Ini(0, true, true), "kept");
    ASSERT_TRUE(kept.ok);
    Counts first, second;
    const std::vector<std::string> menu = kept.Menu(&first);
    ASSERT_EQ(Captions(menu).size(), count);
    EXPECT_EQ(Captions(menu).back(), "BandA1");
    EXPECT_EQ(kept.Menu(&second), menu);
    // The bound, 16 MiB, and what a menu needs besides (its read block, an entry, a caption).
    EXPECT_LE(first["peak_bytes"], (16L << 20) + (1L << 20));
    EXPECT_LE(second["peak_bytes"], (16L << 20) + (1L << 20));
    EXPECT_GT(second["CreateFileW"], 1000) << "the bound was met: the rest is read";
    EXPECT_LT(second["CreateFileW"], static_cast<long>(count) - 1000) << "what was kept serves";
    // What a menu used stays for the next: the third menu reads what the second read, no more.
    Counts third;
    EXPECT_EQ(kept.Menu(&third), menu);
    EXPECT_EQ(third["CreateFileW"], second["CreateFileW"]);
    // Another playlist of as many names takes the place of what the last
    // menus kept: its next menu reads only its own rest.
    std::vector<std::string> others;
    others.reserve(count);
    for (const std::string& entry : entries) others.push_back(lib.music + "e" + entry.substr(lib.music.size() + 1));
    ASSERT_TRUE(lib.StartPlayer(others, {}, "--unicode"));
    Counts other_first, other_second;
    const std::vector<std::string> other_menu = kept.Menu(&other_first);
    ASSERT_EQ(Captions(other_menu).size(), count);
    EXPECT_EQ(other_first["CreateFileW"], static_cast<long>(count)) << "every track is read";
    EXPECT_EQ(kept.Menu(&other_second), other_menu);
    EXPECT_LT(other_second["CreateFileW"], static_cast<long>(count) - 1000) << "what it kept serves";
    kept.shell.Command("end");
    EXPECT_EQ(kept.shell.ReadCounts()["blocks"], 0) << "the stop frees what was kept";
}

// ---- The position, once ------------------------------------------------------

// The player moves on after its first answer: asked once, one item is
// checked; asked per item, each is judged by the answer it got.
TEST(ThePosition, APlayerThatMovesOnDuringTheBuild) {
    struct Row {
        bool read_once;
        std::vector<std::string> checks;
        long queries;
    };
    for (const Row& row : {Row{true, {"1", "0", "0"}, 1}, Row{false, {"1", "0", "1"}, 3}}) {
        SCOPED_TRACE(row.read_once ? "read once" : "per entry");
        Library lib("position-moves");
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) lib.Write(name, name);
        ASSERT_TRUE(lib.StartPlayer(InMusic(lib, {"a.mp3", "b.mp3", "c.mp3"}), {}, "--move-after 1 --move-to 2"));
        CountedShell shell(lib.dir, Ini(0, row.read_once, false), "plugins");
        ASSERT_TRUE(shell.ok);
        EXPECT_EQ(Checks(shell.Menu()), row.checks);
        long queries = 0;
        for (const std::string& message : lib.player.Messages()) queries += message == "send WM_USER 0 125";
        EXPECT_EQ(queries, row.queries);
    }
}

}  // namespace
