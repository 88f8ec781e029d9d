// Speed of the playlist menu: the real DLL in the stand-in shell against the
// stand-in player, for playlists of 1,000, 5,000 and 10,000 real tagged track
// files. A build is timed from the shell command "@bbtrackpickactivate" to
// its return, which comes right after the plug-in's ShowMenu call; the
// median of a few builds is reported per item, and the ratio of the per-item
// times of the largest and the smallest playlist shows how far the build
// stays linear (the menu reads winamp.m3u from the top for every item, so
// part of each item's time grows with the playlist).
//
// Then, in this process and with the plug-in's own readers, where an item's
// time goes: reading its entry from winamp.m3u, reading its track's tag,
// asking the player for the position, and looking the player's folder up.
//
// Last, the captions' setting: the same menu over a library of every tag
// format (MakeTaggedTracks: pictures and media data before the texts, a
// trailer after), at 1,000 and 5,000 entries, with Captions=0 (the trailer
// only) and Captions=1 (each file's own tag: pictures and media data are
// skipped, not read).
//
//   playlist_menu_bench [--sizes 1000,5000,10000] [--builds 5] [--tag-sizes 1000,5000]
//
// With --ab A.dll B.dll, only the plain menu, build against build: one shell
// for each DLL, the builds taking turns A B A B ... (--rounds, 10), each size
// in every round, and for each DLL per item the median and the spread of the
// wall time and the shell process's CPU time (user and kernel, which a busy
// machine disturbs less), then the ratio B/A of each round's pair.
//   playlist_menu_bench --ab A.dll B.dll [--sizes 1000,5000] [--rounds 10] [--generation G] [--build B]
//                       [--settings ReadPlaylistOnce=1,Captions=1]
// --generation runs the player as that generation (1.0, the default, names
// no folder; 2.90 and 5.11 name their installation folder as the folder of
// their playlist), so both DLLs read the same file. --build unicode runs it
// as a Unicode build, which writes winamp.m3u8 beside winamp.m3u (a DLL that
// knows it reads it; an older one, winamp.m3u). --settings gives both DLLs
// a bbtpick.ini of those lines (none: no file).
// With --read-once, the menu with the playlist read per entry and read once
// (ReadPlaylistOnce), each with Captions=0 and 1, one shell each, against
// the floor (menu_floor: the least work of a menu, in a process of its
// own), the builds and the floor taking turns round by round; each per-item
// time and its ratio to the floor's, and how far each grows from the
// smallest playlist to the largest.
//   playlist_menu_bench --read-once [--sizes 1000,5000,40000] [--builds 2]
// With --kept, the playlist read once with KeepCaptions missing and on, each
// caption mode: the first menu and the second, against the floor that opens
// every track (position asked once) and the floor of a second menu (one
// attributes query per track), in turns, round by round.
//   playlist_menu_bench --kept [--sizes 1000,5000,40000] [--builds 2]
// Prints figures only; nothing here judges them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WinAmpControl/WinAmpControl.h"
#include "tags/tags.h"
#include "harness.h"
#include "tests/tag_fixtures.h"

