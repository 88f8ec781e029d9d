// The real DLL with failing system calls: the stand-in shell points the
// plug-in's imports at wrappers (faults arm), counts every call of each
// scenario, then runs the scenario again failing the k-th call of one
// function, for every k, and once failing every call. After each run the
// shell is alive, nothing the plug-in opened or allocated during the run is
// left, the result is the documented fallback, and the same command without
// faults gives the full result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "../tag_fixtures.h"

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;

namespace {

constexpr UINT kTrayCallback = 0x8001;

// Every function the wrappers can fail; "memory" is the three allocators as one.
const char* const kFailable[] = {
    "CreateFileA",      "ReadFile",         "GetFileAttributesA", "GetFileSizeEx",   "SetFilePointerEx",
    "GetFileType",      "GetModuleFileNameA", "GetPrivateProfileStringA", "LoadLibraryA", "RegOpenKeyExA",
    "RegQueryValueExA", "RegisterClassA",   "CreateWindowExA",    "RegisterHotKey",  "LoadIconA",
    "SendMessageTimeoutA", "PostMessageA",  "FindWindowA",        "MessageBoxA",     "Shell_NotifyIconA",
    "GetWindowThreadProcessId", "OpenProcess", "ReadProcessMemory",
    "CreateFileW",      "GetFileAttributesW", "GetFileAttributesExA", "MultiByteToWideChar",
    "GetFileAttributesExW", "GetFileTime",
    "malloc",           "calloc",           "realloc"};

using bench::Counts;

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

std::vector<std::string> Fields(const std::string& line) {
    return bench::SplitTabs(line);
}

// True when the hotkey is held by someone: this process cannot take it.
bool HotkeyHeld(UINT modifiers, UINT key) {
    return !bench::HotkeyFree(modifiers, key);
}

// The window named in a logged tray record: hWnd follows cbSize, aligned
// as a pointer is.
HWND RecordWindow(const std::string& hex) {
    const size_t at = 2 * sizeof(void*);  // hex digits before hWnd
    if (hex.size() < at + 2 * sizeof(void*)) return nullptr;
    ULONG_PTR value = 0;
    for (size_t i = 0; i < sizeof(void*); ++i) {
        ULONG_PTR byte = std::strtoul(hex.substr(at + 2 * i, 2).c_str(), nullptr, 16);
        value |= byte << (8 * i);
    }
    return reinterpret_cast<HWND>(value);
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t j = 0;
    for (const std::string& line : part) {
        while (j < whole.size() && whole[j] != line) ++j;
        if (j == whole.size()) return false;
        ++j;
    }
    return true;
}

std::string Trailer(const std::string& title, const std::string& artist) {
    return bench::TagTrailer(title, artist);
}

// One shell with the plug-in loaded and armed, a player of four tracks
// (the third without a tag) and its uninstall entry. With `best_tags` the
// captions come from the best tag (Captions=1) of eleven other tracks: ID3v2
// after a 70 KiB picture, with a trailer too; a trailer only; no tag; an
// unsynchronised ID3v2 tag, which is read whole; then one of each other
// format (FLAC after a 70 KiB picture, Ogg over many pages, M4A after 70 KiB
// of media data, WMA, WAV, AIFF, APEv2 before a trailer). Each caption's
// next sources, down to the player's title line, are what a fault may give.
// With `named_folder` the player is a current one (5.11) that writes its
// playlist into a folder of its own and names it, and an old winamp.m3u of
// other entries waits in its installation folder: a fault in asking for the
// folder may give that old playlist, the next source.
// With `unicode` the player is a Unicode build (5.11, its own playlist
// folder) listing tracks named in other scripts, and one relative to the
// folder, in winamp.m3u8: a fault may give winamp.m3u's entries ("?" in
// their names, their title lines), a title line, or the path.
std::wstring WideOf(const std::string& utf8) {
    wchar_t wide[1024];
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, 1024);
    return size > 0 ? std::wstring(wide, size - 1) : std::wstring();
}

