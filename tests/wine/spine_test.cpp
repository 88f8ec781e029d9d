// The plug-in inside the stand-in shell: start and stop, settings, the
// window's messages and the broadcast commands, against the stand-in player.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <string>
#include <vector>

#include "../../WinAmpControl/WinAmpControl.h"
#include "harness.h"

#include <shellapi.h>

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;

namespace {

constexpr UINT kBroadcast = 10901;
constexpr UINT kTrayCallback = 0x8001;

std::string HexWindow(HWND window) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

using bench::HotkeyFree;

// A started shell with the plug-in from a fresh folder.
struct Running {
    explicit Running(const char* ini = nullptr, const std::string& tag = "spine") : dir(tag) {
        dll = bench::MakePluginFolder(dir, ini);
        started = shell.Start(dir, dll);
        plugin = bench::FindPluginWindow();
    }
    TempDir dir;
    std::string dll;
    Shell shell;
    bool started = false;
    HWND plugin = nullptr;
};

TEST(Start, CreatesTheHiddenWindowWithTrayIconAndHotkeyAndRegisters) {
    Running run;
    ASSERT_TRUE(run.started);
    ASSERT_NE(run.plugin, nullptr);

    char title[64] = {};
    GetWindowTextA(run.plugin, title, sizeof(title));
    EXPECT_STREQ(title, "Trackpick");
    RECT rect = {};
    GetWindowRect(run.plugin, &rect);
    EXPECT_EQ(rect.left, 250);
    EXPECT_EQ(rect.top, 250);
    EXPECT_EQ(rect.right - rect.left, 25);
    EXPECT_EQ(rect.bottom - rect.top, 25);
    EXPECT_EQ(GetWindow(run.plugin, GW_OWNER), run.shell.window);
    EXPECT_FALSE(IsWindowVisible(run.plugin));
    LONG style = GetWindowLongA(run.plugin, GWL_STYLE);
    const LONG wanted = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(GetClassLongA(run.plugin, GCL_STYLE) & CS_DBLCLKS, static_cast<DWORD>(CS_DBLCLKS));
    EXPECT_TRUE(bench::TrayIconExists(run.plugin, 1));

    // The shell's main window twice (owner, then registration), then the list.
    std::vector<std::string> expected = {"GetBBWnd", "GetBBWnd",
                                         "register\t" + HexWindow(run.plugin) + "\t10103 10901 0"};
    EXPECT_EQ(bench::HostCalls(run.shell.Log()), expected);
    EXPECT_TRUE(bench::HasLine(run.shell.Log(), "beginPlugin\tbbtrackpick.dll\t0"));

    // The hotkey works the way a user presses it: Alt+F12 opens the playlist menu.
    EXPECT_FALSE(HotkeyFree(MOD_ALT, VK_F12));
    run.shell.Mark("keys");
    EXPECT_TRUE(bench::PressKeysUntil({VK_MENU}, VK_F12,
                                      [&] { return !bench::HostCalls(run.shell.LogSince("keys")).empty(); }));
    std::vector<std::string> menu = bench::HostCalls(run.shell.LogSince("keys"));
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.front().substr(0, menu.front().rfind('\t')),
              "MakeNamedMenu\tWinAmp's playlist\tExample_IDMain\t1");
}

struct SettingsCase {
    const char* name;
    std::string ini;  // empty: no file
    UINT modifiers;
    UINT key;
};