namespace {

// A track named by its path as it stands, as the plug-in names an entry
// of winamp.m3u that is not joined to a folder.
TrackName Named(const std::string& path) {
    TrackName name;
    name.ansi = path.c_str();
    return name;
}

struct Options {
    std::vector<int> sizes = {1000, 5000, 10000};
    std::vector<int> tag_sizes = {1000, 5000};
    int builds = 5;
    std::string dll_a, dll_b;  // --ab
    int rounds = 10;
    bool sizes_given = false;
    std::string generation = "1.0";  // the player's, --ab
    std::string settings;            // --settings KEY=VALUE,...: both DLLs' bbtpick.ini, --ab
    bool unicode = false;            // --build unicode
    bool read_once = false;          // --read-once
    bool kept = false;               // --kept
    bool builds_given = false;
};

std::vector<int> ParseSizes(const std::string& value) {
    std::vector<int> sizes;
    for (size_t start = 0; start < value.size();) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        int n = std::atoi(value.substr(start, comma - start).c_str());
        if (n > 0) sizes.push_back(n);
        start = comma + 1;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--read-once") options.read_once = true;
        if (std::string(argv[i]) == "--kept") options.kept = true;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--read-once" || name == "--kept") {
            --i;
            continue;
        }
        std::string value = argv[i + 1];
        if (name == "--ab" && i + 2 < argc) {
            options.dll_a = value;
            options.dll_b = argv[i + 2];
            ++i;
        } else if (name == "--generation") {
            options.generation = value;
        } else if (name == "--settings") {
            options.settings = value;
        } else if (name == "--build") {
            options.unicode = value == "unicode";
        } else if (name == "--rounds") {
            options.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--builds") {
            options.builds = std::max(1, std::atoi(value.c_str()));
            options.builds_given = true;
        } else if (name == "--sizes") {
            options.sizes = ParseSizes(value);
            options.sizes_given = true;
        } else if (name == "--tag-sizes") {
            options.tag_sizes = ParseSizes(value);
        }
    }
    return options;
}

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A control command for the shell, waited for however long it takes (the
// harness gives up after a minute).
void RunShellCommand(HWND shell, const std::string& text) {
    COPYDATASTRUCT data = {};
    data.dwData = 1;
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = const_cast<char*>(text.data());
    SendMessageA(shell, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// Tracks as a library holds them: small files, each with its tag, in one folder.
std::vector<std::string> MakeTracks(const std::string& folder, int count) {
    std::vector<std::string> paths;
    const std::string audio(400, '\x55');
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "track-%05d.mp3", i);
        paths.push_back(folder + name);
        bench::WriteBytes(paths.back(),
                          audio + bench::TagTrailer("Title " + std::to_string(i), "Artist " + std::to_string(i % 97) + " - "));
    }
    return paths;
}

// A library of every format as today's taggers leave it, in turn: MP3 with
// an ID3v2.3 tag whose 200 KiB cover comes before the artist and title,
// FLAC with a 200 KiB picture block before its comments, Ogg Vorbis, M4A
// with its moov after the media data, WMA, WAV with LIST INFO, AIFF, a
// WavPack-like file with an APEv2 tag; each with the audio stand-in and an
// ID3v1 trailer after it, so that Captions=0 has a caption too.
std::vector<std::string> MakeTaggedTracks(const std::string& folder, int count) {
    using namespace fixtures;
    std::vector<std::string> paths;
    const std::string picture(200 * 1024, '\x7F');
    const std::string audio(400, '\x55');
    const char* const extensions[] = {".mp3", ".flac", ".ogg", ".m4a", ".wma", ".wav", ".aiff", ".wv"};
    for (int i = 1; i <= count; ++i) {
        const int kind = (i - 1) % 8;
        const std::string artist = "Artist " + std::to_string(i % 10);
        char name[32];
        std::snprintf(name, sizeof(name), "tagged-%05d", i);
        paths.push_back(folder + name + extensions[kind]);
        std::string file;
        switch (kind) {
        case 0:
            file = Tag(3, 0, Frame23("APIC", Text(0, "image/jpeg") + std::string(2, '\0') + picture) +
                                 Frame23("TPE1", Text(1, Utf16(std::u16string(artist.begin(), artist.end()), false, true))) +
                                 Frame23("TIT2", Text(1, Utf16(u"Title", false, true))) + std::string(512, '\0')) +
                   audio;
            break;
        case 1:
            file = "fLaC" + FlacStreamInfo() + FlacBlock(6, picture) +
                   FlacBlock(4, VorbisComments({"ARTIST=" + artist, "TITLE=Title"}), true) + audio;
            break;
        case 2:
            file = OggStream({VorbisIdentification(), VorbisCommentPacket({"ARTIST=" + artist, "TITLE=Title"}), audio});
            break;
        case 3:
            file = Ftyp() + Box("mdat", picture) +
                   Mp4Moov(Mp4Item("\xA9" "ART", 1, artist) + Mp4Item("\xA9" "nam", 1, "Title"));
            break;
        case 4:
            file = AsfHeader({AsfContent(Utf16(u"Title", false, false),
                                         Utf16(std::u16string(artist.begin(), artist.end()), false, false))}) +
                   audio;
            break;
        case 5:
            file = Wav(WavFormat() + Chunk("data", audio) + InfoList(artist, "Title"));
            break;
        case 6:
            file = Aiff(Chunk("SSND", audio, true) + Chunk("AUTH", artist, true) + Chunk("NAME", "Title", true));
            break;
        default:
            file = "wvpk" + audio + ApeTag({ApeItem("Artist", artist), ApeItem("Title", "Title")});
            break;
        }
        bench::WriteBytes(paths.back(), file + bench::TagTrailer("Title " + std::to_string(i), "Artist "));
    }
    return paths;
}

// For each size, a file listing the first `size` tracks, one a line, for
// the player's --playlist.
std::vector<std::string> WriteLists(const bench::TempDir& dir, const std::string& tag, const std::vector<int>& sizes,
                                    const std::vector<std::string>& tracks) {
    std::vector<std::string> lists;
    for (int size : sizes) {
        lists.push_back(dir.path + "list-" + tag + std::to_string(size) + ".txt");
        std::string paths;
        for (int i = 0; i < size; ++i) paths += tracks[static_cast<size_t>(i)] + "\r\n";
        bench::WriteBytes(lists.back(), paths);
    }
    return lists;
}

struct Build {
    int size = 0;
    double median_seconds = 0;
    double best_seconds = 0;
    int items = 0;  // items of the last build, as the shell logged them
};

struct Breakdown {
    double first = 0;     // ReadPlaylistEntry(1): everything but the scan
    double last = 0;      // ReadPlaylistEntry(size): the scan of the whole file on top
    double tag = 0;       // ReadTrackTag
    double position = 0;  // GetPlaylistPosition: one message to the player
    double folder = 0;    // GetPlayerFolder (an entry read does two)
    double Scan() const { return (last - first) / 2; }  // what an item scans on average
};

// The best of five batches: the least disturbed by the rest of the machine.
template <typename Step>
double BestTime(int count, Step step) {
    double best = 0;
    for (int batch = 0; batch < 5; ++batch) {
        double start = Seconds();
        for (int i = 0; i < count; ++i) step(i);
        double each = (Seconds() - start) / count;
        if (batch == 0 || each < best) best = each;
    }
    return best;
}

// Times the plug-in's own per-item steps in this process, with the player
// and its winamp.m3u as the shell's build had them.
Breakdown MeasureSteps(int size, const std::vector<std::string>& tracks) {
    Breakdown b;
    auto read_entry = [](int32_t n) {
        char* path = nullptr;
        ReadPlaylistEntry(n, &path);
        std::free(path);
    };
    b.first = BestTime(20, [&](int) { read_entry(1); });
    b.last = BestTime(20, [&](int) { read_entry(size); });
    TrackTag tag;
    b.tag = BestTime(20, [&](int i) { ReadTrackTag(Named(tracks[static_cast<size_t>(i * (size - 1) / 19)]), &tag); });
    b.position = BestTime(20, [](int) { GetPlaylistPosition(); });
    b.folder = BestTime(20, [](int) {
        char folder[MAX_PATH];
        GetPlayerFolder(folder, sizeof(folder));
    });
    return b;
}

// Times `builds` menus of each size (after one that warms the caches up) in
// one shell with the plug-in `dll`; the sizes take turns, round by round, so
// that a slow spell of the machine falls on all of them alike. With `steps`,
// the per-item steps are timed too after the last round. Empty on a failure.
std::vector<Build> TimeBuilds(const bench::TempDir& dir, const std::string& player_folder, const std::string& dll,
                              const std::vector<int>& sizes, const std::vector<std::string>& tracks, int builds,
                              const std::string& tag, std::vector<Breakdown>* steps) {
    bench::Shell shell;
    if (!shell.Start(dir, dll)) {
        std::fprintf(stderr, "cannot start the shell\n");
        return {};
    }
    const std::vector<std::string> lists = WriteLists(dir, tag + "-", sizes, tracks);
    std::vector<std::vector<double>> times(sizes.size());
    std::vector<Build> result(sizes.size());
    if (steps != nullptr) steps->assign(sizes.size(), Breakdown());
    for (int round = 0; round <= builds; ++round) {
        for (size_t k = 0; k < sizes.size(); ++k) {
            bench::Player player;
            bench::PlayerOptions player_options;
            player_options.extra = "--playlist \"" + lists[k] + "\"";
            if (!player.Start(dir, player_folder, player_options)) {
                std::fprintf(stderr, "cannot start the player\n");
                return {};
            }
            shell.Mark("build");
            double start = Seconds();
            RunShellCommand(shell.window, "broadcast @bbtrackpickactivate");
            double took = Seconds() - start;
            if (round > 0) times[k].push_back(took);
            if (round == builds) {
                Build& build = result[k];
                build.size = sizes[k];
                build.median_seconds = Median(times[k]);
                build.best_seconds = *std::min_element(times[k].begin(), times[k].end());
                bool shown = false;
                for (const std::string& line : shell.LogSince("build")) {
                    build.items += line.compare(0, 13, "MakeMenuItem\t") == 0;
                    shown = shown || line.compare(0, 9, "ShowMenu\t") == 0;
                }
                if (!shown) build.items = -1;
                if (steps != nullptr) (*steps)[k] = MeasureSteps(sizes[k], tracks);
            }
            player.Stop();
        }
    }
    shell.Quit();
    return result;
}

// The user and kernel time the shell has used so far, in seconds, as the
// shell itself reads them (its "cpu" command): Wine gives no other
// process's times.
void ShellCpu(bench::Shell& shell, double* user, double* kernel) {
    *user = *kernel = 0;
    shell.Mark("cpu");
    shell.Command("cpu");
    for (const std::string& line : shell.LogSince("cpu")) {
        std::vector<std::string> fields = bench::SplitTabs(line);
        if (fields.size() != 3 || fields[0] != "cpu") continue;
        *user = std::atof(fields[1].c_str() + 5) * 1e-7;    // "user="
        *kernel = std::atof(fields[2].c_str() + 7) * 1e-7;  // "kernel="
    }
}

// What one DLL's builds of one size took, per item, round by round.
struct Series {
    std::vector<double> wall, user, kernel;
};

// The lowest, the median and the highest of the values, in the unit given.
std::string Spread(const std::vector<double>& values, double unit, int decimals = 1) {
    if (values.empty()) return "-";
    double low = *std::min_element(values.begin(), values.end());
    double high = *std::max_element(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof(text), "%8.*f [%7.*f .. %7.*f]", decimals, Median(values) * unit, decimals, low * unit,
                  decimals, high * unit);
    return text;
}

// "[General]" and each KEY=VALUE of a comma-separated list, a line each.
std::string SettingsFile(const std::string& list) {
    std::string file = "[General]\r\n";
    for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) file += list.substr(start, comma - start) + "\r\n";
        start = comma + 1;
    }
    return file;
}