// UTF-8 text in the code page: as the plug-in's captions have it (one "?"
// for each character the code page lacks), or with `best_fit` as the
// player writes winamp.m3u.
std::string InCodePage(const std::string& utf8, bool best_fit) {
    const std::wstring wide = WideOf(utf8);
    char text[2048];
    if (best_fit) {
        int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, sizeof(text), nullptr, nullptr);
        return size > 0 ? std::string(text, size - 1) : std::string();
    }
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
        BOOL lacked = FALSE;
        int size = pair ? 0 : WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide[i], 1, text, 8, "?", &lacked);
        out += size <= 0 || lacked ? std::string("?") : std::string(text, size);
        if (pair) ++i;
    }
    return out;
}

struct Bench {
    explicit Bench(const std::string& tag, bool best_tags = false, bool named_folder = false, bool unicode = false)
        : dir(tag) {
        music = dir.path + "music\\";
        CreateDirectoryA(music.c_str(), nullptr);
        const std::string body(200, '\x55');
        if (unicode) {
            using namespace fixtures;
            const std::string playlists = dir.path + "playlists";
            CreateDirectoryA(playlists.c_str(), nullptr);
            // UTF-8 names: Cyrillic, CJK, an emoji; the last listed relative to the playlist folder.
            const std::string names[] = {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "\xE6\x9D\xB1\xE4\xBA\xAC",
                                         "party \xF0\x9F\x8E\x89", "relative"};
            std::string list;
            for (size_t i = 0; i < 4; ++i) {
                const std::string path = (i < 3 ? music : playlists + "\\") + names[i] + ".mp3";
                const std::string file = Tag(3, 0, Frame23("TPE1", Text(0, "Band")) +
                                                       Frame23("TIT2", Text(0, "U" + std::to_string(i + 1)))) +
                                         body + Trailer("Tail" + std::to_string(i + 1), "Band");
                HANDLE out = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
                DWORD written = 0;
                WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
                CloseHandle(out);
                const std::string listed = i < 3 ? path : names[i] + ".mp3";
                list += listed + "\r\n";
                tracks.push_back(listed);
                captions.push_back("Band - U" + std::to_string(i + 1));
                fallbacks.push_back({"Band - Tail" + std::to_string(i + 1), InCodePage(names[i], false),
                                     InCodePage(names[i], true), InCodePage(listed, false), InCodePage(listed, true)});
            }
            bench::WriteBytes(dir.path + "tracks.txt", list);
            unicode_extra = "--generation 5.11 --playlist-folder \"" + playlists + "\" --unicode --playlist \"" +
                            dir.path + "tracks.txt\"";
        } else if (best_tags) {
            using namespace fixtures;
            const std::vector<std::string> band_song = {"ARTIST=Band", "TITLE=Song"};
            const std::string files[] = {
                Tag(3, 0, Frame23("APIC", std::string(70 * 1024, 'p')) + Frame23("TPE1", Text(0, "Band")) +
                              Frame23("TIT2", Text(1, Utf16(u"One", false, true)))) +
                    body + Trailer("Alpha", "Artist"),
                body + Trailer("Beta", "Artist"),
                body,
                Tag(3, 0x80, Unsynchronise(Frame23("TIT2", Text(1, Utf16(u"\u00FFfour", false, true))))) + body,
                // Every other format, each with a trailer too where a player would keep one.
                "fLaC" + FlacStreamInfo() + FlacBlock(6, std::string(70 * 1024, 'p')) +
                    FlacBlock(4, VorbisComments({"ARTIST=Flac", "TITLE=Five"}), true) + body,
                OggStream({VorbisIdentification(), VorbisCommentPacket({"ARTIST=Ogg", "TITLE=Six"}), body}, 0x77, 2),
                Ftyp() + Box("mdat", std::string(70 * 1024, 'm')) +
                    Mp4Moov(Mp4Item("\xA9" "ART", 1, "Mp4") + Mp4Item("\xA9" "nam", 1, "Seven")),
                AsfHeader({AsfContent(Utf16(u"Eight", false, false), Utf16(u"Asf", false, false))}) + body,
                Wav(WavFormat() + Chunk("data", body) + InfoList("Wav", "Nine")),
                Aiff(Chunk("SSND", body, true) + Chunk("AUTH", "Aiff", true) + Chunk("NAME", "Ten", true)),
                body + ApeTag({ApeItem("Artist", "Ape"), ApeItem("Title", "Eleven")}) + Trailer("Twelve", "Trailer"),
            };
            const std::vector<std::vector<std::string>> expected = {
                {"Band - One", "Artist - Alpha"}, {"Artist - Beta"}, {}, {"\xFF" "four"}, {"Flac - Five"},
                {"Ogg - Six"}, {"Mp4 - Seven"}, {"Asf - Eight"}, {"Wav - Nine"}, {"Aiff - Ten"},
                {"Ape - Eleven", "Trailer - Twelve"}};
            const char* const extensions[] = {".mp3", ".mp3", ".mp3", ".mp3", ".flac", ".ogg",
                                              ".m4a", ".wma", ".wav", ".aiff", ".ape"};
            for (size_t i = 0; i < expected.size(); ++i) {
                std::string name = "track" + std::to_string(i + 1);
                std::string path = music + name + extensions[i];
                bench::WriteBytes(path, files[i]);
                tracks.push_back(path);
                // Last of all, the title the player writes before the entry: the file's name.
                std::vector<std::string> chain = expected[i];
                chain.push_back(name);
                captions.push_back(chain[0]);
                fallbacks.emplace_back(chain.begin() + 1, chain.end());
            }
        } else {
            const char* const titles[] = {"Alpha", "Beta", nullptr, "Delta"};
            for (int i = 0; i < 4; ++i) {
                std::string path = music + "track" + std::to_string(i + 1) + ".mp3";
                bench::WriteBytes(path, titles[i] != nullptr ? body + Trailer(titles[i], "Artist ") : body);
                tracks.push_back(path);
                captions.push_back(titles[i] != nullptr ? std::string("Artist ") + titles[i] : path);
                fallbacks.emplace_back();
            }
        }
        // Ctrl+Alt+F2, so that a default read in place of a value shows.
        dll = bench::MakePluginFolder(dir, best_tags || unicode ? "[General]\r\nPlayListHotKey=113\r\nPlayListMod=3\r\nCaptions=1\r\n"
                                                     : "[General]\r\nPlayListHotKey=113\r\nPlayListMod=3\r\n");
        plugin_folder = dll.substr(0, dll.rfind('\\') + 1);
        installed = bench::InstallPlayer(dir.path);
        PlayerOptions options;
        options.tracks = tracks;
        options.position = 1;
        if (unicode) {
            options.tracks.clear();
            options.extra = unicode_extra;
        } else if (named_folder) {
            const std::string playlists = dir.path + "playlists";
            CreateDirectoryA(playlists.c_str(), nullptr);
            std::string old_playlist = "#EXTM3U\r\n";
            for (size_t i = 0; i < tracks.size(); ++i) {
                stale.push_back(music + "old" + std::to_string(i + 1) + ".mp3");
                old_playlist += stale.back() + "\r\n";
            }
            bench::WriteBytes(dir.path + "winamp.m3u", old_playlist);
            options.extra = "--generation 5.11 --playlist-folder \"" + playlists + "\"";
        }
        ok = installed && player.Start(dir, dir.path, options) && StartShell();
    }
    ~Bench() {
        shell.Quit();
        player.Stop();
        if (installed) bench::UninstallPlayer();
    }
    bool StartShell() {
        if (!shell.Start(dir, std::string())) return false;
        shell.Command("load " + dll);
        shell.Command("faults arm");
        // Every block ends at a no-access page: one byte past it ends the shell.
        shell.Command("faults guard on");
        return bench::HasLine(shell.Log(), "loaded\tbbtrackpick.dll\tok");
    }
    void Begin() {
        shell.Command("begin");
        plugin_window = bench::FindPluginWindow();
    }
    Counts ReadCounts() { return shell.ReadCounts(); }
    TempDir dir;
    std::string music;
    std::vector<std::string> tracks;
    std::vector<std::string> captions;
    std::vector<std::vector<std::string>> fallbacks;  // captions a fault may give besides the path and ""
    std::vector<std::string> stale;  // the installation folder's old entries (named_folder)
    std::string unicode_extra;
    std::string dll;
    std::string plugin_folder;
    bool installed = false;
    Player player;
    Shell shell;
    bool ok = false;
    HWND plugin_window = nullptr;
};