// What each settings file gives, read off the hotkey the plug-in then holds.
const SettingsCase kSettingsCases[] = {
    {"no file", "", MOD_ALT, VK_F12},
    {"the defaults written out", "[General]\r\nPlayListHotKey=123\r\nPlayListMod=1\r\n", MOD_ALT, VK_F12},
    {"0x hex", "[General]\r\nPlayListHotKey=0x70\r\n", MOD_ALT, VK_F1},
    {"dollar hex", "[General]\r\nPlayListHotKey=$70\r\n", MOD_ALT, VK_F1},
    {"x hex", "[General]\r\nPlayListHotKey=x70\r\n", MOD_ALT, VK_F1},
    {"decimal", "[General]\r\nPlayListHotKey=112\r\n", MOD_ALT, VK_F1},
    {"both keys", "[General]\r\nPlayListHotKey=0x71\r\nPlayListMod=3\r\n", MOD_ALT | MOD_CONTROL, VK_F2},
    {"names in other case", "[general]\r\nplaylisthotkey=$72\r\nPLAYLISTMOD=2\r\n", MOD_CONTROL, VK_F3},
    {"blanks around the value", "[General]\r\nPlayListHotKey =  113 \r\n", MOD_ALT, VK_F2},
    {"decimal point", "[General]\r\nPlayListHotKey=112.0\r\n", MOD_ALT, VK_F12},
    {"letters after digits", "[General]\r\nPlayListHotKey=112abc\r\n", MOD_ALT, VK_F12},
    {"empty value", "[General]\r\nPlayListHotKey=\r\nPlayListMod=\r\n", MOD_ALT, VK_F12},
    {"modifier out of range", "[General]\r\nPlayListHotKey=0x73\r\nPlayListMod=2147483648\r\n", MOD_ALT, VK_F4},
    {"sign before a prefix", "[General]\r\nPlayListHotKey=-0x70\r\n", MOD_ALT, VK_F12},
    {"another section", "[Other]\r\nPlayListHotKey=0x70\r\nPlayListMod=2\r\n", MOD_ALT, VK_F12},
    {"no section", "PlayListHotKey=0x70\r\n", MOD_ALT, VK_F12},
    // Only 2047 characters are seen: the zeros and 113 (F2), not the nines.
    {"value of 3000 characters",
     "[General]\r\nPlayListHotKey=" + std::string(2044, '0') + "113" + std::string(1000, '9') + "\r\n", MOD_ALT,
     VK_F2},
};

TEST(Settings, EachFileGivesItsHotkey) {
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(c.name);
        Running run(c.ini.empty() ? nullptr : c.ini.c_str(), "settings");
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(HotkeyFree(c.modifiers, c.key)) << "the plug-in does not hold the expected hotkey";
        if (c.key != VK_F12 || c.modifiers != MOD_ALT) {
            EXPECT_TRUE(HotkeyFree(MOD_ALT, VK_F12));
        }
        EXPECT_TRUE(run.shell.Quit());
    }
}

TEST(Settings, AnAllOnesModifierGoesToTheSystemUnchanged) {
    // $FFFFFFFF reads as -1; the system refuses such flags, so no hotkey exists.
    Running run("[General]\r\nPlayListMod=$FFFFFFFF\r\n", "settings");
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(HotkeyFree(MOD_ALT, VK_F12));
    EXPECT_NE(run.plugin, nullptr);
    EXPECT_TRUE(bench::TrayIconExists(run.plugin, 1));
}

TEST(Settings, AnEditTakesEffectAtTheNextStartOnly) {
    Running run("[General]\r\nPlayListHotKey=0x70\r\n", "settings");
    ASSERT_TRUE(run.started);
    std::string folder = run.dll.substr(0, run.dll.rfind('\\') + 1);
    bench::WriteBytes(folder + "bbtpick.ini", "[General]\r\nPlayListHotKey=0x71\r\n");
    run.shell.Command("end");
    run.shell.Command("begin");  // a restart of the plug-in
    EXPECT_FALSE(HotkeyFree(MOD_ALT, VK_F2));
    EXPECT_TRUE(HotkeyFree(MOD_ALT, VK_F1));
}