// The plain menu of two DLLs, build against build (--ab).
int RunAb(const Options& options) {
    bench::TempDir dir("ab");
    std::string player_folder = dir.path + "player\\";
    std::string music = dir.path + "music\\";
    CreateDirectoryA(player_folder.c_str(), nullptr);
    CreateDirectoryA(music.c_str(), nullptr);
    const std::vector<int>& sizes = options.sizes;
    std::vector<std::string> tracks = MakeTracks(music, sizes.back());
    if (!bench::InstallPlayer(player_folder)) {
        std::fprintf(stderr, "cannot write the player's uninstall entry\n");
        return 1;
    }
    const std::string* dlls[2] = {&options.dll_a, &options.dll_b};
    bench::Shell shells[2];
    for (int d = 0; d < 2; ++d) {
        std::string folder = dir.path + (d == 0 ? "plugins-a\\" : "plugins-b\\");
        CreateDirectoryA(folder.c_str(), nullptr);
        if (!options.settings.empty()) bench::WriteBytes(folder + "bbtpick.ini", SettingsFile(options.settings));
        if (!CopyFileA(dlls[d]->c_str(), (folder + "bbtrackpick.dll").c_str(), FALSE) ||
            !shells[d].Start(dir, folder + "bbtrackpick.dll")) {
            std::fprintf(stderr, "cannot start the shell with %s\n", dlls[d]->c_str());
            bench::UninstallPlayer();
            return 1;
        }
    }
    const std::vector<std::string> lists = WriteLists(dir, "", sizes, tracks);
    std::vector<Series> series[2] = {std::vector<Series>(sizes.size()), std::vector<Series>(sizes.size())};
    int status = 0;
    // Round 0 warms both shells up and is not counted.
    for (int round = 0; round <= options.rounds && status == 0; ++round) {
        for (size_t k = 0; k < sizes.size() && status == 0; ++k) {
            bench::Player player;
            bench::PlayerOptions player_options;
            player_options.extra = "--playlist \"" + lists[k] + "\" --generation " + options.generation +
                                   (options.unicode ? " --unicode" : "");
            if (!player.Start(dir, player_folder, player_options)) {
                std::fprintf(stderr, "cannot start the player\n");
                status = 1;
                break;
            }
            for (int d = 0; d < 2; ++d) {
                bench::Shell& shell = shells[d];
                double user0, kernel0, user1, kernel1;
                ShellCpu(shell, &user0, &kernel0);
                shell.Mark("build");
                double start = Seconds();
                RunShellCommand(shell.window, "broadcast @bbtrackpickactivate");
                double took = Seconds() - start;
                int items = 0;
                for (const std::string& line : shell.LogSince("build")) items += line.compare(0, 13, "MakeMenuItem\t") == 0;
                ShellCpu(shell, &user1, &kernel1);
                if (items != sizes[k]) {
                    std::fprintf(stderr, "a build of %d entries with %s gave %d items\n", sizes[k], dlls[d]->c_str(),
                                 items);
                    status = 1;
                    break;
                }
                if (round == 0) continue;
                Series& s = series[d][k];
                s.wall.push_back(took / sizes[k]);
                s.user.push_back((user1 - user0) / sizes[k]);
                s.kernel.push_back((kernel1 - kernel0) / sizes[k]);
            }
            player.Stop();
        }
    }
    for (bench::Shell& shell : shells) shell.Quit();
    bench::UninstallPlayer();
    if (status != 0) return status;
    std::printf("Playlist menu, A: %s\n               B: %s\n", options.dll_a.c_str(), options.dll_b.c_str());
    std::printf("player generation %s%s; settings: %s\n", options.generation.c_str(),
                options.unicode ? ", Unicode build" : "", options.settings.empty() ? "none" : options.settings.c_str());
    std::printf("%d rounds A B; per item in us: median [lowest .. highest]\n", options.rounds);
    std::printf("%8s %3s %28s %28s %28s\n", "entries", "", "wall", "shell CPU user", "shell CPU kernel");
    for (size_t k = 0; k < sizes.size(); ++k) {
        for (int d = 0; d < 2; ++d) {
            const Series& s = series[d][k];
            std::printf("%8d %3s %28s %28s %28s\n", sizes[k], d == 0 ? "A" : "B", Spread(s.wall, 1e6).c_str(),
                        Spread(s.user, 1e6).c_str(), Spread(s.kernel, 1e6).c_str());
        }
    }
    std::printf("B/A, round by round: median [lowest .. highest]\n");
    std::printf("%8s %28s %28s\n", "entries", "wall", "shell CPU (user + kernel)");
    for (size_t k = 0; k < sizes.size(); ++k) {
        const Series& a = series[0][k];
        const Series& b = series[1][k];
        std::vector<double> wall, cpu;
        for (size_t r = 0; r < a.wall.size(); ++r) {
            wall.push_back(b.wall[r] / a.wall[r]);
            double cpu_a = a.user[r] + a.kernel[r];
            if (cpu_a > 0) cpu.push_back((b.user[r] + b.kernel[r]) / cpu_a);
        }
        std::printf("%8d %28s %28s\n", sizes[k], Spread(wall, 1, 2).c_str(), Spread(cpu, 1, 2).c_str());
    }
    std::printf("(CPU: the shell's own, from before to after the build, as it reads it; the player's is not in it)\n");
    return 0;
}