// What a run may give: `faulted` false asks for the full result.
struct Scenario {
    const char* name;
    bool begun;  // the plug-in runs before the command
    std::function<void(Bench&)> run;
    std::function<void(Bench&, const std::vector<std::string>& log, bool faulted, const std::string& fault)> check;
    bool best_tags = false;  // captions from the best tag (Captions=1)
    bool named_folder = false;  // a player that names its playlist folder
    bool unicode = false;       // a Unicode build listing names in other scripts
};

// Queues `command` and presses OK on the message box titled `caption` if one
// opens before the command is done; true when one opened.
bool RunClosingBox(Bench& b, const std::string& command, const char* caption) {
    b.shell.Mark("queued");
    b.shell.CommandAsync(command);
    auto box = [caption] { return FindWindowA("#32770", caption); };
    auto done = [&] { return bench::HasLine(b.shell.LogSince("queued"), "done\t" + command); };
    bench::WaitFor([&] { return box() != nullptr || done(); });
    bool shown = box() != nullptr;
    if (shown) PostMessageA(box(), WM_COMMAND, IDOK, 0);
    bench::WaitFor(done);
    return shown;
}

// ---- Start and stop --------------------------------------------------------

struct HotkeyState {
    bool configured, default_key, default_mod, both_default;
};

