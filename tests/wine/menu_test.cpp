// The playlist menu and the plug-in menu, built by the real DLL inside the
// stand-in shell from the stand-in player's playlist and real track files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

#include <sddl.h>

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;

namespace {

// WM_APP + 1, the message by which the tray icon reports to the plug-in's window. The mouse
// message travels in lParam, so the tests can send a press without touching a real icon.
constexpr UINT kTrayCallback = 0x8001;

// A 128-byte trailer: the id, then the title and artist fields as given,
// each padded to 30 bytes with `pad`.
std::string Trailer(const std::string& id, const std::string& title, const std::string& artist, char pad = '\0',
                    unsigned char genre = 12) {
    // Cuts first and pads afterwards, so a field is 30 bytes whatever comes in: "Song" gets 26 pad
    // bytes and a 30-character title gets none, which leaves it without a terminator.
    auto field = [pad](const std::string& text) {
        std::string f = text.substr(0, 30);
        f.resize(30, pad);
        return f;
    };
    // The sizes add up to 3 + 30 + 30 + 30 + 4 + 30, with the genre byte making 128. The reader
    // looks for the trailer at a fixed distance from the file's end, so an id shorter than three
    // characters would shift the fields.
    std::string trailer = id.substr(0, 3) + field(title) + field(artist) + field("Album") + "2004" +
                          field("comment");
    trailer.push_back(static_cast<char>(genre));
    return trailer;
}

// The log line the shell writes for one playlist item. Item("Song", 3, true) gives MakeMenuItem,
// M1, Song, @@@3 and 1, separated by tabs. The numbers in the commands start at 1, while the
// player's positions start at 0.
std::string Item(const std::string& caption, int n, bool checked, const std::string& menu = "M1") {
    return "MakeMenuItem\t" + menu + "\t" + caption + "\t@@@" + std::to_string(n) + "\t" + (checked ? "1" : "0");
}

// The last field is the name under which the later calls refer to the menu; the items and the
// ShowMenu line repeat it.
const std::string kPlaylistMenu = "MakeNamedMenu\tWinAmp's playlist\tExample_IDMain\t1\tM1";
const std::string kShowPlaylist = "ShowMenu\tM1";

// The player's installation entry lives in the machine's registry: every
// test here writes its own and removes it afterwards.
struct Installed {
    // Passes the uninstall text on, so that a test can try its own spellings of the entry. The
    // result is kept in ok because a constructor cannot use ASSERT.
    explicit Installed(const std::string& folder, const std::string& text = std::string()) {
        ok = bench::InstallPlayer(folder, text);
    }
    ~Installed() { bench::UninstallPlayer(); }
    bool ok;
};

// Makes the folders but no registry entry, as some tests need the entry absent or different. Where
// a test declares an Installed after its Library, the entry is removed before the folders are,
// since locals are destroyed in reverse order.
struct Library {
    explicit Library(const std::string& tag) : dir(tag) {
        player_folder = dir.path + "player\\";
        CreateDirectoryA(player_folder.c_str(), nullptr);
        music = dir.path + "music\\";
        CreateDirectoryA(music.c_str(), nullptr);
    }
    // A track file: `body` bytes of audio stand-in, then `trailer`.
    std::string Track(const std::string& name, size_t body, const std::string& trailer) {
        // With a body of 0 bytes the file is nothing but its trailer, which is the boundary case
        // of a 128-byte file.
        std::string path = music + name;
        bench::WriteBytes(path, std::string(body, '\x55') + trailer);
        return path;
    }
    TempDir dir;
    std::string player_folder;
    std::string music;
};

// Starts the player with `options` and the shell with the plug-in (in
// `shell_folder` when given), then opens the playlist menu.
testing::AssertionResult OpenPlaylistMenu(Library& lib, const PlayerOptions& options, Player* player, Shell* shell,
                                          const std::string& shell_folder = std::string()) {
    // The player has to be running before the menu is asked for, because the plug-in looks for its
    // window then. The caller owns both objects, so their logs can still be read after this
    // returns, and a failure says which of the two did not start.
    if (!player->Start(lib.dir, lib.player_folder, options)) return testing::AssertionFailure() << "no player";
    if (!shell->Start(lib.dir, bench::MakePluginFolder(lib.dir), std::string(), shell_folder)) {
        return testing::AssertionFailure() << "no shell";
    }
    shell->Command("broadcast @bbtrackpickactivate");
    return testing::AssertionSuccess();
}

TEST(PlaylistMenu, CaptionsComeFromTagsOrPathsWithTheCurrentEntryChecked) {
    Library lib("captions");
    std::string long_name(70, 'L');
    std::string nul_padded = lib.Track("zeros.mp3", 1000, Trailer("TAG", "Song", "Band"));
    std::string blank_padded = lib.Track("blank.mp3", 1000, Trailer("TAG", "Song", "Band", ' '));
    std::string full = lib.Track("full.mp3", 1000, Trailer("TAG", std::string(30, 'T'), std::string(30, 'A')));
    std::string no_artist = lib.Track("noartist.mp3", 1000, Trailer("TAG", "Song", ""));
    std::string no_title = lib.Track("notitle.mp3", 1000, Trailer("TAG", "", "Band"));
    std::string cut_artist = lib.Track("cut.mp3", 1000, Trailer("TAG", "", std::string("AB\0CD", 5)));
    std::string all_blanks = lib.Track("blanks.mp3", 1000, Trailer("TAG", "", "", ' '));
    std::string lower = lib.Track("lower.mp3", 1000, Trailer("tag", "Song", "Band"));
    std::string exact = lib.Track("exact.mp3", 0, Trailer("TAG", "Only", "Trailer", '\0', 255));
    std::string short_file = lib.Track("short.mp3", 0, Trailer("TAG", "Song", "Band").substr(0, 100));
    std::string untagged_long = lib.Track(long_name + ".mp3", 500, std::string(128, 'x'));
    std::string missing = lib.music + "missing.mp3";
    std::string folder = lib.music + "folder.mp3";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string stream = "http://radio.example.org:8000/stream";
    std::string device = lib.music + "nul.mp3";  // a device name, whatever the folder or extension

    struct Entry {
        std::string path;
        std::string caption;
    };
    const std::vector<Entry> entries = {
        {nul_padded, "BandSong"},
        {blank_padded, "Band" + std::string(26, ' ') + "Song" + std::string(26, ' ')},
        {full, std::string(30, 'A') + std::string(30, 'T')},
        {no_artist, "Song"},
        {no_title, "Band"},
        {cut_artist, "AB"},
        {all_blanks, std::string(60, ' ')},
        {lower, lower},
        {exact, "TrailerOnly"},
        {short_file, short_file},
        {untagged_long, untagged_long},
        {missing, missing},
        {folder, folder},
        {stream, stream},
        {device, device},
    };
    ASSERT_GT(untagged_long.size(), 60u);

    Installed installed(lib.player_folder);
    ASSERT_TRUE(installed.ok);
    Player player;
    PlayerOptions options;
    for (const Entry& e : entries) options.tracks.push_back(e.path);
    options.position = 2;  // the third entry is the current one
    // The player reports two entries more than its playlist file holds.
    options.extra = "--length " + std::to_string(entries.size() + 2);
    ASSERT_TRUE(player.Start(lib.dir, lib.player_folder, options));
    Shell shell;
    ASSERT_TRUE(shell.Start(lib.dir, bench::MakePluginFolder(lib.dir)));
    shell.Mark("menu");
    shell.Command("broadcast @bbtrackpickactivate");

    std::vector<std::string> expected = {kPlaylistMenu};
    int n = 0;
    for (const Entry& e : entries) {
        ++n;
        expected.push_back(Item(e.caption, n, n == 3));
    }
    expected.push_back(Item("", n + 1, false));  // beyond the file: empty captions, own commands
    expected.push_back(Item("", n + 2, false));
    expected.push_back(kShowPlaylist);
    EXPECT_EQ(bench::MenuCalls(shell.LogSince("menu")), expected);

    // The player: running?, write the file, where it is (this player names
    // no folder), length, then one position query per item.
    std::vector<std::string> messages = {"send WM_USER 0 0", "send WM_USER 0 120", "send WM_USER 0 337",
                                         "send WM_USER 0 335", "send WM_USER 0 124"};
    // Read once, the position is asked once, before the first item.
    messages.insert(messages.end(), bench::ReadOnceRun() ? 1 : entries.size() + 2, "send WM_USER 0 125");
    EXPECT_EQ(player.Messages(), messages);
}

TEST(PlaylistMenu, APositionOutsideTheListChecksNothing) {
    // 4294967295 is the player's reply -1: position 0, whatever the sender's width.
    for (long long position : {3LL, 1000LL, 4294967295LL}) {
        // The list has three entries, so its valid positions are 0 to 2, and 3 is the first one
        // outside.
        SCOPED_TRACE(position);
        Library lib("position");
        Installed installed(lib.player_folder);
        Player player;
        PlayerOptions options;
        options.tracks = {lib.Track("a.mp3", 10, Trailer("TAG", "A", "")), lib.Track("b.mp3", 10, Trailer("TAG", "B", "")),
                          lib.Track("c.mp3", 10, Trailer("TAG", "C", ""))};
        options.position = position;
        Shell shell;
        ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell));
        std::vector<std::string> expected = {kPlaylistMenu, Item("A", 1, false), Item("B", 2, false),
                                             Item("C", 3, false), kShowPlaylist};
        // The shell is new in each round, so its whole log can be compared without a mark.
        EXPECT_EQ(bench::MenuCalls(shell.Log()), expected);
    }
}

