// The real DLL, used for a long time in one stand-in shell: a thousand
// playlist menus, a hundred stops and starts and a hundred unloads and loads
// leave the shell's handles, windows and memory where they were after a
// warm-up.
//
// Tolerances: handles +2 (the system may open one for itself meanwhile);
// windows 0; private memory 512 KiB (the heap may keep a few pages more
// than it had; a leak of one caption per build would already pass that, a
// leak of one handle or one window per build never).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;

namespace {

constexpr long kHandleTolerance = 2;
constexpr long long kPrivateTolerance = 512 * 1024;
constexpr int kTracks = 10;

// One entry of the system's handle table (information class 16), laid out
// as the system returns it.
struct SystemHandleEntry {
    ULONG owner_pid;
    BYTE object_type;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// The handles a process holds, counted in the system's handle table; -1
// when the system does not answer.
long HandleCount(DWORD pid) {
    auto query = reinterpret_cast<QuerySystemInformation>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation"));
    if (query == nullptr) return -1;
    const LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<char> buffer(1 << 16);
    LONG status;
    for (;;) {
        ULONG needed = 0;
        status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status != kLengthMismatch) break;
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) return -1;
    ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    // The entries follow the count, aligned as a pointer is.
    const auto* entries = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
    long mine = 0;
    for (ULONG i = 0; i < count; ++i) mine += entries[i].owner_pid == pid;
    return mine;
}

struct WindowTally {
    DWORD pid;
    long windows;
};

BOOL CALLBACK TallyWindow(HWND window, LPARAM data) {
    auto* tally = reinterpret_cast<WindowTally*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    tally->windows += owner == tally->pid;
    return TRUE;
}

// The process's top-level windows, hidden ones included.
long WindowCount(DWORD pid) {
    WindowTally tally = {pid, 0};
    EnumWindows(TallyWindow, reinterpret_cast<LPARAM>(&tally));
    return tally.windows;
}

struct Usage {
    long handles = -1;
    long windows = -1;
    long long gdi = -1;  // -1: the system keeps no count
    long long user = -1;
    long long private_bytes = -1;
};

long long StatField(const std::string& line, const std::string& name) {
    for (const std::string& field : bench::SplitTabs(line)) {
        if (field.compare(0, name.size() + 1, name + "=") == 0) return std::atoll(field.c_str() + name.size() + 1);
    }
    return -1;
}

Usage Measure(Shell& shell) {
    Usage usage;
    DWORD pid = GetProcessId(shell.process.handle);
    usage.handles = HandleCount(pid);
    usage.windows = WindowCount(pid);
    shell.Mark("stats");
    shell.Command("stats");
    for (const std::string& line : shell.LogSince("stats")) {
        if (line.compare(0, 6, "stats\t") != 0) continue;
        usage.gdi = StatField(line, "gdi");
        usage.user = StatField(line, "user");
        usage.private_bytes = StatField(line, "private");
    }
    return usage;
}

void Report(const char* what, const Usage& before, const Usage& after) {
    std::printf("[ figures  ] %s: handles %ld -> %ld, windows %ld -> %ld, gdi %lld -> %lld, user %lld -> %lld, "
                "private %lld -> %lld KiB (%+lld KiB)\n",
                what, before.handles, after.handles, before.windows, after.windows, before.gdi, after.gdi,
                before.user, after.user, before.private_bytes / 1024, after.private_bytes / 1024,
                (after.private_bytes - before.private_bytes) / 1024);
}

void ExpectNoGrowth(const Usage& before, const Usage& after) {
    if (before.handles >= 0) {
        EXPECT_LE(after.handles, before.handles + kHandleTolerance) << "handles";
    } else {
        std::printf("[ figures  ] the system gives no handle table: handles not compared\n");
    }
    EXPECT_LE(after.windows, before.windows) << "windows";
    // Counts of 0 or -1 mean the system keeps none (Wine); real counts are compared.
    if (before.gdi > 0) {
        EXPECT_LE(after.gdi, before.gdi) << "GDI objects";
    }
    if (before.user > 0) {
        EXPECT_LE(after.user, before.user) << "USER objects";
    }
    ASSERT_GT(before.private_bytes, 0) << "the shell gives no private memory figure";
    EXPECT_LE(after.private_bytes, before.private_bytes + kPrivateTolerance) << "private memory";
}

// A running shell with the plug-in and a player of ten tagged tracks; the
// player's options in `player_extra` (its generation).
struct LongRun {
    explicit LongRun(const std::string& player_extra = std::string()) : dir("leak") {
        std::string player_folder = dir.path + "player\\";
        std::string music = dir.path + "music\\";
        CreateDirectoryA(player_folder.c_str(), nullptr);
        CreateDirectoryA(music.c_str(), nullptr);
        PlayerOptions options;
        for (int i = 1; i <= kTracks; ++i) {
            std::string path = music + "track" + std::to_string(i) + ".mp3";
            bench::WriteBytes(path, std::string(2000, '\x55') + bench::TagTrailer("Title " + std::to_string(i),
                                                                                  "Artist "));
            options.tracks.push_back(path);
        }
        options.extra = player_extra;
        installed = bench::InstallPlayer(player_folder);
        dll = bench::MakePluginFolder(dir);
        started = installed && player.Start(dir, player_folder, options) && shell.Start(dir, dll);
    }
    ~LongRun() { bench::UninstallPlayer(); }