HotkeyState Hotkeys() {
    return {HotkeyHeld(MOD_CONTROL | MOD_ALT, VK_F2), HotkeyHeld(MOD_CONTROL | MOD_ALT, VK_F12),
            HotkeyHeld(MOD_ALT, VK_F2), HotkeyHeld(MOD_ALT, VK_F12)};
}

HotkeyState mid_hotkeys;
bool mid_tray = false;
bool mid_window = false;

void RunStartStop(Bench& b) {
    b.Begin();
    mid_window = b.plugin_window != nullptr;
    mid_tray = b.plugin_window != nullptr && bench::TrayIconExists(b.plugin_window, 1);
    mid_hotkeys = Hotkeys();
    b.shell.Command("end");
}

void CheckStartStop(Bench&, const std::vector<std::string>& log, bool faulted, const std::string& fault) {
    std::vector<std::string> begins;
    HWND tray_window = nullptr;
    int tray_calls = 0;
    for (const std::string& line : log) {
        if (StartsWith(line, "beginPlugin\t")) begins.push_back(line);
        if (StartsWith(line, "Shell_NotifyIconA\t")) {
            ++tray_calls;
            if (Fields(line)[1] == "0") tray_window = RecordWindow(Fields(line)[2]);
        }
    }
    ASSERT_EQ(begins.size(), 1u) << "beginPlugin returned once";
    if (!faulted) {
        EXPECT_EQ(begins[0], "beginPlugin\tbbtrackpick.dll\t0");
        EXPECT_TRUE(mid_window);
        EXPECT_TRUE(mid_tray);
        EXPECT_TRUE(mid_hotkeys.configured);
        EXPECT_FALSE(mid_hotkeys.default_key || mid_hotkeys.default_mod || mid_hotkeys.both_default);
    } else {
        EXPECT_TRUE(begins[0] == "beginPlugin\tbbtrackpick.dll\t0" ||
                    (fault.rfind("RegisterClassA", 0) == 0 && begins[0] == "beginPlugin\tbbtrackpick.dll\t1"))
            << begins[0];
        // At most one hotkey, the configured one or one with a default part.
        int held = mid_hotkeys.configured + mid_hotkeys.default_key + mid_hotkeys.default_mod +
                   mid_hotkeys.both_default;
        EXPECT_LE(held, 1);
    }
    // After endPlugin nothing of the plug-in is left.
    EXPECT_FALSE(Hotkeys().configured || Hotkeys().default_key || Hotkeys().default_mod || Hotkeys().both_default);
    EXPECT_EQ(bench::FindPluginWindow(), nullptr);
    if (tray_window != nullptr && bench::TrayIconExists(tray_window, 1)) {
        // Only a refused removal may leave the icon; clear it for the next run.
        EXPECT_EQ(fault, "Shell_NotifyIconA 2") << "tray icon left after endPlugin";
        NOTIFYICONDATAA record = {};
        record.cbSize = NOTIFYICONDATAA_V1_SIZE;
        record.hWnd = tray_window;
        record.uID = 1;
        Shell_NotifyIconA(NIM_DELETE, &record);
    }
    if (!faulted) {
        EXPECT_EQ(tray_calls, 2);
    }
}