TEST(PlaylistMenu, NoPlayerGivesAnEmptyMenu) {
    TempDir dir("noplayer");
    // A player already running on the machine would answer the plug-in and fill the menu, so the
    // test refuses to go on with one.
    ASSERT_EQ(FindWindowA("Winamp v1.x", nullptr), nullptr);
    Shell shell;
    ASSERT_TRUE(shell.Start(dir, bench::MakePluginFolder(dir)));
    shell.Command("broadcast @bbtrackpickactivate");
    EXPECT_EQ(bench::MenuCalls(shell.Log()), (std::vector<std::string>{kPlaylistMenu, kShowPlaylist}));
}

TEST(PlaylistMenu, AnEmptyPlaylistStillAsksForTheFile) {
    Library lib("empty");
    Installed installed(lib.player_folder);
    Player player;
    Shell shell;
    // No tracks in the options means a length of 0. The five opening messages are still expected,
    // but no position query follows, because those are sent per item.
    ASSERT_TRUE(OpenPlaylistMenu(lib, PlayerOptions(), &player, &shell));
    EXPECT_EQ(bench::MenuCalls(shell.Log()), (std::vector<std::string>{kPlaylistMenu, kShowPlaylist}));
    EXPECT_EQ(player.Messages(),
              (std::vector<std::string>{"send WM_USER 0 0", "send WM_USER 0 120", "send WM_USER 0 337",
                                        "send WM_USER 0 335", "send WM_USER 0 124"}));
}

