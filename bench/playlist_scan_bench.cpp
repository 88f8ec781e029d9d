// Throughput of the playlist scanner over a large playlist, finding its last
// entry, beside two yardsticks over the same bytes: memchr counting LFs (the
// most a line scanner can hope for) and a plain line-by-line reader with a
// small buffer applying the same rules (the straightforward way).
//
// Prints the figures of Google Benchmark, then the ratios between them.
#include "WinAmpControl/WinAmpControl_core.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr int kEntries = 10000;
constexpr size_t kReadBlockSize = 256 * 1024;  // what the file reader reads at a time

// The generated file, and the path a correct reader must give for entry kEntries.
struct Playlist {
    std::string bytes;
    std::string last_entry;
};

// A playlist as the player writes it: a header, then per track an EXTINF
// comment and the file's path, CR LF line ends.
Playlist MakePlaylist() {
    static const char* const kArtists[] = {"Miles Davis", "Nina Simone", "The Beatles", "Kraftwerk",
                                           "Ella Fitzgerald", "Radiohead", "Bach Collegium Japan", "Queen"};
    static const char* const kWords[] = {"Blue", "Night", "River", "Song", "Light", "Dream", "Road", "Rain",
                                         "Electric", "Morning", "Heart", "Train", "Summer", "Moon"};
    Playlist playlist;
    playlist.bytes = "#EXTM3U\r\n";
    // The fixed seed gives the same playlist in each run of a build, so its figures can be
    // compared.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // Unsigned arithmetic wraps at 32 bits by rule. The result uses the upper 16 bits, as the
        // low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 1; i <= kEntries; ++i) {
        std::string artist = kArtists[next(8)];
        std::string title = std::string(kWords[next(14)]) + " " + kWords[next(14)];
        // About one title in three gets a third word, which varies the line lengths.
        if (next(3) == 0) title += std::string(" ") + kWords[next(14)];
        std::string album = std::string(kWords[next(14)]) + " Sessions";
        char number[8];
        // The numbers stay between 01 and 20: i = 19 gives 20, and i = 20 starts again at 01.
        std::snprintf(number, sizeof(number), "%02d", i % 20 + 1);
        std::string path = "C:\\Music\\" + artist + "\\" + album + "\\" + number + " - " + title + ".mp3";
        playlist.bytes += "#EXTINF:" + std::to_string(120 + next(300)) + "," + artist + " - " + title + "\r\n";
        playlist.bytes += path + "\r\n";
        // Overwritten for each track, so the last one remains.
        playlist.last_entry = path;
    }
    return playlist;
}

const Playlist& ThePlaylist() {
    // Built on the first call and shared after that. The checks in main make that call, which
    // keeps the building out of the timings.
    static const Playlist playlist = MakePlaylist();
    return playlist;
}

// ---- the scanner ------------------------------------------------------------

bool ScanInBlocks(const std::string& bytes, int32_t n, std::string* entry) {
    // The scan keeps its state between feeds, so an entry cut by a block border still comes out
    // whole.
    PlaylistScan scan;
    PlaylistScanBegin(&scan, n);
    for (size_t at = 0; at < bytes.size(); at += kReadBlockSize) {
        // The last block is what remains: 600000 bytes are fed as 262144, 262144 and 75712.
        size_t size = bytes.size() - at < kReadBlockSize ? bytes.size() - at : kReadBlockSize;
        // True means that the scan is finished, by the wanted entry or an end mark, and needs no
        // more blocks.
        if (PlaylistScanFeed(&scan, bytes.data() + at, size)) break;
    }
    if (!PlaylistScanFinish(&scan)) return false;
    entry->assign(scan.entry, scan.entry_length);
    return true;
}

// ---- the straightforward ways ---------------------------------------------

bool IsSkippedBeforeLine(unsigned char c) { return c <= 32 && c != 26; }

// Judges one line (without its LF): true when it is entry n.
enum class LineKind { NoLine, EndOfFile, Comment, Entry };

// Applies the scanner's rules to a complete line: bytes up to 32 are passed over, and the first
// other byte decides the kind. `*first` tells where the text starts.
LineKind JudgeLine(const std::string& line, size_t* first) {
    size_t i = 0;
    while (i < line.size() && IsSkippedBeforeLine(static_cast<unsigned char>(line[i]))) ++i;
    *first = i;
    if (i == line.size()) return LineKind::NoLine;
    // Byte 26 ends the file only as the first text of a line. IsSkippedBeforeLine leaves it out of
    // the blanks so that it is seen here.
    if (line[i] == 26) return LineKind::EndOfFile;
    if (line[i] == '#') return LineKind::Comment;
    return LineKind::Entry;
}

// Drops each CR, not just one at the end, as the scanner does; otherwise the readers' results
// could differ.
std::string WithoutCr(const std::string& line, size_t first) {
    std::string text;
    for (size_t i = first; i < line.size(); ++i) {
        if (line[i] != '\r') text += line[i];
    }
    return text;
}

bool GetlineReader(const std::string& bytes, int32_t n, std::string* entry) {
    if (n <= 0) return false;
    // The stream copies the bytes, and this happens inside the timed call, so the copy is part of
    // this reader's figure.
    std::istringstream stream(bytes);
    std::string line;
    int32_t count = 0;
    while (std::getline(stream, line)) {
        size_t first = 0;
        LineKind kind = JudgeLine(line, &first);
        if (kind == LineKind::EndOfFile) return false;
        // The count goes up only for entries, because the kind is tested first.
        if (kind == LineKind::Entry && ++count == n) {
            *entry = WithoutCr(line, first);
            return true;
        }
    }
    return false;
}