// The floor's time for one menu of the running player's playlist, in
// seconds; negative when it did not run.
double TimeFloor(const bench::TempDir& dir, const std::string& playlist, const char* mode = "each") {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string floor = self;
    floor = floor.substr(0, floor.rfind('\\') + 1) + "menu_floor.exe";
    const std::string out = dir.path + "floor.txt";
    DeleteFileA(out.c_str());
    if (bench::RunToEnd("\"" + floor + "\" \"" + playlist + "\" \"" + out + "\" " + mode, 600000) != 0) return -1;
    std::vector<std::string> fields = bench::SplitTabs(bench::ReadBytes(out));
    return fields.size() == 3 ? std::atof(fields[2].c_str()) * 1e-6 : -1;
}

// A timed menu's settings: its name in the tables and its bbtpick.ini.
struct BenchConfiguration {
    const char* name;
    const char* ini;
    bool keep;  // KeepCaptions=1: its second menu is judged against the kept floor
};

// What the menus against the floor share: `count` distinct tracks in music\,
// the player's uninstall entry, and a shell for each configuration. False,
// said on stderr, when one of them cannot be had.
bool SetUpMenus(const bench::TempDir& dir, int count, const BenchConfiguration* configurations, size_t configuration_count,
                bench::Shell* shells, std::string* player_folder, std::vector<std::string>* tracks) {
    *player_folder = dir.path + "player\\";
    const std::string music = dir.path + "music\\";
    CreateDirectoryA(player_folder->c_str(), nullptr);
    CreateDirectoryA(music.c_str(), nullptr);
    *tracks = MakeTracks(music, count);
    if (!bench::InstallPlayer(*player_folder)) {
        std::fprintf(stderr, "cannot write the player's uninstall entry\n");
        return false;
    }
    for (size_t c = 0; c < configuration_count; ++c) {
        const std::string dll = bench::MakePluginFolder(dir, configurations[c].ini, "plugins-" + std::to_string(c));
        if (!shells[c].Start(dir, dll)) {
            std::fprintf(stderr, "cannot start the shell for %s\n", configurations[c].name);
            bench::UninstallPlayer();
            return false;
        }
    }
    return true;
}