// Where the playlist file is looked for, from the player's uninstall entry.
TEST(PlaylistMenu, TheFolderComesFromTheUninstallEntry) {
    struct FolderCase {
        const char* name;
        std::string (*value)(const std::string& folder);  // null: no entry at all
        bool found;
    };
    // The backslash before the file name has to be the last one in the text for the folder to come
    // out right. In "uninstall.exe /D=C:\" a later one follows in the arguments, so the expected
    // result is that the playlist is not found. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const FolderCase cases[] = {
        {"quoted", [](const std::string& f) { return "\"" + f + "uninstall.exe\""; }, true},
        {"unquoted with a switch", [](const std::string& f) { return f + "uninstall.exe /S"; }, true},
        {"lower case", [](const std::string& f) { return "\"" + f + "UnInstall.exe\""; }, true},
        {"a backslash in the arguments", [](const std::string& f) { return f + "uninstall.exe /D=C:\\"; }, false},
        {"no backslash", [](const std::string&) { return std::string("uninstall.exe"); }, false},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib("folder");
        std::string track = lib.Track("t.mp3", 10, Trailer("TAG", "Found", ""));
        // The player writes no file: only the one placed here can be found.
        bench::WriteBytes(lib.player_folder + "winamp.m3u", "#EXTM3U\r\n#EXTINF:1,t\r\n" + track + "\r\n");
        Installed installed(lib.player_folder, c.value(lib.player_folder));
        ASSERT_TRUE(installed.ok);
        Player player;
        PlayerOptions options;
        options.tracks = {track};
        options.extra = "--m3u none";
        Shell shell;
        ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell));
        std::vector<std::string> calls = bench::MenuCalls(shell.Log());
        // The menu, its one item and the ShowMenu line. The check has to stop the test, as
        // calls[1] is read next.
        ASSERT_EQ(calls.size(), 3u);
        // An item is made even when the playlist file is not found, since the length comes from
        // the player; it then has an empty caption.
        EXPECT_EQ(calls[1], Item(c.found ? "Found" : "", 1, true));
        // A file that is missing makes each item ask the player to write it.
        size_t writes = 0;
        for (const std::string& m : player.Messages()) writes += m == "send WM_USER 0 120";
        // One request is made for the menu itself. When the file is missing, the single item adds
        // another, which makes two.
        EXPECT_EQ(writes, c.found ? 1u : 2u);
    }
}

using bench::kPlayerView;
using bench::kUninstallKey;

// Gives the player's key the access list `sddl` (e.g. read only for everyone).
bool SetKeyAccess(const char* sddl) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, WRITE_DAC | kPlayerView, &key) != ERROR_SUCCESS) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Both steps must succeed. The descriptor is allocated by the conversion and has to be
    // released with LocalFree; if the conversion failed it is still null, which LocalFree accepts.
    bool ok = ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr) &&
              RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    RegCloseKey(key);
    return ok;
}

TEST(PlaylistMenu, TheFolderIsFoundWhereTheKeyMayOnlyBeRead) {
    Library lib("readonly");
    Installed installed(lib.player_folder);
    // KR for WD gives everyone read access to the key and nothing more, so a plug-in that opened
    // it with wider rights would be refused and miss the folder.
    ASSERT_TRUE(SetKeyAccess("D:(A;;KR;;;WD)"));
    HKEY key = nullptr;
    // Tries to open the key with full rights to learn whether this system enforces the list at
    // all. The result is kept and judged at the end, so the caption is checked on either kind of
    // system.
    LONG all_access = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS | kPlayerView, &key);
    if (all_access == ERROR_SUCCESS) RegCloseKey(key);
    Player player;
    PlayerOptions options;
    options.tracks = {lib.Track("t.mp3", 10, Trailer("TAG", "Readable", ""))};
    Shell shell;
    ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell));
    EXPECT_TRUE(bench::HasLine(shell.Log(), Item("Readable", 1, true)));
    // Full access is given back before the skip below, because GTEST_SKIP leaves the test and the
    // Installed destructor still has to delete the key.
    EXPECT_TRUE(SetKeyAccess("D:(A;;KA;;;WD)"));
    if (all_access == ERROR_SUCCESS) GTEST_SKIP() << "this system grants every right on the key regardless of its access list";
    EXPECT_EQ(all_access, ERROR_ACCESS_DENIED);
}

// Writes (text non-empty) or removes the uninstall entry in the 64-bit view,
// where a player installed as a 64-bit program has it.
bool SetEntryIn64BitView(const std::string& text) {
    // An entry that does not exist counts as removed, so this can be called before a case as well
    // as after it.
    if (text.empty()) {
        LONG status = RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size includes the terminating zero, as the registry expects for a REG_SZ value.
    LONG status = RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// The 64-bit DLL looks in the 32-bit view first, where the 32-bit player
// has its entry, then in the 64-bit view; without either, the file is
// looked for in the shell's current folder.
TEST(PlaylistMenu, The64BitPluginFindsTheEntryInEitherRegistryView) {
    if (sizeof(void*) == 4) GTEST_SKIP() << "a 32-bit process has one registry view";
    struct ViewCase {
        const char* name;
        bool in_32_bit_view;
        bool in_64_bit_view;
        const char* caption;  // of the file found
    };
    const ViewCase cases[] = {
        {"32-bit view only", true, false, "In32"},
        {"64-bit view only", false, true, "In64"},
        {"both: the 32-bit view wins", true, true, "In32"},
        {"neither: the shell's folder", false, false, "InShell"},
    };
    for (const ViewCase& c : cases) {
        // Each of the three folders gets its own winamp.m3u naming a differently tagged track, so
        // the caption alone tells which folder was used.
        SCOPED_TRACE(c.name);
        Library lib("views");
        std::string folder32 = lib.dir.path + "player32\\";
        std::string folder64 = lib.dir.path + "player64\\";
        std::string shell_folder = lib.dir.path + "shell\\";
        for (const std::string* f : {&folder32, &folder64, &shell_folder}) CreateDirectoryA(f->c_str(), nullptr);
        const std::pair<const std::string*, const char*> files[] = {
            {&folder32, "In32"}, {&folder64, "In64"}, {&shell_folder, "InShell"}};
        for (const auto& file : files) {
            std::string track = lib.Track(std::string(file.second) + ".mp3", 10, Trailer("TAG", file.second, ""));
            bench::WriteBytes(*file.first + "winamp.m3u", track + "\r\n");
        }
        // Both views are emptied first. An entry left from an earlier case would otherwise be
        // found and decide this one.
        bench::UninstallPlayer();
        ASSERT_TRUE(SetEntryIn64BitView(""));
        if (c.in_32_bit_view) {
            ASSERT_TRUE(bench::InstallPlayer(folder32));
        }
        if (c.in_64_bit_view) {
            ASSERT_TRUE(SetEntryIn64BitView("\"" + folder64 + "uninstall.exe\""));
        }
        Player player;
        PlayerOptions options;
        // Gives the player a length of 1. The track is not opened, as the paths come from the
        // playlist files placed above.
        options.tracks = {"unused.mp3"};
        options.extra = "--m3u none";
        Shell shell;
        // EXPECT instead of ASSERT, so that a failure here still reaches the removal of both
        // entries at the end of the round.
        EXPECT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell, shell_folder));
        EXPECT_EQ(bench::MenuCalls(shell.Log()),
                  (std::vector<std::string>{kPlaylistMenu, Item(c.caption, 1, true), kShowPlaylist}));
        bench::UninstallPlayer();
        EXPECT_TRUE(SetEntryIn64BitView(""));
    }
}

