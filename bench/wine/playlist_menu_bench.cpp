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
//   playlist_menu_bench [--sizes 1000,5000,10000] [--builds 5]
// Prints figures only; nothing here judges them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WinAmpControl/WinAmpControl.h"
#include "harness.h"

namespace {

struct Options {
    std::vector<int> sizes = {1000, 5000, 10000};
    int builds = 5;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--builds") {
            options.builds = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--sizes") {
            options.sizes.clear();
            for (size_t start = 0; start < value.size();) {
                size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                int n = std::atoi(value.substr(start, comma - start).c_str());
                if (n > 0) options.sizes.push_back(n);
                start = comma + 1;
            }
        }
    }
    std::sort(options.sizes.begin(), options.sizes.end());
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
    b.tag = BestTime(20, [&](int i) { ReadTrackTag(tracks[static_cast<size_t>(i * (size - 1) / 19)].c_str(), &tag); });
    b.position = BestTime(20, [](int) { GetPlaylistPosition(); });
    b.folder = BestTime(20, [](int) {
        char folder[MAX_PATH];
        GetPlayerFolder(folder, sizeof(folder));
    });
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);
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

    // One shell throughout; the sizes take turns, round by round, so that a
    // slow spell of the machine falls on all of them alike. Round 0 warms
    // the caches up and is not counted.
    bench::Shell shell;
    if (!shell.Start(dir, dll)) {
        std::fprintf(stderr, "cannot start the shell\n");
        bench::UninstallPlayer();
        return 1;
    }
    std::vector<std::string> lists;
    for (int size : options.sizes) {
        lists.push_back(dir.path + "list-" + std::to_string(size) + ".txt");
        std::string paths;
        for (int i = 0; i < size; ++i) paths += tracks[static_cast<size_t>(i)] + "\r\n";
        bench::WriteBytes(lists.back(), paths);
    }
    std::vector<std::vector<double>> times(options.sizes.size());
    std::vector<Build> builds(options.sizes.size());
    std::vector<Breakdown> steps(options.sizes.size());
    for (int round = 0; round <= options.builds; ++round) {
        for (size_t k = 0; k < options.sizes.size(); ++k) {
            bench::Player player;
            bench::PlayerOptions player_options;
            player_options.extra = "--playlist \"" + lists[k] + "\"";
            if (!player.Start(dir, player_folder, player_options)) {
                std::fprintf(stderr, "cannot start the player\n");
                bench::UninstallPlayer();
                return 1;
            }
            shell.Mark("build");
            double start = Seconds();
            RunShellCommand(shell.window, "broadcast @bbtrackpickactivate");
            double took = Seconds() - start;
            if (round > 0) times[k].push_back(took);
            if (round == options.builds) {
                Build& build = builds[k];
                build.size = options.sizes[k];
                build.median_seconds = Median(times[k]);
                build.best_seconds = *std::min_element(times[k].begin(), times[k].end());
                bool shown = false;
                for (const std::string& line : shell.LogSince("build")) {
                    build.items += line.compare(0, 13, "MakeMenuItem\t") == 0;
                    shown = shown || line.compare(0, 9, "ShowMenu\t") == 0;
                }
                if (!shown) build.items = -1;
                steps[k] = MeasureSteps(options.sizes[k], tracks);
            }
            player.Stop();
        }
    }
    shell.Quit();
    bench::UninstallPlayer();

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
    for (const Build& b : builds) {
        if (b.items != b.size) {
            std::fprintf(stderr, "a build of %d entries gave %d items\n", b.size, b.items);
            return 1;
        }
    }
    return 0;
}