// ---- Playlist menu -----------------------------------------------------------

// With kept captions, a first menu and a second one from what it kept,
// both under the fault.
void RunPlaylistMenu(Bench& b) {
    b.shell.Command("broadcast @bbtrackpickactivate");
    if (bench::KeepCaptionsRun()) b.shell.Command("broadcast @bbtrackpickactivate");
}

void CheckOneMenu(Bench& b, const std::vector<std::string>& calls, bool faulted) {
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "MakeNamedMenu\tWinAmp's playlist\tExample_IDMain\t1\tM1");
    EXPECT_EQ(calls.back(), "ShowMenu\tM1") << "the menu is still shown";
    size_t items = calls.size() - 2;
    if (!faulted) {
        ASSERT_EQ(items, b.tracks.size());
    }
    ASSERT_LE(items, b.tracks.size());
    for (size_t i = 0; i < items; ++i) {
        std::vector<std::string> f = Fields(calls[i + 1]);
        ASSERT_EQ(f.size(), 5u) << calls[i + 1];
        EXPECT_EQ(f[0], "MakeMenuItem");
        EXPECT_EQ(f[3], "@@@" + std::to_string(i + 1));
        if (faulted) {
            // The tag, else the next tag, else the path (no tag read), else
            // empty (no entry read).
            const std::vector<std::string>& next = b.fallbacks[i];
            // With a named folder, the old playlist of the installation folder.
            const bool old_entry = i < b.stale.size() && f[2] == b.stale[i];
            EXPECT_TRUE(f[2] == b.captions[i] || std::find(next.begin(), next.end(), f[2]) != next.end() ||
                        f[2] == b.tracks[i] || f[2].empty() || old_entry)
                << calls[i + 1];
        } else {
            EXPECT_EQ(f[2], b.captions[i]);
            EXPECT_EQ(f[4], i == 1 ? "1" : "0") << "entry 2 is the player's";
        }
    }
}

void CheckPlaylistMenu(Bench& b, const std::vector<std::string>& log, bool faulted, const std::string&) {
    std::vector<std::string> calls = bench::MenuCalls(log);
    std::vector<std::vector<std::string>> menus;
    for (const std::string& call : calls) {
        if (StartsWith(call, "MakeNamedMenu\t") || menus.empty()) menus.emplace_back();
        menus.back().push_back(call);
    }
    ASSERT_EQ(menus.size(), bench::KeepCaptionsRun() ? 2u : 1u);
    for (size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE(m == 0 ? "the first menu" : "the second menu");
        CheckOneMenu(b, menus[m], faulted);
    }
}

// ---- @@@n ----------------------------------------------------------------------

size_t messages_before = 0;

std::vector<std::string> EntryMessages() {
    return {"post WM_COMMAND 40047 0", "send WM_USER 2 121", "send WM_USER 0 124", "send WM_USER 0 104",
            "post WM_COMMAND 40045 0"};
}

// Asks the player a question of our own: it handles what was posted to it
// before, so that the plug-in's posted commands are in its log after this.
void FlushPlayer() {
    HWND player = FindWindowA("Winamp v1.x", nullptr);
    DWORD_PTR reply = 0;
    if (player != nullptr) SendMessageTimeoutA(player, WM_USER, 0, 104, SMTO_NORMAL, 5000, &reply);
}

void RunEntry(Bench& b) {
    messages_before = b.player.Messages().size();
    b.shell.Command("broadcast @@@3");
    FlushPlayer();
}

void CheckEntry(Bench& b, const std::vector<std::string>&, bool faulted, const std::string&) {
    std::vector<std::string> all = b.player.Messages();
    ASSERT_GE(all.size(), messages_before + 1);
    std::vector<std::string> seen(all.begin() + static_cast<long>(messages_before), all.end() - 1);  // not ours
    if (faulted) {
        EXPECT_TRUE(IsSubsequence(seen, EntryMessages())) << testing::PrintToString(seen);
    } else {
        EXPECT_EQ(seen, EntryMessages());
    }
}

// ---- The tray press and the plug-in menu -----------------------------------

void RunTrayPress(Bench& b) {
    DWORD_PTR reply = 0;
    SendMessageTimeoutA(b.plugin_window, kTrayCallback, 1, WM_LBUTTONDOWN, SMTO_NORMAL, 20000, &reply);
}