// The player's replies are its 32-bit values: a length of 0xFFFFFFFF is -1,
// which makes no items, from either DLL.
TEST(PlaylistMenu, ALengthRepliedAsAllBitsSetMakesNoItems) {
    Library lib("minusone");
    Installed installed(lib.player_folder);
    Player player;
    PlayerOptions options;
    options.tracks = {lib.Track("a.mp3", 10, Trailer("TAG", "A", ""))};
    // 4294967295 is 0xFFFFFFFF, which is -1 as a signed 32-bit number. Taken as unsigned or
    // widened to 64 bits, it would ask for more than four billion items.
    options.extra = "--length 4294967295";
    Shell shell;
    ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell));
    EXPECT_EQ(bench::MenuCalls(shell.Log()), (std::vector<std::string>{kPlaylistMenu, kShowPlaylist}));
}

TEST(PlaylistMenu, WithoutAnEntryTheFileIsLookedForInTheShellsFolder) {
    Library lib("nokey");
    bench::UninstallPlayer();
    std::string track = lib.Track("t.mp3", 10, Trailer("TAG", "Here", ""));
    std::string shell_folder = lib.dir.path + "shell\\";
    CreateDirectoryA(shell_folder.c_str(), nullptr);
    // Without a registry entry the file name has no folder in front of it, so it is resolved
    // against the current folder, which is where the shell is started below.
    bench::WriteBytes(shell_folder + "winamp.m3u", track + "\r\n");
    Player player;
    PlayerOptions options;
    options.tracks = {track};
    options.extra = "--m3u none";
    Shell shell;
    ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell, shell_folder));
    EXPECT_EQ(bench::MenuCalls(shell.Log()), (std::vector<std::string>{kPlaylistMenu, Item("Here", 1, true), kShowPlaylist}));
}

TEST(PlaylistMenu, AStaleFileIsReadAsItStands) {
    Library lib("stale");
    Installed installed(lib.player_folder);
    std::string old_track = lib.Track("old.mp3", 10, Trailer("TAG", "Old", ""));
    std::string new_track = lib.Track("new.mp3", 10, Trailer("TAG", "New", ""));
    // "--m3u keep" leaves this file in place of a fresh one. The player's own list holds new.mp3,
    // so the caption "Old" shows that the paths come from the file and just the length from the
    // player.
    bench::WriteBytes(lib.player_folder + "winamp.m3u", old_track + "\n");
    Player player;
    PlayerOptions options;
    options.tracks = {new_track};
    options.extra = "--m3u keep";
    Shell shell;
    ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell));
    EXPECT_EQ(bench::MenuCalls(shell.Log()), (std::vector<std::string>{kPlaylistMenu, Item("Old", 1, true), kShowPlaylist}));
}

TEST(PlaylistMenu, ATrackHeldWithoutSharingIsCaptionedWithItsPath) {
    Library lib("locked");
    Installed installed(lib.player_folder);
    std::string track = lib.Track("locked.mp3", 10, Trailer("TAG", "Hidden", ""));
    // A share mode of 0 keeps others from opening the file while this handle is open, and the
    // plug-in runs in the shell's process. Its tag is out of reach, so the path is expected.
    HANDLE held = CreateFileA(track.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Player player;
    PlayerOptions options;
    options.tracks = {track};
    Shell shell;
    ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell));
    EXPECT_EQ(bench::MenuCalls(shell.Log()), (std::vector<std::string>{kPlaylistMenu, Item(track, 1, true), kShowPlaylist}));
    // The handle has to be closed before the second menu. The same shell then shows "Hidden",
    // which proves that captions are read anew and that the earlier failure is not remembered.
    CloseHandle(held);
    shell.Mark("released");
    shell.Command("broadcast @bbtrackpickactivate");
    EXPECT_TRUE(bench::HasLine(shell.LogSince("released"), Item("Hidden", 1, true)));
}

