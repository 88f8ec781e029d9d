// Where the plug-in reads the player's playlist, for every generation and
// set-up of the player: the folder the running player names (its playlist
// folder, else its settings folder), else its installation folder from the
// uninstall entry. An old winamp.m3u waits in the installation folder and
// another in the settings folder, so a menu shows which file was read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;

namespace {

// The playlists a menu can show: each entry's path is its caption (no such
// file, so no tag).
enum class Source { Real, Stale, SettingsOld, None };  // None: no file read, empty captions

const std::vector<std::string> kReal = {"C:\\music\\real one.mp3", "C:\\music\\real two.mp3",
                                        "C:\\music\\real three.mp3"};
const std::vector<std::string> kStale = {"C:\\old\\stale one.mp3", "C:\\old\\stale two.mp3",
                                         "C:\\old\\stale three.mp3"};
const std::vector<std::string> kSettingsOld = {"C:\\old\\settings one.mp3", "C:\\old\\settings two.mp3",
                                               "C:\\old\\settings three.mp3"};

std::string M3u(const std::vector<std::string>& paths) {
    std::string text = "#EXTM3U\r\n";
    for (const std::string& path : paths) text += path + "\r\n";
    return text;
}

std::string NoSlash(const std::string& folder) {
    return folder.substr(0, folder.size() - 1);
}

// One shell with the plug-in loaded and its imports counted, in a folder
// that also holds the player's three folders; the shell's current folder
// is that folder, so that a relative answer names one of them.
struct Bench {
    Bench() : dir("playlist-folder") {
        install = dir.path + "install\\";
        settings = dir.path + "settings\\";
        playlists = dir.path + "playlists\\";
        for (const std::string* folder : {&install, &settings, &playlists}) CreateDirectoryA(folder->c_str(), nullptr);
        bench::WriteBytes(install + "uninstall.exe", "MZ");
        dll = bench::MakePluginFolder(dir);
        ok = shell.Start(dir, std::string(), std::string(), dir.path) && shell.Command("load " + dll) &&
             shell.Command("faults arm") && shell.Command("begin") &&
             bench::HasLine(shell.Log(), "loaded\tbbtrackpick.dll\tok");
    }
    ~Bench() {
        shell.Quit();
        bench::UninstallPlayer();
    }
    TempDir dir;
    std::string install, settings, playlists, dll;
    Shell shell;
    bool ok = false;
};

// A folder of exactly `length` characters with its trailing backslash,
// made in the bench's folder by its long form ("\\?\"), past the 248
// characters a plain name may have; removed with the bench's folder.
std::wstring LongForm(const std::string& folder) {
    std::wstring wide = L"\\\\?\\";
    for (char c : folder) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::string MakeLongFolder(const std::string& base, size_t length) {
    std::string folder = base + std::string(length - base.size() - 1, 'f');
    CreateDirectoryW(LongForm(folder).c_str(), nullptr);
    return folder + "\\";
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

struct Row {
    const char* name;
    bool installed;      // the uninstall entry is written (not a portable player)
    std::string extra;   // the player's options: generation, folders, answers
    Source expected;
    bool named;          // the folder read came from the player (no registry read)
    bool asks_settings;  // the playlist folder's answer did not count: 335 is asked
    bool running = true; // the player answers the running query (else it is asked nothing more)
};

std::string Captions(const std::vector<std::string>& log, size_t* items) {
    std::string captions;
    *items = 0;
    for (const std::string& call : bench::MenuCalls(log)) {
        std::vector<std::string> f = bench::SplitTabs(call);
        if (f[0] != "MakeMenuItem") continue;
        ++*items;
        captions += f[2] + "|";
    }
    return captions;
}

std::string Expected(Source source) {
    const std::vector<std::string>* paths = source == Source::Real    ? &kReal
                                            : source == Source::Stale ? &kStale
                                            : source == Source::SettingsOld ? &kSettingsOld
                                                                            : nullptr;
    std::string captions;
    for (size_t i = 0; i < kReal.size(); ++i) captions += (paths != nullptr ? (*paths)[i] : std::string()) + "|";
    return captions;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line ? 1 : 0;
    return n;
}

void RunRows(Bench& b, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old files, afresh for every row: the player may have written over one.
        bench::WriteBytes(b.install + "winamp.m3u", M3u(kStale));
        bench::WriteBytes(b.settings + "winamp.m3u", M3u(kSettingsOld));
        DeleteFileA((b.playlists + "winamp.m3u").c_str());
        if (row.installed) {
            ASSERT_TRUE(bench::InstallPlayer(b.install));
        } else {
            ASSERT_TRUE(bench::UninstallPlayer());
        }
        Player player;
        PlayerOptions options;
        options.tracks = kReal;
        options.extra = row.extra;
        ASSERT_TRUE(player.Start(b.dir, b.install, options)) << "the player could not set up " << row.extra;
        b.shell.Command("faults reset");
        b.shell.Mark("row");
        b.shell.Command("broadcast @bbtrackpickactivate");
        bench::Counts counts = b.shell.ReadCounts();
        size_t items = 0;
        EXPECT_EQ(Captions(b.shell.LogSince("row"), &items), Expected(row.expected));
        EXPECT_EQ(items, kReal.size());
        // Asked once per menu: the playlist folder, then the settings folder
        // only when the first answer did not count.
        std::vector<std::string> messages = player.Messages();
        EXPECT_EQ(Count(messages, "send WM_USER 0 337"), row.running ? 1 : 0);
        EXPECT_EQ(Count(messages, "send WM_USER 0 335"), row.asks_settings ? 1 : 0);
        // The uninstall entry is looked up only when it is the source: per
        // entry, or with the playlist read once, once per menu (a 64-bit
        // shell tries both registry views where the entry is missing).
        if (row.named) {
            EXPECT_EQ(counts["RegOpenKeyExA"], 0);
        } else if (bench::ReadOnceRun()) {
            EXPECT_EQ(counts["RegOpenKeyExA"], row.installed ? 1 : static_cast<long>(sizeof(void*) / 4));
        } else {
            EXPECT_GE(counts["RegOpenKeyExA"], static_cast<long>(2 * kReal.size()));
        }
        EXPECT_EQ(counts["handles"], 0) << "handles left open";
        EXPECT_EQ(counts["keys"], 0);
        EXPECT_EQ(counts["blocks"], 0);
        EXPECT_EQ(counts["exceptions"], 0);
        player.Stop();
    }
}

TEST(PlaylistFolder, EachGenerationGivesItsRealPlaylist) {
    Bench b;
    ASSERT_TRUE(b.ok);
    const std::string settings = " --settings-folder \"" + NoSlash(b.settings) + "\"";
    const std::string playlists = " --playlist-folder \"" + NoSlash(b.playlists) + "\"";
    const std::string long249 = MakeLongFolder(b.dir.path, 249);
    ASSERT_TRUE(FolderExists(long249)) << long249;
    const std::vector<Row> rows = {
        // The oldest writes into its installation folder and names none.
        {"1.0", true, "--generation 1.0", Source::Real, false, true},
        {"2.90", true, "--generation 2.90" + settings, Source::Real, true, true},
        {"5.11", true, "--generation 5.11" + settings + playlists, Source::Real, true, false},
        // Portable: no uninstall entry at all.
        {"2.90 portable", false, "--generation 2.90" + settings, Source::Real, true, true},
        {"5.11 portable", false, "--generation 5.11" + settings + playlists, Source::Real, true, false},
        // A large-address-aware player's texts above 2 GiB: a 64-bit shell
        // sees the reply sign-extended.
        {"5.11 high", true,
         "--generation 5.11" + settings + playlists + " --settings-folder-at high --playlist-folder-at high",
         Source::Real, true, false},
        {"2.90 high", true, "--generation 2.90" + settings + " --settings-folder-at high", Source::Real, true, true},
        // The text's zero is the last byte before an unreadable range: read
        // a page at a time, it is still read whole.
        {"5.11 at a page's end", true, "--generation 5.11" + settings + playlists + " --playlist-folder-at page-end",
         Source::Real, true, false},
        // A text with its trailing backslash.
        {"5.11 trailing backslash", true,
         "--generation 5.11" + settings + playlists + " --playlist-folder-text \"" + b.playlists + "\\\"",
         Source::Real, true, false},
        // Read in two pieces: its length counts from the text's start.
        {"5.11 a text that begins 20 bytes before a page boundary", true,
         "--generation 5.11" + settings + playlists + " --playlist-folder-at page-cross", Source::Real, true, false},
        // With its backslash the folder is 249 characters and its winamp.m3u
        // 259: a second backslash would make the file's name too long.
        {"5.11 a folder of 249 characters ending in a backslash", true,
         "--generation 5.11" + settings + " --playlist-folder \"" + NoSlash(long249) + "\" --playlist-folder-text \"" +
             long249 + "\\\"",
         Source::Real, true, false},
    };
    RunRows(b, rows);
}

// What is read when the player names a folder whose file cannot be read,
// and when it does not count as running.
TEST(PlaylistFolder, TheNamedFolderIsTheOnlyPlaceAndOnlyARunningPlayerIsAsked) {
    Bench b;
    ASSERT_TRUE(b.ok);
    const std::string settings = " --settings-folder \"" + NoSlash(b.settings) + "\"";
    const std::string playlists = " --playlist-folder \"" + NoSlash(b.playlists) + "\"";
    const std::string long259 = MakeLongFolder(b.dir.path, 259);
    ASSERT_TRUE(FolderExists(long259)) << long259;
    Row not_running = {"a player that answers 0 to the running query is asked no folder", true,
                       "--not-running --generation 5.11" + settings + playlists, Source::Stale, false, false};
    not_running.running = false;
    const std::vector<Row> rows = {
        // No file in the folder it names: the installation folder's old one is not read.
        {"5.11 naming its folder and writing no file there", true, "--m3u none --generation 5.11" + settings + playlists,
         Source::None, true, false},
        // The zero is the 260th byte: the folder counts, its winamp.m3u's name is too long.
        {"5.11 a folder of 259 characters with its backslash", true,
         "--generation 5.11" + settings + playlists + " --playlist-folder-text \"" + long259 + "\\\"", Source::None, true,
         false},
        not_running,
    };
    RunRows(b, rows);
    RemoveDirectoryW(LongForm(NoSlash(long259)).c_str());
}

// A bad answer gives the next source: for a 5.11 player's playlist folder
// its settings folder (its old file), for a 2.90 player's settings folder
// the uninstall entry (the installation folder's old file).
TEST(PlaylistFolder, EachBadAnswerGivesTheNextSource) {
    Bench b;
    ASSERT_TRUE(b.ok);
    const std::string settings = " --settings-folder \"" + NoSlash(b.settings) + "\"";
    const std::string playlists = " --playlist-folder \"" + NoSlash(b.playlists) + "\"";
    struct Bad {
        const char* name;
        std::string (*option)(const Bench& b, const char* which);
    };
    // Each answers the folder the player really writes into, but badly.
    const Bad bads[] = {
        {"an address where nothing is mapped",
         [](const Bench&, const char* which) { return std::string(" --") + which + "-folder-at unmapped"; }},
        {"no zero before an unreadable page",
         [](const Bench&, const char* which) { return std::string(" --") + which + "-folder-at unterminated"; }},
        // Relative to the shell's current folder, where it exists.
        {"a relative path",
         [](const Bench&, const char* which) {
             return std::string(" --") + which + "-folder-text " + (which[0] == 'p' ? "playlists" : "settings");
         }},
        {"the path of a file",
         [](const Bench& b, const char* which) {
             return std::string(" --") + which + "-folder-text \"" + b.install + "uninstall.exe\"";
         }},
        // The real folder, then backslashes past MAX_PATH: no zero within it.
        {"a path longer than MAX_PATH",
         [](const Bench& b, const char* which) {
             const std::string& folder = which[0] == 'p' ? b.playlists : b.settings;
             return std::string(" --") + which + "-folder-text \"" + folder + std::string(300 - folder.size(), '\\') +
                    "x\"";
         }},
        {"a folder that does not exist",
         [](const Bench& b, const char* which) {
             return std::string(" --") + which + "-folder-text \"" + b.dir.path + "gone\"";
         }},
    };
    std::vector<Row> rows;
    std::vector<std::string> names;
    names.reserve(2 * (sizeof(bads) / sizeof(bads[0])));
    for (const Bad& bad : bads) {
        names.push_back(std::string("5.11, playlist folder: ") + bad.name);
        rows.push_back({names.back().c_str(), true, "--generation 5.11" + settings + playlists + bad.option(b, "playlist"),
                        Source::SettingsOld, true, true});
        names.push_back(std::string("2.90, settings folder: ") + bad.name);
        rows.push_back(
            {names.back().c_str(), true, "--generation 2.90" + settings + bad.option(b, "settings"), Source::Stale, false, true});
    }
    RunRows(b, rows);
}

}  // namespace