void CheckTrayPress(Bench& b, const std::vector<std::string>& log, bool faulted, const std::string&) {
    std::vector<std::string> calls = bench::MenuCalls(log);
    std::string edit = "MakeMenuItem\tM2\tEdit config...\tnotepad " + b.plugin_folder + "bbtpick.ini\t0";
    std::vector<std::string> expected = {
        "MakeNamedMenu\tbbTrackpick\tExample_IDMain\t1\tM1",
        "MakeNamedMenu\tConfiguration\tExample_IDConfig\t1\tM2",
        edit,
        "MakeSubmenu\tM1\tM2\tConfiguration",
        "MakeMenuItem\tM1\tActivate playlist\t@bbtrackpickactivate\t0",
        "MakeMenuItem\tM1\tAbout...\t@aboutbbtrackpick\t0",
        "ShowMenu\tM1"};
    // Without the plug-in's folder the file name alone is given.
    if (faulted && calls.size() > 2 && calls[2] == "MakeMenuItem\tM2\tEdit config...\tnotepad bbtpick.ini\t0") {
        expected[2] = calls[2];
    }
    EXPECT_EQ(calls, expected);
}

// ---- The About box -----------------------------------------------------------

bool about_shown = false;

void RunAbout(Bench& b) {
    about_shown = RunClosingBox(b, "broadcast @aboutbbtrackpick", "About plug :-)");
}

void CheckAbout(Bench&, const std::vector<std::string>& log, bool faulted, const std::string&) {
    EXPECT_TRUE(bench::HasLine(log, "done\tbroadcast @aboutbbtrackpick"));
    EXPECT_TRUE(bench::MenuCalls(log).empty());
    if (!faulted) {
        EXPECT_TRUE(about_shown);
    }
}

// ---- Loading: the load check ---------------------------------------------------

bool load_box_shown = false;

void RunLoad(Bench& b) {
    b.shell.Command("faults arm-load");
    load_box_shown = RunClosingBox(b, "load " + b.dll, "BUG: can't load");
    if (bench::HasLine(b.shell.LogSince("queued"), "loaded\tbbtrackpick.dll\tok")) b.shell.Command("free");
}

void CheckLoad(Bench&, const std::vector<std::string>& log, bool faulted, const std::string& fault) {
    bool loaded = bench::HasLine(log, "loaded\tbbtrackpick.dll\tok");
    if (!faulted) {
        EXPECT_TRUE(loaded);
        EXPECT_FALSE(load_box_shown);
    } else if (StartsWith(fault, "LoadLibraryA")) {
        EXPECT_FALSE(loaded) << "the load check refuses the load";
        EXPECT_TRUE(load_box_shown);
    }
}

// ---- The loop --------------------------------------------------------------------

struct Tally {
    long seen = 0;
    long injected = 0;
    long crashes = 0;
    long handles = 0;
    long blocks = 0;
};

std::map<std::string, std::map<std::string, Tally>> figures;  // scenario -> function -> tally

class FaultLoop : public testing::Test {
protected:
    // Runs the scenario once; gives the counts and checks what it left.
    Counts RunOnce(Bench& b, const Scenario& s, const std::string& fault, bool* crashed) {
        b.shell.Command("faults reset");
        b.shell.Mark("run");
        if (!fault.empty()) b.shell.Command("fail " + fault);
        s.run(b);
        b.shell.Command("fail none");
        *crashed = !b.shell.process.Running();
        if (*crashed) return Counts();
        // What the menus kept lives until the stop: the plug-in is stopped
        // before its blocks are counted, and started again for the next run.
        const bool restart = bench::KeepCaptionsRun() && s.begun;
        Counts counts = b.ReadCounts();
        if (restart) {
            b.shell.Command("end");
            Counts after = b.ReadCounts();
            for (const char* held : {"handles", "keys", "blocks", "exceptions", "window"}) counts[held] = after[held];
            b.Begin();
        }
        std::vector<std::string> log = b.shell.LogSince("run");
        SCOPED_TRACE(std::string(s.name) + (fault.empty() ? std::string(", no fault") : ", fail " + fault));
        EXPECT_EQ(counts["handles"], 0) << "file handles left open";
        EXPECT_EQ(counts["keys"], 0) << "registry keys left open";
        EXPECT_EQ(counts["blocks"], 0) << "heap blocks left allocated";
        EXPECT_EQ(counts["exceptions"], 0) << "last: code " << std::hex << counts["exception_code"] << " at +"
                                           << counts["exception_offset"];
        EXPECT_EQ(counts["window"], 0 + (s.begun && !restart ? 1 : 0));
        s.check(b, log, !fault.empty(), fault);
        return counts;
    }