TEST(PlaylistMenu, FromTheHotkeyToThePlayerPlayingTheChosenEntry) {
    Library lib("wholepath");
    Installed installed(lib.player_folder);
    Player player;
    PlayerOptions options;
    for (const char* name : {"one", "two", "three", "four"}) {
        options.tracks.push_back(lib.Track(std::string(name) + ".mp3", 10, Trailer("TAG", name, "Artist ")));
    }
    ASSERT_TRUE(player.Start(lib.dir, lib.player_folder, options));
    Shell shell;
    ASSERT_TRUE(shell.Start(lib.dir, bench::MakePluginFolder(lib.dir)));
    // Presses Alt+F12 and waits for the menu to appear in the log, since a key press reaches the
    // plug-in through the system and not by a call that returns when it is done.
    ASSERT_TRUE(bench::PressKeysUntil({VK_MENU}, VK_F12, [&] { return bench::HasLine(shell.Log(), kShowPlaylist); }));
    EXPECT_TRUE(bench::HasLine(shell.Log(), Item("Artist three", 3, false)));
    shell.Command("choose 3");
    EXPECT_TRUE(bench::HasLine(shell.Log(), "broadcast\t@@@3"));
    // The item's number 3 becomes the player's position 2. The wait is needed because the player
    // is a separate process and may write its log line a little later.
    EXPECT_TRUE(bench::WaitFor([&] { return bench::HasLine(player.Log(), "state position=2 status=1"); }));
}

// The plug-in menu: its exact calls, from a press on the tray icon.
std::vector<std::string> PluginMenuCalls(const std::string& folder, const std::string& main_menu,
                                         const std::string& config_menu) {
    // The configuration menu is made and filled before it is attached to the main one, and
    // ShowMenu comes last. The folder must end in a backslash, as bbtpick.ini is appended to it
    // directly.
    return {
        "MakeNamedMenu\tbbTrackpick\tExample_IDMain\t1\t" + main_menu,
        "MakeNamedMenu\tConfiguration\tExample_IDConfig\t1\t" + config_menu,
        "MakeMenuItem\t" + config_menu + "\tEdit config...\tnotepad " + folder + "bbtpick.ini\t0",
        "MakeSubmenu\t" + main_menu + "\t" + config_menu + "\tConfiguration",
        "MakeMenuItem\t" + main_menu + "\tActivate playlist\t@bbtrackpickactivate\t0",
        "MakeMenuItem\t" + main_menu + "\tAbout...\t@aboutbbtrackpick\t0",
        "ShowMenu\t" + main_menu,
    };
}

TEST(PluginMenu, LeftAndRightPressesBuildTheSameMenu) {
    TempDir dir("pluginmenu");
    // A folder with blanks goes into the command unquoted.
    std::string dll = bench::MakePluginFolder(dir, nullptr, "my plug ins");
    // Keeps everything up to and including the last backslash, the form that PluginMenuCalls
    // needs.
    std::string folder = dll.substr(0, dll.rfind('\\') + 1);
    Shell shell;
    ASSERT_TRUE(shell.Start(dir, dll));
    HWND plugin = bench::FindPluginWindow();
    ASSERT_NE(plugin, nullptr);
    for (LPARAM press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
        SCOPED_TRACE(press);
        shell.Mark("press");
        // SendMessage returns after the plug-in has handled the press, so the menu's calls can be
        // read from the log straight away.
        SendMessageA(plugin, kTrayCallback, 1, press);
        std::vector<std::string> calls = bench::MenuCalls(shell.LogSince("press"));
        ASSERT_FALSE(calls.empty());
        // The second press is expected to use the names M1 and M2 again, so a rebuilt menu takes
        // the place of the earlier one instead of adding to the shell's menus.
        EXPECT_EQ(calls, PluginMenuCalls(folder, "M1", "M2"));
    }
}