// One menu of `size` entries in `shell`, timed from the command to its
// return; false, said on stderr, when it did not give every item.
bool TimeMenu(bench::Shell& shell, const char* name, int size, double* seconds) {
    shell.Mark("build");
    const double start = Seconds();
    RunShellCommand(shell.window, "broadcast @bbtrackpickactivate");
    *seconds = Seconds() - start;
    int items = 0;
    for (const std::string& line : shell.LogSince("build")) items += line.compare(0, 13, "MakeMenuItem\t") == 0;
    if (items == size) return true;
    std::fprintf(stderr, "a build of %d entries (%s) gave %d items\n", size, name, items);
    return false;
}

// The playlist read per entry and read once, with both caption sources,
// against the floor (--read-once).
int RunReadOnce(Options options) {
    if (!options.sizes_given) options.sizes = {1000, 5000, 40000};
    if (!options.builds_given) options.builds = 2;
    const std::vector<int>& sizes = options.sizes;
    const BenchConfiguration configurations[] = {
        {"per entry, Captions=0", "[General]\r\nCaptions=0\r\n", false},
        {"once, Captions=0", "[General]\r\nReadPlaylistOnce=1\r\nCaptions=0\r\n", false},
        {"per entry, Captions=1", "[General]\r\nCaptions=1\r\n", false},
        {"once, Captions=1", "[General]\r\nReadPlaylistOnce=1\r\nCaptions=1\r\n", false},
    };
    constexpr size_t kConfigurations = sizeof(configurations) / sizeof(configurations[0]);
    bench::TempDir dir("read-once");
    bench::Shell shells[kConfigurations];
    std::string player_folder;
    std::vector<std::string> tracks;
    if (!SetUpMenus(dir, sizes.back(), configurations, kConfigurations, shells, &player_folder, &tracks)) return 1;
    const std::vector<std::string> lists = WriteLists(dir, "", sizes, tracks);
    // Per item, seconds: [configuration][size], one value per counted round.
    std::vector<std::vector<std::vector<double>>> times(kConfigurations, std::vector<std::vector<double>>(sizes.size()));
    std::vector<std::vector<double>> floors(sizes.size());
    int status = 0;
    for (int round = 0; round <= options.builds && status == 0; ++round) {
        for (size_t k = 0; k < sizes.size() && status == 0; ++k) {
            bench::Player player;
            bench::PlayerOptions player_options;
            player_options.extra = "--playlist \"" + lists[k] + "\"";
            if (!player.Start(dir, player_folder, player_options)) {
                std::fprintf(stderr, "cannot start the player\n");
                status = 1;
                break;
            }
            const double floor = TimeFloor(dir, player_folder + "winamp.m3u");
            if (floor < 0) {
                std::fprintf(stderr, "the floor did not run\n");
                status = 1;
                break;
            }
            if (round > 0) floors[k].push_back(floor / sizes[k]);
            for (size_t c = 0; c < kConfigurations; ++c) {
                double took = 0;
                if (!TimeMenu(shells[c], configurations[c].name, sizes[k], &took)) {
                    status = 1;
                    break;
                }
                if (round > 0) times[c][k].push_back(took / sizes[k]);
            }
            player.Stop();
        }
    }
    for (bench::Shell& shell : shells) shell.Quit();
    bench::UninstallPlayer();
    if (status != 0) return status;
    std::printf("The playlist read per entry and read once, against the floor; %d rounds, median per item\n",
                options.builds);
    std::printf("%8s %12s", "entries", "floor us");
    for (const BenchConfiguration& c : configurations) std::printf(" %24s", c.name);
    std::printf("\n");
    for (size_t k = 0; k < sizes.size(); ++k) {
        const double floor = Median(floors[k]);
        std::printf("%8d %12.1f", sizes[k], floor * 1e6);
        for (size_t c = 0; c < kConfigurations; ++c) {
            const double item = Median(times[c][k]);
            char cell[48];
            std::snprintf(cell, sizeof(cell), "%.1f us (%.2fx)", item * 1e6, item / floor);
            std::printf(" %24s", cell);
        }
        std::printf("\n");
    }
    if (sizes.size() > 1) {
        std::printf("%8s %12s", "growth", "");
        for (size_t c = 0; c < kConfigurations; ++c) {
            char cell[48];
            std::snprintf(cell, sizeof(cell), "%.2f", Median(times[c].back()) / Median(times[c].front()));
            std::printf(" %24s", cell);
        }
        std::printf("\n(growth: per item at %d entries / per item at %d; (Nx): per item / the floor's per item)\n",
                    sizes.back(), sizes.front());
    }
    return 0;
}