TEST(Window, CloseIsRefusedAndTheWindowStays) {
    Running run;
    ASSERT_NE(run.plugin, nullptr);
    EXPECT_EQ(SendMessageA(run.plugin, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(run.plugin));
    run.shell.Mark("after close");
    run.shell.Command("broadcast @bbtrackpickactivate");
    EXPECT_FALSE(bench::HostCalls(run.shell.LogSince("after close")).empty()) << "the plug-in still answers";
}

TEST(Window, TrayPressesOpenThePluginMenuOnly) {
    struct Case {
        WPARAM id;
        LPARAM mouse;
        bool opens;
    };
    const Case cases[] = {
        {1, WM_LBUTTONDOWN, true},  {1, WM_RBUTTONDOWN, true},   {1, WM_LBUTTONUP, false},
        {1, WM_RBUTTONUP, false},   {1, WM_LBUTTONDBLCLK, false}, {1, WM_MOUSEMOVE, false},
        {2, WM_LBUTTONDOWN, false}, {0x100000001ull & 0xFFFFFFFF, WM_MBUTTONDOWN, false},
    };
    Running run;
    ASSERT_NE(run.plugin, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " mouse " << c.mouse);
        run.shell.Mark("tray");
        SendMessageA(run.plugin, kTrayCallback, c.id, c.mouse);
        std::vector<std::string> calls = bench::HostCalls(run.shell.LogSince("tray"));
        if (c.opens) {
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front().substr(0, calls.front().rfind('\t')),
                      "MakeNamedMenu\tbbTrackpick\tExample_IDMain\t1");
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

// Where the plug-in's icon is on the screen: the system's answer when it has
// one; else the tray's rightmost slot, where Wine's desktop tray shows its
// first icon (the plug-in's is the only one during these tests).
bool TrayIconPoint(HWND plugin, POINT* point) {
    NOTIFYICONIDENTIFIER icon = {};
    icon.cbSize = sizeof(icon);
    icon.hWnd = plugin;
    icon.uID = 1;
    RECT rect = {};
    if (Shell_NotifyIconGetRect(&icon, &rect) == S_OK && rect.right > rect.left) {
        *point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        return true;
    }
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    if (tray == nullptr || !GetWindowRect(tray, &rect)) return false;
    int slot = GetSystemMetrics(SM_CXSMICON) + 4;  // the icon and a border of 2 on each side
    *point = {rect.right - slot / 2, (rect.top + rect.bottom) / 2};
    return true;
}

// A left press on the plug-in's icon in the tray, the way a user clicks it:
// the pointer moves there and the button goes down and up, in one input.
bool PressTrayIcon(HWND plugin) {
    POINT point = {};
    if (!TrayIconPoint(plugin, &point)) return false;
    // A press soon after an earlier one on the same spot is a double click,
    // which opens nothing: let any earlier press age first.
    Sleep(GetDoubleClickTime());
    INPUT inputs[3] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    inputs[0].mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[2].type = INPUT_MOUSE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

TEST(Window, TheTrayIconComesBackWhenTheTaskbarIsCreatedAgain) {
    Running run;
    ASSERT_NE(run.plugin, nullptr);
    // The taskbar going away takes the icon with it.
    NOTIFYICONDATAA gone = {};
    gone.cbSize = NOTIFYICONDATAA_V1_SIZE;
    gone.hWnd = run.plugin;
    gone.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    ASSERT_FALSE(bench::TrayIconExists(run.plugin, 1));

    run.shell.Mark("taskbar");
    UINT taskbar_created = RegisterWindowMessageA("TaskbarCreated");
    ASSERT_NE(taskbar_created, 0u);
    DWORD_PTR reply = 0;
    SendMessageTimeoutA(HWND_BROADCAST, taskbar_created, 0, 0, SMTO_ABORTIFHUNG, 10000, &reply);
    EXPECT_TRUE(bench::TrayIconExists(run.plugin, 1));
    EXPECT_TRUE(bench::HostCalls(run.shell.LogSince("taskbar")).empty()) << "nothing else happens";
    EXPECT_FALSE(HotkeyFree(MOD_ALT, VK_F12)) << "the hotkey is kept";

    // The icon came back with its callback: a press on it opens the plug-in menu.
    POINT pointer = {};
    GetCursorPos(&pointer);
    ASSERT_TRUE(PressTrayIcon(run.plugin));
    EXPECT_TRUE(bench::WaitFor([&] {
        std::vector<std::string> calls = bench::HostCalls(run.shell.LogSince("taskbar"));
        return !calls.empty() && calls.front().substr(0, calls.front().rfind('\t')) ==
                                     "MakeNamedMenu\tbbTrackpick\tExample_IDMain\t1";
    }, 10000));
    SetCursorPos(pointer.x, pointer.y);  // off the tray, so that no tip stays up
}

TEST(Window, OtherHotkeyIdentifiersAreIgnored) {
    Running run;
    ASSERT_NE(run.plugin, nullptr);
    run.shell.Mark("hotkey");
    SendMessageA(run.plugin, WM_HOTKEY, 30, 0);
    SendMessageA(run.plugin, WM_HOTKEY, 31 + 0x10000, 0);
    EXPECT_TRUE(bench::HostCalls(run.shell.LogSince("hotkey")).empty());
    SendMessageA(run.plugin, WM_HOTKEY, 31, 0);
    EXPECT_FALSE(bench::HostCalls(run.shell.LogSince("hotkey")).empty());
}

// Finds the About box and the text of its message.
HWND FindAboutBox() {
    return FindWindowA("#32770", "About plug :-)");
}

std::string LongestStaticText(HWND box) {
    std::string longest;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof(name));
        if (lstrcmpiA(name, "Static") != 0) continue;
        char text[1024] = {};
        GetWindowTextA(child, text, sizeof(text));
        if (std::string(text).size() > longest.size()) longest = text;
    }
    return longest;
}

TEST(About, ShowsSevenLinesOwnedByThePluginWindowAndNothingElse) {
    Running run;
    ASSERT_NE(run.plugin, nullptr);
    run.shell.Mark("about");
    run.shell.CommandAsync("broadcast @aboutbbtrackpick");
    ASSERT_TRUE(bench::WaitFor([] { return FindAboutBox() != nullptr; }));
    HWND box = FindAboutBox();
    EXPECT_EQ(GetWindow(box, GW_OWNER), run.plugin);

    // The box is found as soon as it exists; its text may come a moment later.
    std::string text;
    bench::WaitFor([&] {
        text = LongestStaticText(box);
        return !text.empty();
    });
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\n\r", start)) != std::string::npos; start = at + 2) {
        lines.push_back(text.substr(start, at - start));
    }
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 7u) << text;
    EXPECT_EQ(lines[0], "BB Trackpick v0.0");
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "created by Trackpick developers");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5].substr(0, 7), "mailto:");
    EXPECT_FALSE(lines[6].empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "separators are LF CR, never CR LF";
    }

    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(run.shell.WaitDone("broadcast @aboutbbtrackpick"));
    EXPECT_TRUE(bench::HostCalls(run.shell.LogSince("about")).empty());
    EXPECT_EQ(FindAboutBox(), nullptr);
}