TEST(PluginMenu, ItsItemsEditTheSettingsOpenThePlaylistAndShowAbout) {
    TempDir dir("pluginitems");
    std::string dll = bench::MakePluginFolder(dir);
    std::string folder = dll.substr(0, dll.rfind('\\') + 1);
    Shell shell;
    ASSERT_TRUE(shell.Start(dir, dll));
    HWND plugin = bench::FindPluginWindow();
    ASSERT_NE(plugin, nullptr);

    SendMessageA(plugin, kTrayCallback, 1, WM_RBUTTONDOWN);
    shell.Mark("edit");
    // The path 1/1 is the first item inside the submenu that is the main menu's first item. The
    // menu has to be opened first, and it is opened anew before each of the later choices.
    shell.Command("choose 1/1");
    // The whole log since the mark is compared, so the choice must run the editor and do nothing
    // else.
    EXPECT_EQ(shell.LogSince("edit"), (std::vector<std::string>{"run\tnotepad " + folder + "bbtpick.ini"}));

    SendMessageA(plugin, kTrayCallback, 1, WM_LBUTTONDOWN);
    shell.Mark("activate");
    shell.Command("choose 2");
    std::vector<std::string> calls = bench::MenuCalls(shell.LogSince("activate"));
    ASSERT_FALSE(calls.empty());
    // The first call is enough to show that the item opened the playlist menu; its contents have
    // tests of their own.
    EXPECT_EQ(calls.front(), kPlaylistMenu);

    SendMessageA(plugin, kTrayCallback, 1, WM_LBUTTONDOWN);
    // The About box is modal, so this command does not finish until the box is closed. Waiting for
    // it here would leave nobody to press OK.
    shell.CommandAsync("choose 3");
    ASSERT_TRUE(bench::WaitFor([] { return FindWindowA("#32770", "About plug :-)") != nullptr; }));
    // Posts the OK command as if the button had been pressed. "#32770" is the window class of
    // system dialogs, so class and title together pick out the box.
    PostMessageA(FindWindowA("#32770", "About plug :-)"), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(shell.WaitDone("choose 3"));
}

// A player that names no folder: its relative entries are read from its
// installation folder, where its winamp.m3u is, however long the folder's
// path (here up to 200 characters, 40 short of where its playlist's path
// could no longer be opened).
TEST(PlaylistMenu, RelativeEntriesOfAnOldPlayerComeFromItsInstallationFolder) {
    for (size_t length : {size_t{0}, size_t{200}}) {
        SCOPED_TRACE(length);
        Library lib("relative-old");
        if (length > 0) {
            lib.player_folder = lib.dir.path + std::string(length - 1 - lib.dir.path.size(), 'p') + "\\";
            ASSERT_TRUE(CreateDirectoryA(lib.player_folder.c_str(), nullptr));
        }
        bench::WriteBytes(lib.player_folder + "rel.mp3", std::string(10, 'x') + Trailer("TAG", "Beside", ""));
        bench::WriteBytes(lib.player_folder + "b", std::string(10, 'x') + Trailer("TAG", "One letter", ""));
        lib.Track("up.mp3", 10, Trailer("TAG", "Up", ""));
        // Entries of up to 519 characters are joined (here 519, undone to
        // rel.mp3); one of 520 names no file; one whose join is over 259
        // characters names none either, and shows as it stands.
        std::string undone;
        for (int i = 0; i < 101; ++i) undone += "x\\..\\";
        const std::string long_519 = "yyy\\..\\" + undone + "rel.mp3";
        const std::string long_520 = "yyyy\\..\\" + undone + "rel.mp3";
        const std::string past = std::string(255, 'n') + ".mp3";
        bench::WriteBytes(lib.player_folder + "winamp.m3u", "#EXTM3U\r\nrel.mp3\r\n..\\music\\up.mp3\r\nb\r\n" +
                                                                long_519 + "\r\n" + long_520 + "\r\n" + past + "\r\n");
        Installed installed(lib.player_folder);
        ASSERT_TRUE(installed.ok);
        Player player;
        PlayerOptions options;
        options.tracks = {"unused.mp3"};
        options.extra = "--m3u keep --length 6";
        Shell shell;
        ASSERT_TRUE(OpenPlaylistMenu(lib, options, &player, &shell, lib.dir.path));
        EXPECT_EQ(bench::MenuCalls(shell.Log()),
                  (std::vector<std::string>{kPlaylistMenu, Item("Beside", 1, true), Item("Up", 2, false),
                                            Item("One letter", 3, false), Item("Beside", 4, false),
                                            Item(long_520, 5, false), Item(past, 6, false), kShowPlaylist}));
    }
}

// ---- The playlist read once per menu ------------------------------------------

struct MenuCost {
    std::vector<std::string> items;
    std::vector<std::string> messages;
    bench::Counts counts;
};

// The playlist menu of an old player (named no folder) whose winamp.m3u is
// `playlist` (kept as it stands) and whose length is `length`, with the
// settings `ini`; what the plug-in called, read and held while making it.
MenuCost MeasureMenu(Library& lib, const std::string& playlist, int length, const std::string& ini,
                     const std::string& fault = std::string()) {
    MenuCost cost;
    bench::WriteBytes(lib.player_folder + "winamp.m3u", playlist);
    Installed installed(lib.player_folder);
    Player player;
    PlayerOptions options;
    options.tracks = {"unused.mp3"};
    options.position = 1;
    options.extra = "--m3u keep --length " + std::to_string(length);
    if (!installed.ok || !player.Start(lib.dir, lib.player_folder, options)) {
        ADD_FAILURE() << "no player";
        return cost;
    }
    const std::string dll = bench::MakePluginFolder(lib.dir);
    bench::WriteBytes(dll.substr(0, dll.rfind('\\') + 1) + "bbtpick.ini", ini);
    Shell shell;
    if (!shell.Start(lib.dir, dll) || !shell.Command("faults arm")) {
        ADD_FAILURE() << "no shell";
        return cost;
    }
    shell.Command("faults reset");
    shell.Mark("menu");
    if (!fault.empty()) shell.Command("fail " + fault);
    shell.Command("broadcast @bbtrackpickactivate");
    shell.Command("fail none");
    cost.counts = shell.ReadCounts();
    cost.items = bench::MenuCalls(shell.LogSince("menu"));
    cost.messages = player.Messages();
    return cost;
}

// Read once, a menu opens winamp.m3u once, reads each of its bytes once and
// looks the installation folder up once, however many entries it has;
// read per entry, each entry does all three, and both give the same items
// and the same messages to the player.
TEST(PlaylistReadOnce, OneOpenOneReadOfEachByteAndOneLookUpPerMenu) {
    Library lib("read-once");
    std::vector<std::string> tracks;
    // Four tagged tracks, each after a comment line longer than a read.
    std::string playlist = "#EXTM3U\r\n";
    for (int i = 1; i <= 4; ++i) {
        tracks.push_back(lib.Track("t" + std::to_string(i) + ".mp3", 10, Trailer("TAG", "T" + std::to_string(i), "")));
        playlist += "#" + std::string(100 * 1024, 'c') + "\r\n" + tracks.back() + "\r\n";
    }
    const long size = static_cast<long>(playlist.size());
    const MenuCost once = MeasureMenu(lib, playlist, 4, "[General]\r\nReadPlaylistOnce=1\r\n");
    const MenuCost per_entry = MeasureMenu(lib, playlist, 4, "[General]\r\nReadPlaylistOnce=0\r\n");
    const MenuCost no_line = MeasureMenu(lib, playlist, 4, "[General]\r\n");
    const MenuCost two = MeasureMenu(lib, playlist, 4, "[General]\r\nReadPlaylistOnce=2\r\n");  // not 1: off

    std::vector<std::string> expected = {kPlaylistMenu};
    for (int n = 1; n <= 4; ++n) expected.push_back(Item("T" + std::to_string(n), n, n == 2));
    expected.push_back(kShowPlaylist);
    // Read once, the position is asked once, before the first item; per entry, once per item.
    std::vector<std::string> per_item = once.messages;
    ASSERT_FALSE(per_item.empty());
    EXPECT_EQ(per_item.back(), "send WM_USER 0 125");
    per_item.insert(per_item.end(), 3, "send WM_USER 0 125");
    for (const MenuCost* cost : {&once, &per_entry, &no_line, &two}) {
        EXPECT_EQ(cost->items, expected);
        EXPECT_EQ(cost->messages, cost == &once ? once.messages : per_item);
        EXPECT_EQ(cost->counts.at("handles"), 0);
        EXPECT_EQ(cost->counts.at("blocks"), 0);
    }
    // Each track: one open and its 128-byte trailer.
    EXPECT_EQ(once.counts.at("CreateFileA"), 1 + 4);
    EXPECT_EQ(once.counts.at("read_bytes"), size + 4 * 128);
    EXPECT_EQ(once.counts.at("RegOpenKeyExA"), 1);
    // Per entry: an open and two look-ups each, and one for the choice of file.
    for (const MenuCost* cost : {&per_entry, &no_line, &two}) {
        EXPECT_EQ(cost->counts.at("CreateFileA"), 4 + 4);
        EXPECT_GT(cost->counts.at("read_bytes"), 2 * size);
        EXPECT_EQ(cost->counts.at("RegOpenKeyExA"), 1 + 2 * 4);
    }
}

// Read once, a read of winamp.m3u that fails in the middle of the file
// ends the reading: the entries before it stand, the rest are empty items
// and the file is closed. Read per entry, only the entry whose read failed
// is lost.
TEST(PlaylistReadOnce, AReadThatFailsInTheMiddleEndsTheReading) {
    Library lib("read-once-fails");
    std::string playlist = "#EXTM3U\r\n";
    for (int i = 1; i <= 4; ++i) {
        playlist += "#" + std::string(100 * 1024, 'c') + "\r\n" +
                    lib.Track("t" + std::to_string(i) + ".mp3", 10, Trailer("TAG", "T" + std::to_string(i), "")) +
                    "\r\n";
    }
    // Read once: entry 1 takes reads 1 and 2 (64 KiB each), its trailer read
    // 3; read 4 is the first of entry 2's.
    const MenuCost once = MeasureMenu(lib, playlist, 4, "[General]\r\nReadPlaylistOnce=1\r\n", "ReadFile 4");
    EXPECT_EQ(once.items, (std::vector<std::string>{kPlaylistMenu, Item("T1", 1, false), Item("", 2, true),
                                                     Item("", 3, false), Item("", 4, false), kShowPlaylist}));
    EXPECT_EQ(once.counts.at("ReadFile"), 4) << "nothing read after the failure";
    EXPECT_EQ(once.counts.at("handles"), 0);
    EXPECT_EQ(once.counts.at("blocks"), 0);
    // Per entry: entry 1 takes reads 1 and 2, its trailer 3; entry 2 reads
    // from the top again, and 4 is its first.
    const MenuCost per_entry = MeasureMenu(lib, playlist, 4, "[General]\r\n", "ReadFile 4");
    EXPECT_EQ(per_entry.items, (std::vector<std::string>{kPlaylistMenu, Item("T1", 1, false), Item("", 2, true),
                                                          Item("T3", 3, false), Item("T4", 4, false), kShowPlaylist}));
    EXPECT_EQ(per_entry.counts.at("handles"), 0);
}

// Read per entry, a read that fails after an entry's line has begun loses
// that entry: what came of the line is no path.
TEST(PlaylistMenu, AReadFailingInsideAnEntryLosesIt) {
    Library lib("read-fails-inside");
    const std::string one = lib.Track("t1.mp3", 10, Trailer("TAG", "T1", ""));
    // Entry 2, a line of 300 KiB, begins in the file's first read and goes
    // on past its second, whatever the size of a read up to 150 KiB.
    const std::string playlist = "#EXTM3U\r\n" + one + "\r\n" + lib.music + std::string(300 * 1024, 'x') + ".mp3\r\n";
    // Entry 1: read 1, its trailer read 2; entry 2: read 3, then read 4,
    // inside its line, fails.
    const MenuCost cost = MeasureMenu(lib, playlist, 2, "[General]\r\n", "ReadFile 4");
    EXPECT_EQ(cost.items, (std::vector<std::string>{kPlaylistMenu, Item("T1", 1, false), Item("", 2, true),
                                                     kShowPlaylist}));
    EXPECT_EQ(cost.counts.at("handles"), 0);
    EXPECT_EQ(cost.counts.at("blocks"), 0);
}

// Read once, the file is closed as soon as no later entry can come from
// it: at its end (here after entry 3 of 3, when entry 4 finds the end), or
// after the last item when the menu has fewer items than the file entries,
// always before ShowMenu. Read per entry, it is open only within a read.
TEST(PlaylistReadOnce, TheFileIsClosedAtItsEndOrAfterTheLastItem) {
    Library lib("read-once-closed");
    std::string playlist = "#EXTM3U\r\n";
    for (int i = 1; i <= 3; ++i) {
        playlist += lib.Track("t" + std::to_string(i) + ".mp3", 10, Trailer("TAG", "T" + std::to_string(i), "")) + "\r\n";
    }
    // The last entry without a line end: the file ends with it.
    const std::string unended = playlist.substr(0, playlist.size() - 2);
    struct HeldCase {
        const char* ini;
        int length;
        std::vector<std::string> held;  // before each item, then before ShowMenu
        const std::string* file;
    };
    const std::string open = "held\thandles=1", closed = "held\thandles=0";
    const HeldCase cases[] = {
        {"[General]\r\nReadPlaylistOnce=1\r\n", 5, {open, open, open, closed, closed, closed}, &playlist},
        {"[General]\r\nReadPlaylistOnce=1\r\n", 2, {open, open, closed}, &playlist},
        {"[General]\r\n", 5, {closed, closed, closed, closed, closed, closed}, &playlist},
        {"[General]\r\nReadPlaylistOnce=1\r\n", 3, {open, open, closed, closed}, &unended},
        {"[General]\r\nReadPlaylistOnce=1\r\n", 4, {open, open, closed, closed, closed}, &unended},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + std::to_string(c.length) + (c.file == &unended ? ", no last line end" : ""));
        bench::WriteBytes(lib.player_folder + "winamp.m3u", *c.file);
        Installed installed(lib.player_folder);
        Player player;
        PlayerOptions options;
        options.tracks = {"unused.mp3"};
        options.extra = "--m3u keep --length " + std::to_string(c.length);
        ASSERT_TRUE(player.Start(lib.dir, lib.player_folder, options));
        const std::string dll = bench::MakePluginFolder(lib.dir);
        bench::WriteBytes(dll.substr(0, dll.rfind('\\') + 1) + "bbtpick.ini", c.ini);
        Shell shell;
        ASSERT_TRUE(shell.Start(lib.dir, dll));
        shell.Command("faults arm");
        shell.Command("faults held on");
        shell.Mark("menu");
        shell.Command("broadcast @bbtrackpickactivate");
        std::vector<std::string> held;
        for (const std::string& line : shell.LogSince("menu")) {
            if (line.compare(0, 5, "held\t") == 0) held.push_back(line);
        }
        EXPECT_EQ(held, c.held);
    }
}