// Kept captions (--kept): with the playlist read once, each caption mode
// with KeepCaptions missing (every menu as the first) and with it on, its
// first menu (the plug-in stopped and started before it, so nothing is
// kept) and its second, against the floor in two modes: once (each track
// opened, the position asked once) for menus that read every track, and
// kept (one attributes query per track) for second menus.
int RunKept(Options options) {
    if (!options.sizes_given) options.sizes = {1000, 5000, 40000};
    if (!options.builds_given) options.builds = 2;
    const std::vector<int>& sizes = options.sizes;
    const BenchConfiguration configurations[] = {
        {"Captions=0", "[General]\r\nReadPlaylistOnce=1\r\nCaptions=0\r\n", false},
        {"Captions=0 kept", "[General]\r\nReadPlaylistOnce=1\r\nCaptions=0\r\nKeepCaptions=1\r\n", true},
        {"Captions=1", "[General]\r\nReadPlaylistOnce=1\r\nCaptions=1\r\n", false},
        {"Captions=1 kept", "[General]\r\nReadPlaylistOnce=1\r\nCaptions=1\r\nKeepCaptions=1\r\n", true},
    };
    constexpr size_t kConfigurations = sizeof(configurations) / sizeof(configurations[0]);
    bench::TempDir dir("kept");
    bench::Shell shells[kConfigurations];
    std::string player_folder;
    // Distinct files: no name twice, so that nothing kept serves a first menu.
    std::vector<std::string> tracks;
    if (!SetUpMenus(dir, sizes.back(), configurations, kConfigurations, shells, &player_folder, &tracks)) return 1;
    const std::vector<std::string> lists = WriteLists(dir, "", sizes, tracks);
    // Per item, seconds: [configuration][size][first, second], one value per counted round.
    using Samples = std::vector<double>;
    std::vector<std::vector<Samples>> first(kConfigurations, std::vector<Samples>(sizes.size()));
    std::vector<std::vector<Samples>> second(kConfigurations, std::vector<Samples>(sizes.size()));
    std::vector<Samples> floor_once(sizes.size()), floor_kept(sizes.size());
    int status = 0;
    for (int round = 0; round <= options.builds && status == 0; ++round) {
        for (size_t k = 0; k < sizes.size() && status == 0; ++k) {
            bench::Player player;
            bench::PlayerOptions player_options;
            player_options.extra = "--playlist \"" + lists[k] + "\"";
            if (!player.Start(dir, player_folder, player_options)) {
                std::fprintf(stderr, "cannot start the player\n");
                status = 1;
                break;
            }
            const double once = TimeFloor(dir, player_folder + "winamp.m3u", "once");
            const double kept = TimeFloor(dir, player_folder + "winamp.m3u", "kept");
            if (once < 0 || kept < 0) {
                std::fprintf(stderr, "the floor did not run\n");
                status = 1;
                break;
            }
            if (round > 0) {
                floor_once[k].push_back(once / sizes[k]);
                floor_kept[k].push_back(kept / sizes[k]);
            }
            for (size_t c = 0; c < kConfigurations && status == 0; ++c) {
                // A stop and a start: nothing kept before the first menu.
                shells[c].Command("end");
                shells[c].Command("begin");
                double one = 0, two = 0;
                if (!TimeMenu(shells[c], configurations[c].name, sizes[k], &one) ||
                    !TimeMenu(shells[c], configurations[c].name, sizes[k], &two)) {
                    status = 1;
                    break;
                }
                if (round > 0) {
                    first[c][k].push_back(one / sizes[k]);
                    second[c][k].push_back(two / sizes[k]);
                }
            }
            player.Stop();
        }
    }
    for (bench::Shell& shell : shells) shell.Quit();
    bench::UninstallPlayer();
    if (status != 0) return status;
    std::printf("Kept captions, the playlist read once, distinct track files; %d rounds, median per item;\n"
                "(Nx): per item / the floor's: the first menus against the floor that opens every track\n"
                "(position asked once), the second against the floor of one attributes query per track\n",
                options.builds);
    std::printf("%8s %11s %11s", "entries", "floor once", "floor kept");
    for (const BenchConfiguration& c : configurations) {
        std::printf(" %20s", (std::string(c.name) + " 1st").c_str());
        std::printf(" %20s", (std::string(c.name) + " 2nd").c_str());
    }
    std::printf("\n");
    auto cell = [](double item, double floor) {
        char text[48];
        std::snprintf(text, sizeof(text), "%.1f us (%.2fx)", item * 1e6, item / floor);
        return std::string(text);
    };
    for (size_t k = 0; k < sizes.size(); ++k) {
        const double once = Median(floor_once[k]);
        const double kept = Median(floor_kept[k]);
        std::printf("%8d %11.1f %11.1f", sizes[k], once * 1e6, kept * 1e6);
        for (size_t c = 0; c < kConfigurations; ++c) {
            std::printf(" %20s", cell(Median(first[c][k]), once).c_str());
            std::printf(" %20s", cell(Median(second[c][k]), configurations[c].keep ? kept : once).c_str());
        }
        std::printf("\n");
    }
    if (sizes.size() > 1) {
        std::printf("%8s %11.2f %11.2f", "growth", Median(floor_once.back()) / Median(floor_once.front()),
                    Median(floor_kept.back()) / Median(floor_kept.front()));
        for (size_t c = 0; c < kConfigurations; ++c) {
            std::printf(" %20.2f", Median(first[c].back()) / Median(first[c].front()));
            std::printf(" %20.2f", Median(second[c].back()) / Median(second[c].front()));
        }
        std::printf("\n(growth: per item at %d entries / per item at %d)\n", sizes.back(), sizes.front());
    }
    return 0;
}