    // With `part`, only the functions it names are failed (the three
    // allocators at once go with the part that names "memory").
    void Loop(const Scenario& s, const std::vector<std::string>& part = {}) {
        auto in_part = [&part](const std::string& function) {
            return part.empty() || std::find(part.begin(), part.end(), function) != part.end();
        };
        Bench b(std::string("faults-") + s.name, s.best_tags, s.named_folder, s.unicode);
        ASSERT_TRUE(b.ok);
        if (std::string(s.name) == "load") b.shell.Command("free");
        if (s.begun) b.Begin();
        bool crashed = false;
        Counts baseline = RunOnce(b, s, "", &crashed);
        ASSERT_FALSE(crashed);
        auto attempt = [&](const std::string& function, const std::string& which, Tally* tally) {
            std::string fault = function + " " + which;
            Counts counts = RunOnce(b, s, fault, &crashed);
            if (crashed) {
                ++tally->crashes;
                ADD_FAILURE() << s.name << ": the shell died with fail " << fault;
                b.shell.process.Kill();
                ASSERT_TRUE(b.StartShell());
                if (s.begun) b.Begin();
                return;
            }
            tally->injected += counts["injected"];
            tally->handles += counts["handles"] + counts["keys"];
            tally->blocks += counts["blocks"];
            EXPECT_GE(counts["injected"], 1) << s.name << ": fail " << fault << " met no call";
            // Once the faults stop, the same command gives the full result.
            SCOPED_TRACE(std::string("after fail ") + fault);
            RunOnce(b, s, "", &crashed);
            ASSERT_FALSE(crashed);
        };
        for (const char* function : kFailable) {
            if (!in_part(function)) continue;
            Tally& tally = figures[s.name][function];
            tally.seen = baseline[function];
            for (long k = 1; k <= tally.seen; ++k) attempt(function, std::to_string(k), &tally);
            if (tally.seen > 0) attempt(function, "all", &tally);
        }
        Tally& memory = figures[s.name]["memory"];
        memory.seen = baseline["malloc"] + baseline["calloc"] + baseline["realloc"];
        if (memory.seen > 0 && in_part("memory")) attempt("memory", "all", &memory);
    }
};

const Scenario kStartStop{"start-stop", false, RunStartStop, CheckStartStop};
const Scenario kPlaylistMenu{"playlist-menu", true, RunPlaylistMenu, CheckPlaylistMenu};
const Scenario kPlaylistMenuBestTags{"best-tag-menu", true, RunPlaylistMenu, CheckPlaylistMenu, true};
const Scenario kPlaylistMenuNamedFolder{"named-folder", true, RunPlaylistMenu, CheckPlaylistMenu, false, true};
const Scenario kPlaylistMenuUnicode{"unicode-names", true, RunPlaylistMenu, CheckPlaylistMenu, true, false, true};
const Scenario kEntry{"entry-command", true, RunEntry, CheckEntry};
const Scenario kTrayPress{"tray-press", true, RunTrayPress, CheckTrayPress};
const Scenario kAbout{"about-box", true, RunAbout, CheckAbout};
const Scenario kLoad{"load", false, RunLoad, CheckLoad};

TEST_F(FaultLoop, StartAndStop) { Loop(kStartStop); }
TEST_F(FaultLoop, PlaylistMenu) { Loop(kPlaylistMenu); }
// The longest loop in two halves, which run side by side as tests of their own.
const std::vector<std::string> kFileAndKeyCalls = {"CreateFileA",      "ReadFile",    "GetFileAttributesA",
                                                   "GetFileSizeEx",    "SetFilePointerEx", "GetFileType",
                                                   "RegOpenKeyExA"};