// A track shorter than a trailer has none: it is opened and its size
// asked, and nothing is moved to or read (read once, so that the playlist's
// own read is the only one).
TEST(PlaylistReadOnce, AShortTrackIsNotReadAtAll) {
    Library lib("short-track");
    const std::string short_track = lib.Track("short.mp3", 0, std::string(100, 'x'));
    const MenuCost cost = MeasureMenu(lib, "#EXTM3U\r\n" + short_track + "\r\n", 1, "[General]\r\nReadPlaylistOnce=1\r\n");
    EXPECT_EQ(cost.items, (std::vector<std::string>{kPlaylistMenu, Item(short_track, 1, false), kShowPlaylist}));
    EXPECT_EQ(cost.counts.at("SetFilePointerEx"), 0);
    EXPECT_EQ(cost.counts.at("GetFileSizeEx"), 1);
}

// Relative entries of a player that names no folder: read once, the one
// look-up of its installation folder serves the file and every entry's
// join; with that look-up failing, no entry is joined to another folder.
TEST(PlaylistReadOnce, ThePinnedFolderServesEveryRelativeEntry) {
    Library lib("read-once-relative");
    lib.Track("r1.mp3", 10, Trailer("TAG", "R1", ""));
    lib.Track("r2.mp3", 10, Trailer("TAG", "R2", ""));
    // The tracks live in music\, beside the player's folder.
    const std::string playlist = "#EXTM3U\r\n..\\music\\r1.mp3\r\n..\\music\\r2.mp3\r\n";
    const MenuCost once = MeasureMenu(lib, playlist, 2, "[General]\r\nReadPlaylistOnce=1\r\n");
    EXPECT_EQ(once.items, (std::vector<std::string>{kPlaylistMenu, Item("R1", 1, false), Item("R2", 2, true),
                                                    kShowPlaylist}));
    EXPECT_EQ(once.counts.at("RegOpenKeyExA"), 1);
    // The look-up fails: no folder, so no file and no entry.
    const MenuCost failing = MeasureMenu(lib, playlist, 2, "[General]\r\nReadPlaylistOnce=1\r\n", "RegOpenKeyExA all");
    EXPECT_EQ(failing.items, (std::vector<std::string>{kPlaylistMenu, Item("", 1, false), Item("", 2, true),
                                                       kShowPlaylist}));
}