// fgets with a small buffer; a longer line arrives in pieces.
bool FgetsReader(const std::string& bytes, int32_t n, std::string* entry) {
    if (n <= 0) return false;
    // The stream is opened for reading, so nothing is written through the cast pointer.
    FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (stream == nullptr) return false;
    char buffer[256];
    std::string line;
    int32_t count = 0;
    bool found = false;
    while (std::fgets(buffer, sizeof(buffer), stream) != nullptr) {
        line += buffer;
        // A piece without LF is kept and the next one added: a line of 300 bytes arrives as 255
        // and then 45. Once the end of the file is reached, a line without LF is judged as it
        // stands.
        if (line.back() != '\n' && !std::feof(stream)) continue;
        if (line.back() == '\n') line.pop_back();
        size_t first = 0;
        LineKind kind = JudgeLine(line, &first);
        if (kind == LineKind::EndOfFile) break;
        if (kind == LineKind::Entry && ++count == n) {
            *entry = WithoutCr(line, first);
            // Leaves by break and not by return, so that the stream is closed below.
            found = true;
            break;
        }
        // Reached only after a whole line was judged; the continue above skips it to keep the
        // pieces.
        line.clear();
    }
    std::fclose(stream);
    return found;
}

size_t CountLineFeeds(const std::string& bytes) {
    size_t count = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    // After a final LF the remaining size is 0, memchr gives null and the loop ends.
    while (const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
        ++count;
        p = static_cast<const char*>(lf) + 1;
    }
    return count;
}

// ---- benchmarks -------------------------------------------------------------

using Reader = bool (*)(const std::string&, int32_t, std::string*);

// Stops the program when a reader gives the wrong entry, since its speed would then mean nothing.
void CheckReader(Reader reader, const char* name) {
    const Playlist& playlist = ThePlaylist();
    std::string entry;
    if (!reader(playlist.bytes, kEntries, &entry) || entry != playlist.last_entry) {
        std::fprintf(stderr, "%s does not find the last entry\n", name);
        std::exit(1);
    }
}

void RunReader(benchmark::State& state, Reader reader) {
    const Playlist& playlist = ThePlaylist();
    for (auto _ : state) {
        // A fresh string in each round makes every reader pay for storing its result.
        std::string entry;
        // Keeps the compiler from dropping a call whose result is not used.
        benchmark::DoNotOptimize(reader(playlist.bytes, kEntries, &entry));
        benchmark::DoNotOptimize(entry.data());
    }
    // The wanted entry is the last, so a round passes over the whole playlist. The library derives
    // bytes_per_second from this total, and RateReporter picks it up.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * playlist.bytes.size()));
}

void BM_PlaylistScan(benchmark::State& state) { RunReader(state, ScanInBlocks); }
void BM_GetlineReader(benchmark::State& state) { RunReader(state, GetlineReader); }
void BM_FgetsReader(benchmark::State& state) { RunReader(state, FgetsReader); }

void BM_MemchrLineFeeds(benchmark::State& state) {
    const Playlist& playlist = ThePlaylist();
    for (auto _ : state) benchmark::DoNotOptimize(CountLineFeeds(playlist.bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * playlist.bytes.size()));
}

// The function names registered here are the keys by which main asks for the rates.
BENCHMARK(BM_PlaylistScan);
BENCHMARK(BM_MemchrLineFeeds);
BENCHMARK(BM_GetlineReader);
BENCHMARK(BM_FgetsReader);

// Keeps each benchmark's bytes per second (the median when repeated).
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end()) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // With repetitions, single runs overwrite each other and the median, reported after
            // them, replaces the last. Other aggregates, such as the mean, are passed over.
            if (run.run_type == Run::RT_Iteration || median) rates_[run.run_name.function_name] = rate->second;
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    double Rate(const std::string& name) const {
        auto found = rates_.find(name);
        // A benchmark that did not run, for example because of a filter, gives 0, and PrintRatio
        // then prints nothing.
        return found != rates_.end() ? found->second.value : 0;
    }

private:
    std::map<std::string, benchmark::Counter> rates_;
};

void PrintRatio(const RateReporter& reporter, const char* name, const char* base) {
    double rate = reporter.Rate(name);
    double base_rate = reporter.Rate(base);
    if (rate <= 0 || base_rate <= 0) return;
    // MB here means a million bytes: rates of 2e9 and 4e9 print as 2000 MB/s = 0.50 x the base at
    // 4000 MB/s.
    std::printf("  %-16s %8.0f MB/s = %5.2f x %-18s (%.0f MB/s)\n", name, rate / 1e6, rate / base_rate, base,
                base_rate / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so whatever is left over is reported as unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CheckReader(ScanInBlocks, "the scanner");
    CheckReader(GetlineReader, "the getline reader");
    CheckReader(FgetsReader, "the fgets reader");
    // One LF for the header and two per track: 2 * 10000 + 1 = 20001.
    if (CountLineFeeds(ThePlaylist().bytes) != 2 * kEntries + 1) return 1;

    const Playlist& playlist = ThePlaylist();
    std::printf("Playlist: %d entries, %zu bytes, finding entry %d\n", kEntries, playlist.bytes.size(), kEntries);
#ifdef TRACKPICK_BENCH_SANITIZED
    std::printf("Built with sanitizers: the figures say little; use a tree with TRACKPICK_SANITIZE=OFF.\n");
#endif
    std::fflush(stdout);  // the reporter writes its header to stderr
    // Holds the rates after the runs, for the ratios below.
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nThroughput ratios (the scanner should reach at least 0.5 x memchr):\n");
    PrintRatio(reporter, "BM_PlaylistScan", "BM_MemchrLineFeeds");
    PrintRatio(reporter, "BM_PlaylistScan", "BM_GetlineReader");
    PrintRatio(reporter, "BM_PlaylistScan", "BM_FgetsReader");
    return 0;
}