// Broadcast commands and what the player sees for each.
struct CommandCase {
    const char* command;
    std::vector<std::string> messages;
};

const std::string kStop = "post WM_COMMAND 40047 0";
const std::string kLength = "send WM_USER 0 124";
const std::string kStatus = "send WM_USER 0 104";
const std::string kPlay = "post WM_COMMAND 40045 0";
const std::string kPause = "post WM_COMMAND 40046 0";

std::string Select(const char* index) {
    return std::string("send WM_USER ") + index + " 121";
}

// A player of `tracks` identical entries, then the shell with the plug-in.
struct WithPlayer {
    WithPlayer(const std::string& tag, size_t tracks, int status = 0, const std::string& extra = std::string())
        : dir(tag) {
        PlayerOptions options;
        options.tracks = std::vector<std::string>(tracks, "C:\\music\\track.mp3");
        options.status = status;
        options.extra = extra;
        started = player.Start(dir, dir.path, options) && shell.Start(dir, bench::MakePluginFolder(dir));
    }
    TempDir dir;
    Player player;
    Shell shell;
    bool started = false;
};

TEST(Commands, EntryCommandsReachThePlayerInOrder) {
    const CommandCase cases[] = {
        {"@@@12", {kStop, Select("11"), kLength, kStatus, kPlay}},
        {"@@@ 7", {kStop, Select("6"), kLength, kStatus, kPlay}},
        {"@@@+3", {kStop, Select("2"), kLength, kStatus, kPlay}},
        {"@@@$A", {kStop, Select("9"), kLength, kStatus, kPlay}},
        {"@@@0", {kStop, Select("4294967295"), kLength, kStatus, kPlay}},
        {"@@@-1", {kStop, Select("4294967294"), kLength, kStatus, kPlay}},
        // The extremes reach the player as the same 32 bits from either DLL.
        {"@@@2147483647", {kStop, Select("2147483646"), kLength, kStatus, kPlay}},
        {"@@@-2147483648", {kStop, Select("2147483647"), kLength, kStatus, kPlay}},
        {"@@@$FFFFFFFF", {kStop, Select("4294967294"), kLength, kStatus, kPlay}},
        {"@@@", {}},
        {"@@@x", {}},
        {"@@@12abc", {}},
        {"@@@12 ", {}},
        {"@@@@5", {}},
        {"@@", {}},
        {"", {}},
        {"@ABOUTBBTRACKPICK", {}},
        {"@bbtrackpickactivate ", {}},
        {" @bbtrackpickactivate", {}},
    };
    WithPlayer run("commands", 12);
    ASSERT_TRUE(run.started);
    Player& player = run.player;
    Shell& shell = run.shell;
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::string("command \"") + c.command + "\"");
        size_t before = player.Messages().size();
        shell.Mark(c.command);
        shell.Command(std::string("broadcast ") + c.command);
        // Posted commands are not waited for: let the player catch up.
        shell.Command("broadcast @@@");
        if (!c.messages.empty()) {
            bench::WaitFor([&] { return player.Messages().size() >= before + c.messages.size(); });
        }
        std::vector<std::string> all = player.Messages();
        std::vector<std::string> seen(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(seen, c.messages);
        EXPECT_TRUE(bench::HostCalls(shell.LogSince(c.command)).empty());
    }
    shell.Mark("null");
    shell.Command("broadcast-null");
    EXPECT_TRUE(bench::HostCalls(shell.LogSince("null")).empty());
}