// A playlist of 16 MiB read once holds no more memory than the read block
// (64 KiB) and its entry's line, as a read per entry does.
TEST(PlaylistReadOnce, A16MiBPlaylistHoldsNoMoreThanItsReadBlock) {
    Library lib("read-once-16mib");
    const std::string comment = "#" + std::string(1021, 'c') + "\r\n";  // 1 KiB
    std::string playlist;
    playlist.reserve(16 * 1024 * 1024 + 4096);
    std::vector<std::string> tracks;
    for (int i = 1; i <= 4; ++i) {
        for (int k = 0; k < 4 * 1024; ++k) playlist += comment;
        tracks.push_back(lib.Track("t" + std::to_string(i) + ".mp3", 10, Trailer("TAG", "T" + std::to_string(i), "")));
        playlist += tracks.back() + "\r\n";
    }
    ASSERT_GT(playlist.size(), 16u * 1024 * 1024);
    // Each track's trailer; from the best tag, the track whole (138 bytes) in its one read.
    const struct {
        const char* ini;
        long track_bytes;
    } modes[] = {{"[General]\r\nReadPlaylistOnce=1\r\n", 128},
                 {"[General]\r\nReadPlaylistOnce=1\r\nCaptions=1\r\n", 138}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.ini);
        const MenuCost once = MeasureMenu(lib, playlist, 5, mode.ini);
        ASSERT_EQ(once.items.size(), 7u);
        EXPECT_EQ(once.items[4], Item("T4", 4, false));
        EXPECT_EQ(once.items[5], Item("", 5, false));
        EXPECT_EQ(once.counts.at("read_bytes") - 4 * mode.track_bytes, static_cast<long>(playlist.size()))
            << "read once, to its end";
        EXPECT_LE(once.counts.at("peak_bytes"), 64 * 1024 + 4096);
        EXPECT_EQ(once.counts.at("blocks"), 0);
    }
}

}  // namespace