    void Builds(int count) {
        for (int i = 0; i < count; ++i) shell.Command("broadcast @bbtrackpickactivate");
    }
    // The menu is still whole: ten items, then the menu shown.
    void ExpectAWholeMenu() {
        shell.Mark("check");
        shell.Command("broadcast @bbtrackpickactivate");
        std::vector<std::string> log = shell.LogSince("check");
        int items = 0;
        bool shown = false;
        for (const std::string& line : log) {
            items += line.compare(0, 13, "MakeMenuItem\t") == 0;
            shown = shown || line == "ShowMenu\tM1";
        }
        EXPECT_EQ(items, kTracks);
        EXPECT_TRUE(shown);
    }

    TempDir dir;
    bool installed = false;
    std::string dll;
    Player player;
    Shell shell;
    bool started = false;
};

// A player of today, which names the folder of its playlist: the path most
// users' menus take (the stops and starts below keep a player that names
// none, whose folder is looked up in the registry for every entry).
TEST(Leaks, MenusAThousandLeaveTheShellAsItWas) {
    LongRun run("--generation 5.11");
    ASSERT_TRUE(run.started);
    run.Builds(100);  // first-use allocations: heap pages, the shell's menu record, the system's caches
    Usage before = Measure(run.shell);
    run.Builds(1000);
    Usage after = Measure(run.shell);
    Report("1000 playlist menus", before, after);
    ExpectNoGrowth(before, after);
    run.ExpectAWholeMenu();
}

// Each cycle stops the plug-in and starts it again, the DLL staying loaded
// (`unload` set: unloaded and loaded again in between); a menu after each
// start shows the plug-in works.
void StopStartCycles(LongRun& run, bool unload, int count) {
    for (int i = 0; i < count; ++i) {
        if (unload) {
            run.shell.Command("unload");
            run.shell.Command("load " + run.dll);
        } else {
            run.shell.Command("end");
        }
        run.shell.Command("begin");
        run.shell.Command("broadcast @bbtrackpickactivate");
    }
}

void ExpectEveryStartRegistered(const LongRun& run, long starts) {
    long begun = 0;
    for (const std::string& line : run.shell.Log()) begun += line == "beginPlugin\tbbtrackpick.dll\t0";
    EXPECT_EQ(begun, starts) << "every start registered its class anew";
}

TEST(Leaks, StopsAndStartsAHundredLeaveTheShellAsItWas) {
    LongRun run;
    ASSERT_TRUE(run.started);
    StopStartCycles(run, false, 10);
    Usage before = Measure(run.shell);
    StopStartCycles(run, false, 100);
    Usage after = Measure(run.shell);
    Report("100 stops and starts", before, after);
    ExpectNoGrowth(before, after);
    ExpectEveryStartRegistered(run, 1 + 10 + 100);
    run.ExpectAWholeMenu();
}

// Each load is watched from before its DllMain: after a hundred loads and
// unloads nothing of the plug-in's is left, not a file handle, registry key
// or heap block.
TEST(Leaks, UnloadsAndLoadsAHundredLeaveTheShellAsItWas) {
    LongRun run;
    ASSERT_TRUE(run.started);
    StopStartCycles(run, true, 10);
    Usage before = Measure(run.shell);
    run.shell.Command("faults reset");
    for (int i = 0; i < 100; ++i) {
        run.shell.Command("unload");
        run.shell.Command("faults arm-load");
        run.shell.Command("load " + run.dll);
        run.shell.Command("begin");
        run.shell.Command("broadcast @bbtrackpickactivate");
    }
    run.shell.Command("unload");
    bench::Counts left = run.shell.ReadCounts();
    ASSERT_FALSE(left.empty()) << "the shell gave no counts";
    EXPECT_GE(left["CreateFileA"], 100) << "the loads were not all watched";
    EXPECT_EQ(left["handles"], 0) << "file handles of the plug-in's left open";
    EXPECT_EQ(left["keys"], 0) << "registry keys of the plug-in's left open";
    EXPECT_EQ(left["blocks"], 0) << "heap blocks of the plug-in's left allocated";
    EXPECT_EQ(left["exceptions"], 0);
    run.shell.Command("load " + run.dll);
    run.shell.Command("begin");
    Usage after = Measure(run.shell);
    Report("100 unloads and loads", before, after);
    ExpectNoGrowth(before, after);
    ExpectEveryStartRegistered(run, 1 + 10 + 100 + 1);
    run.ExpectAWholeMenu();
}

}  // namespace