bool AllWhole(const std::vector<Build>& builds) {
    bool whole = !builds.empty();
    for (const Build& b : builds) {
        if (b.items != b.size) {
            std::fprintf(stderr, "a build of %d entries gave %d items\n", b.size, b.items);
            whole = false;
        }
    }
    return whole;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);
    if (options.read_once) return RunReadOnce(options);
    if (options.kept) return RunKept(options);
    if (!options.dll_a.empty()) {
        if (!options.sizes_given) options.sizes = {1000, 5000};
        if (options.sizes.empty()) return 2;
        return RunAb(options);
    }
    if (options.sizes.empty()) return 2;
    bench::TempDir dir("bench");
    std::string player_folder = dir.path + "player\\";
    std::string music = dir.path + "music\\";
    CreateDirectoryA(player_folder.c_str(), nullptr);
    CreateDirectoryA(music.c_str(), nullptr);
    std::vector<std::string> tracks = MakeTracks(music, options.sizes.back());
    if (!bench::InstallPlayer(player_folder)) {
        std::fprintf(stderr, "cannot write the player's uninstall entry\n");
        return 1;
    }
    std::string dll = bench::MakePluginFolder(dir);
    std::vector<Breakdown> steps;
    std::vector<Build> builds = TimeBuilds(dir, player_folder, dll, options.sizes, tracks, options.builds, "plain", &steps);
    if (!AllWhole(builds)) {
        bench::UninstallPlayer();
        return 1;
    }
    std::printf("Playlist menu of the real DLL in the stand-in shell: %d builds of each size, median and best\n",
                options.builds);
    std::printf("%8s %12s %14s %14s %8s\n", "entries", "build ms", "per item us", "best item us", "items");
    for (const Build& b : builds) {
        std::printf("%8d %12.1f %14.1f %14.1f %8d\n", b.size, b.median_seconds * 1e3, b.median_seconds * 1e6 / b.size,
                    b.best_seconds * 1e6 / b.size, b.items);
    }
    const Build& small = builds.front();
    const Build& large = builds.back();
    if (large.size != small.size) {
        double ratio = (large.median_seconds / large.size) / (small.median_seconds / small.size);
        double best_ratio = (large.best_seconds / large.size) / (small.best_seconds / small.size);
        std::printf("per-item(%d) / per-item(%d) = %.2f (goal: at most 1.5); from the best builds %.2f\n",
                    large.size, small.size, ratio, best_ratio);
    }
    std::printf("\nWhere an item's time goes, timed in this process with the plug-in's readers "
                "(best of 5 batches, us):\n");
    std::printf("%8s %10s %11s %10s %10s %10s %10s %12s\n", "entries", "entry 1", "last entry", "mean scan",
                "tag read", "position", "folder", "scan share");
    for (size_t i = 0; i < builds.size(); ++i) {
        const Breakdown& s = steps[i];
        double per_item = builds[i].best_seconds / builds[i].size;
        std::printf("%8d %10.1f %11.1f %10.1f %10.1f %10.1f %10.1f %11.0f%%\n", builds[i].size, s.first * 1e6,
                    s.last * 1e6, s.Scan() * 1e6, s.tag * 1e6, s.position * 1e6, s.folder * 1e6,
                    100 * s.Scan() / per_item);
    }
    std::printf("(entry 1: a whole entry read without the scan, its two folder lookups included; mean scan:\n"
                " half of what the last entry costs more, what an item scans of winamp.m3u on average;\n"
                " scan share: of the best build's time per item)\n");

    // The captions' setting over tracks with an ID3v2 tag and a picture.
    if (!options.tag_sizes.empty()) {
        std::string tagged_folder = dir.path + "tagged\\";
        CreateDirectoryA(tagged_folder.c_str(), nullptr);
        std::vector<std::string> tagged = MakeTaggedTracks(tagged_folder, options.tag_sizes.back());
        {
            // The two readers on these files, in this process (best of 5 batches).
            TrackTag tag;
            TagTexts texts;
            const size_t count = tagged.size();
            double trailer_read = BestTime(200, [&](int i) { ReadTrackTag(Named(tagged[static_cast<size_t>(i) % count]), &tag); });
            double best_read = BestTime(200, [&](int i) {
                ReadTrackTags(Named(tagged[static_cast<size_t>(i) % count]), &texts, &tag);
            });
            std::printf("\nA tagged track's read, in this process: the trailer %.1f us, the best tag %.1f us\n",
                        trailer_read * 1e6, best_read * 1e6);
        }
        std::string trailer_dll = bench::MakePluginFolder(dir, "[General]\r\nCaptions=0\r\n", "plugins-trailer");
        std::string best_dll = bench::MakePluginFolder(dir, "[General]\r\nCaptions=1\r\n", "plugins-best");
        std::vector<Build> trailer = TimeBuilds(dir, player_folder, trailer_dll, options.tag_sizes, tagged,
                                                options.builds, "trailer", nullptr);
        std::vector<Build> best = TimeBuilds(dir, player_folder, best_dll, options.tag_sizes, tagged, options.builds,
                                             "best", nullptr);
        if (!AllWhole(trailer) || !AllWhole(best)) {
            bench::UninstallPlayer();
            return 1;
        }
        std::printf("\nCaptions over a library of every tag format, pictures and media data before the texts, "
                    "and a trailer (median per item, us):\n");
        std::printf("%8s %12s %12s %14s\n", "entries", "Captions=0", "Captions=1", "1 / 0");
        for (size_t i = 0; i < best.size(); ++i) {
            double zero = trailer[i].median_seconds * 1e6 / trailer[i].size;
            double one = best[i].median_seconds * 1e6 / best[i].size;
            std::printf("%8d %12.1f %12.1f %14.2f\n", best[i].size, zero, one, one / zero);
        }
        if (best.size() > 1) {
            double small = best.front().median_seconds / best.front().size;
            double large = best.back().median_seconds / best.back().size;
            std::printf("Captions=1: per-item(%d) / per-item(%d) = %.2f (goal: at most 1.25; 1 / 0 too)\n",
                        best.back().size, best.front().size, large / small);
        }
    }
    bench::UninstallPlayer();
    return 0;
}