TEST(Commands, PlaybackResumesAccordingToThePlayerStatus) {
    struct StatusCase {
        const char* name;
        int tracks;
        int status;
        std::vector<std::string> messages;
    };
    // With --fixed-status the player's status stays as set, so each branch shows.
    const StatusCase cases[] = {
        {"stopped", 5, 0, {kStop, Select("4"), kLength, kStatus, kPlay}},
        {"paused", 5, 3, {kStop, Select("4"), kLength, kStatus, kPause}},
        {"playing", 5, 1, {kStop, Select("4"), kLength, kStatus}},
        {"empty playlist", 0, 0, {kStop, Select("4"), kLength}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        WithPlayer run("status", static_cast<size_t>(c.tracks), c.status, "--fixed-status");
        ASSERT_TRUE(run.started);
        run.shell.Command("broadcast @@@5");
        bench::WaitFor([&] { return run.player.Messages().size() >= c.messages.size(); });
        Sleep(200);  // a stray extra message would show up meanwhile
        EXPECT_EQ(run.player.Messages(), c.messages);
    }
}

TEST(Commands, AnIdlePlayerWokenByTheStopIsNotTakenForHung) {
    // A player idle for over five seconds, woken by the posted stop, once
    // looked hung to the selection sent right after it, which was then lost.
    WithPlayer run("idle", 5);
    ASSERT_TRUE(run.started);
    Player& player = run.player;
    Shell& shell = run.shell;
    for (int entry : {3, 5, 2}) {
        SCOPED_TRACE(entry);
        Sleep(5500);
        shell.Command("broadcast @@@" + std::to_string(entry));
        EXPECT_TRUE(bench::WaitFor([&] {
            return bench::HasLine(player.Log(), "state position=" + std::to_string(entry - 1) + " status=1");
        }));
        EXPECT_TRUE(bench::HasLine(player.Messages(), Select(std::to_string(entry - 1).c_str())));
    }
}

TEST(Commands, NoPlayerMeansNothingHappens) {
    TempDir dir("noplayer");
    ASSERT_EQ(FindWindowA("Winamp v1.x", nullptr), nullptr);
    Shell shell;
    ASSERT_TRUE(shell.Start(dir, bench::MakePluginFolder(dir)));
    shell.Command("broadcast @@@3");
    shell.Mark("alive");
    EXPECT_TRUE(bench::HasLine(shell.Log(), "mark\talive"));
}

// Each query to the player waits at most kPlayerReplyTimeoutMs, and is sent
// once more only when refused at once. A handler that meets a hung player
// thus ends within that limit per query it makes, plus this margin for the
// retry and a busy machine; the only bound on time these tests assert.
constexpr DWORD kHungMarginMs = 5000;

TEST(Commands, AHungPlayerDoesNotFreezeTheShell) {
    struct HungCase {
        const char* name;
        int hang_after;      // sent messages the player answers before it hangs
        size_t tracks;
        const char* command;
        DWORD waiting_queries;  // queries the handler makes once the player hangs, each of which may wait
        std::vector<std::string> first_messages;
        size_t menu_items;  // MakeMenuItem calls; the menu cases end in ShowMenu
    };
    const std::string kIsRunning = "send WM_USER 0 0";
    const std::string kWritePlaylist = "send WM_USER 0 120";
    const std::string kPlaylistFolder = "send WM_USER 0 337";
    const std::string kSettingsFolder = "send WM_USER 0 335";
    const HungCase cases[] = {
        // The selection hangs; then the length.
        {"an entry command", 0, 5, "@@@2", 2, {kStop, Select("1")}, 0},
        // The running check hangs; then the length: an empty menu.
        {"a playlist menu at once", 0, 3, "@bbtrackpickactivate", 2, {kIsRunning}, 0},
        // The question where the playlist is hangs; then the length: an empty menu.
        {"a playlist menu at the folder question", 2, 3, "@bbtrackpickactivate", 2,
         {kIsRunning, kWritePlaylist, kPlaylistFolder}, 0},
        // The position, asked once per item, hangs: still three items.
        {"a playlist menu midway", 5, 3, "@bbtrackpickactivate", 3,
         {kIsRunning, kWritePlaylist, kPlaylistFolder, kSettingsFolder, kLength}, 3},
        // Ten items: once the first position query has waited out its limit,
        // the system counts the player as hung and refuses the others at
        // once, so the whole menu takes about one limit; a wait per item
        // would take ten. The second query comes right at the system's own
        // hung threshold (the same 5 s), so on a busy machine it may wait
        // once more: two limits at most.
        {"a ten-item menu midway", 5, 10, "@bbtrackpickactivate", 2,
         {kIsRunning, kWritePlaylist, kPlaylistFolder, kSettingsFolder, kLength}, 10},
    };
    for (const HungCase& c : cases) {
        SCOPED_TRACE(c.name);
        WithPlayer run("hung", c.tracks, 0, "--hang-after " + std::to_string(c.hang_after));
        ASSERT_TRUE(run.started);
        // With the player's entry the playlist file is found where the player
        // wrote it, so no item asks for it again.
        ASSERT_TRUE(bench::InstallPlayer(run.dir.path));
        run.shell.Mark("hung");
        const DWORD bound = c.waiting_queries * kPlayerReplyTimeoutMs + kHungMarginMs;
        const DWORD start = GetTickCount();
        const bool answered = run.shell.Command(std::string("broadcast ") + c.command, bound);
        std::printf("[ figures  ] %s: the shell answered after %lu ms (bound %lu ms)\n", c.name,
                    static_cast<unsigned long>(GetTickCount() - start), static_cast<unsigned long>(bound));
        EXPECT_TRUE(answered) << "the shell was blocked for over " << bound << " ms";
        std::vector<std::string> log = run.shell.LogSince("hung");
        std::vector<std::string> messages = run.player.Messages();
        run.player.process.Kill();  // frees the shell if the plug-in is still waiting for the player
        bench::UninstallPlayer();
        run.shell.Mark("alive");
        EXPECT_TRUE(bench::HasLine(run.shell.Log(), "mark\talive"));

        messages.resize(std::min(messages.size(), c.first_messages.size()));
        EXPECT_EQ(messages, c.first_messages);
        if (std::string(c.command) == "@bbtrackpickactivate") {
            std::vector<std::string> menu = bench::MenuCalls(log);
            EXPECT_EQ(menu.size(), c.menu_items + 2);
            if (menu.size() < 2) continue;
            EXPECT_EQ(menu.front(), "MakeNamedMenu\tWinAmp's playlist\tExample_IDMain\t1\tM1");
            EXPECT_EQ(menu.back(), "ShowMenu\tM1");
        }
    }
}

TEST(Stop, RemovesEverythingAndASecondStartWorks) {
    Running run;
    ASSERT_NE(run.plugin, nullptr);
    HWND first = run.plugin;
    run.shell.Mark("stop");
    run.shell.Command("end");
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(bench::FindPluginWindow(), nullptr);
    EXPECT_TRUE(HotkeyFree(MOD_ALT, VK_F12));
    EXPECT_FALSE(bench::TrayIconExists(first, 1));
    EXPECT_TRUE(bench::HostCalls(run.shell.LogSince("stop")).empty()) << "stopping sends nothing to the shell";

    run.shell.Mark("again");
    run.shell.Command("begin");
    EXPECT_TRUE(bench::HasLine(run.shell.LogSince("again"), "beginPlugin\tbbtrackpick.dll\t0"))
        << "the class was unregistered, so it registers again";
    HWND second = bench::FindPluginWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(bench::TrayIconExists(second, 1));
    EXPECT_FALSE(HotkeyFree(MOD_ALT, VK_F12));
}

TEST(Stop, WithoutAStartIsHarmless) {
    TempDir dir("nostart");
    std::string dll = bench::MakePluginFolder(dir);
    Shell shell;
    ASSERT_TRUE(shell.Start(dir, std::string()));
    shell.Command("load " + dll);
    shell.Command("end");
    shell.Command("end");
    EXPECT_EQ(bench::FindPluginWindow(), nullptr);
    shell.Command("begin");
    EXPECT_TRUE(bench::HasLine(shell.Log(), "beginPlugin\tbbtrackpick.dll\t0"));
    EXPECT_NE(bench::FindPluginWindow(), nullptr);
    shell.Command("unload");
    EXPECT_EQ(bench::FindPluginWindow(), nullptr);
    EXPECT_TRUE(shell.Quit());
}

TEST(Start, AClassStillRegisteredGivesOneButTheWindowIsSetUp) {
    TempDir dir("twice");
    std::string dll = bench::MakePluginFolder(dir);
    Shell shell;
    ASSERT_TRUE(shell.Start(dir, std::string()));
    shell.Command("load " + dll);
    shell.Command("begin");
    HWND first = bench::FindPluginWindow();
    shell.Command("begin");
    EXPECT_TRUE(bench::HasLine(shell.Log(), "beginPlugin\tbbtrackpick.dll\t1"));
    HWND second = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, "Trackpick", "Trackpick"); w != nullptr;
         w = FindWindowExA(nullptr, w, "Trackpick", "Trackpick")) {
        if (w != first) second = w;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(bench::TrayIconExists(second, 1));
}

TEST(Info, EachFieldGivesItsText) {
    struct InfoCase {
        int field;
        const char* text;
    };
    const InfoCase cases[] = {
        {1, "BBTrackpick"}, {2, "0.0"},  {3, "Trackpick developers"}, {4, "16.05.2004"}, {5, ""},
        {6, "mailto:trackpick@example.org"}, {0, "0.0"}, {7, "0.0"}, {-1, "0.0"}, {100000, "0.0"},
    };
    Running run;
    ASSERT_TRUE(run.started);
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.field);
        run.shell.Mark("info");
        run.shell.Command("info " + std::to_string(c.field));
        EXPECT_TRUE(bench::HasLine(run.shell.LogSince("info"), "pluginInfo\tbbtrackpick.dll\t" + std::to_string(c.field) + "\t" + c.text));
    }
    run.shell.Command("end");
    run.shell.Mark("stopped");
    run.shell.Command("info 1");
    EXPECT_TRUE(bench::HasLine(run.shell.LogSince("stopped"), "pluginInfo\tbbtrackpick.dll\t1\tBBTrackpick"));
}

}  // namespace