TEST_F(FaultLoop, PlaylistMenuFromTheBestTagsFilesAndKeys) { Loop(kPlaylistMenuBestTags, kFileAndKeyCalls); }
TEST_F(FaultLoop, PlaylistMenuFromTheBestTags) {
    std::vector<std::string> rest = {"memory"};
    for (const char* function : kFailable) {
        if (std::find(kFileAndKeyCalls.begin(), kFileAndKeyCalls.end(), function) == kFileAndKeyCalls.end()) {
            rest.push_back(function);
        }
    }
    Loop(kPlaylistMenuBestTags, rest);
}
TEST_F(FaultLoop, PlaylistMenuFromTheFolderThePlayerNames) { Loop(kPlaylistMenuNamedFolder); }
TEST_F(FaultLoop, PlaylistMenuOfNamesInOtherScripts) { Loop(kPlaylistMenuUnicode); }
TEST_F(FaultLoop, EntryCommand) { Loop(kEntry); }
TEST_F(FaultLoop, TrayPressAndPluginMenu) { Loop(kTrayPress); }
TEST_F(FaultLoop, AboutBox) { Loop(kAbout); }
TEST_F(FaultLoop, Load) { Loop(kLoad); }

// ---- The tray record, byte for byte ------------------------------------------

// Little-endian bytes of a value of `size` bytes, as hex.
std::string Hex(unsigned long long value, size_t size) {
    std::string hex;
    char byte[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof(byte), "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        hex += byte;
    }
    return hex;
}

// The first NOTIFYICONDATAA layout: cbSize, hWnd, uID, uFlags,
// uCallbackMessage, hIcon, szTip[64]; the handles pointer-wide and aligned,
// so 88 bytes with szTip at 24 in a 32-bit process, 104 with it at 40 in a 64-bit one.
std::string TrayRecord(HWND window, unsigned flags, unsigned message, unsigned long long icon, const char* tip) {
    const size_t pointer = sizeof(void*);
    std::string hex = Hex(pointer == 8 ? 104 : 88, 4) + Hex(0, pointer - 4);
    hex += Hex(reinterpret_cast<ULONG_PTR>(window), pointer) + Hex(1, 4) + Hex(flags, 4) + Hex(message, 4);
    hex += Hex(0, pointer - 4) + Hex(icon, pointer);
    char field[64] = {};
    std::snprintf(field, sizeof(field), "%s", tip);
    for (char c : field) hex += Hex(static_cast<unsigned char>(c), 1);
    return hex;
}

TEST(TrayRecord, StartAddsTheWholeRecordAndStopDeletesIt) {
    Bench b("faults-tray");
    ASSERT_TRUE(b.ok);
    b.shell.Mark("tray");
    b.Begin();
    ASSERT_NE(b.plugin_window, nullptr);
    b.shell.Command("faults icon");
    b.shell.Command("end");
    std::vector<std::string> records;
    unsigned long long icon = 0;
    for (const std::string& line : b.shell.LogSince("tray")) {
        if (StartsWith(line, "Shell_NotifyIconA\t")) records.push_back(line);
        if (StartsWith(line, "icon\t")) icon = std::strtoull(line.c_str() + 5, nullptr, 16);
    }
    EXPECT_NE(icon, 0u) << "the DLL holds MAINICON";
    ASSERT_EQ(records.size(), 2u);
    const unsigned kMessageIconTip = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    EXPECT_EQ(records[0], "Shell_NotifyIconA\t0\t" + TrayRecord(b.plugin_window, kMessageIconTip, 0x8001, icon,
                                                                  "Trackpick for BlackBox/BBlean..."));
    EXPECT_EQ(records[1], "Shell_NotifyIconA\t2\t" + TrayRecord(b.plugin_window, 0, 0, 0, ""));
}

// Prints the figures: one line per scenario and function that was called.
class Figures : public testing::Environment {
public:
    void TearDown() override {
        for (const auto& scenario : figures) {
            for (const auto& row : scenario.second) {
                const Tally& t = row.second;
                if (t.seen == 0) continue;
                std::printf("[ figures  ] %-14s %-25s calls %4ld  injected %5ld  crashes %ld  handles %ld  blocks %ld\n",
                            scenario.first.c_str(), row.first.c_str(), t.seen, t.injected, t.crashes, t.handles,
                            t.blocks);
            }
        }
    }
};

const testing::Environment* const kFigures = testing::AddGlobalTestEnvironment(new Figures);

}  // namespace
