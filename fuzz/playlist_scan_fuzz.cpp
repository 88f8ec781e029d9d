// The playlist scanner against a reference that splits the file at LF first
// and then judges each line on its own; the block-fed scan must agree with
// it however the file is cut into blocks. And the pass that reads every
// entry in turn from one read of the file, in reads of any size, must give
// each entry the reference gives, never reading a byte twice.
//
// Input: byte 0 is n (signed), bytes 1-2 a cut point, byte 3 a block size;
// the rest is the file.
#include "WinAmpControl/WinAmpControl_core.h"
#include "WinAmpControl/playlist_whole.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Entry = std::optional<std::string>;

bool IsSkippedBeforeLine(unsigned char c) { return c <= 32 && c != 26; }

Entry ReferenceEntry(const std::string& file, int32_t n) {
    if (n <= 0) return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t lf = file.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back(file.substr(start));
            break;
        }
        lines.push_back(file.substr(start, lf - start));
        start = lf + 1;
    }
    int32_t count = 0;
    for (const std::string& line : lines) {
        size_t first = 0;
        while (first < line.size() && IsSkippedBeforeLine(static_cast<unsigned char>(line[first]))) ++first;
        if (first == line.size()) continue;  // nothing but blanks: no line
        if (line[first] == 26) return std::nullopt;
        if (line[first] == '#') continue;
        if (++count == n) {
            std::string entry;
            for (size_t i = first; i < line.size(); ++i) {
                if (line[i] != '\r') entry += line[i];
            }
            return entry;
        }
    }
    return std::nullopt;
}

// Feeds [0, cut) and [cut, size), then blocks of block_size, as the file
// reader does: each block an exact-size copy, stopping once Feed says so.
Entry ScanInBlocks(const std::string& file, int32_t n, const std::vector<size_t>& ends) {
    PlaylistScan scan;
    PlaylistScanBegin(&scan, n);
    size_t start = 0;
    for (size_t end : ends) {
        std::unique_ptr<char[]> block(new char[end - start]);
        file.copy(block.get(), end - start, start);
        bool done = PlaylistScanFeed(&scan, block.get(), end - start);
        start = end;
        if (done) break;
    }
    if (!PlaylistScanFinish(&scan)) return std::nullopt;
    return std::string(scan.entry, scan.entry_length);
}

struct Served {
    const std::string* file;
    size_t at;
    size_t piece;
};

bool Serve(void* context, char* out, size_t size, size_t* got) {
    auto* served = static_cast<Served*>(context);
    size_t n = served->file->size() - served->at;
    if (n > size) n = size;
    if (n > served->piece) n = served->piece;
    served->file->copy(out, n, served->at);
    served->at += n;
    *got = n;
    return true;
}

// Entries 1 to `last` in one pass, through a block of `block_size` bytes
// filled in reads of at most `piece`.
void CheckPass(const std::string& file, int32_t last, size_t block_size, size_t piece) {
    Served served = {&file, 0, piece};
    std::unique_ptr<char[]> block(new char[block_size]);
    PlaylistPass pass;
    pass.read = Serve;
    pass.context = &served;
    pass.block = block.get();
    pass.block_size = block_size;
    for (int32_t n = 1; n <= last; ++n) {
        Entry got;
        if (PlaylistPassNext(&pass, n)) got = std::string(pass.scan.entry, pass.scan.entry_length);
        if (got != ReferenceEntry(file, n)) std::abort();
    }
    pass.block = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int32_t n = static_cast<int8_t>(data[0]);
    size_t cut_seed = static_cast<size_t>(data[1]) << 8 | data[2];
    size_t block_size = static_cast<size_t>(data[3]) + 1;
    std::string file(reinterpret_cast<const char*>(data + 4), size - 4);

    Entry expected = ReferenceEntry(file, n);

    std::string entry = "untouched";
    bool found = FindPlaylistEntry(file.data(), file.size(), n, &entry);
    if (found != expected.has_value()) std::abort();
    if (entry != expected.value_or("untouched")) std::abort();

    size_t cut = cut_seed % (file.size() + 1);
    if (ScanInBlocks(file, n, {cut, file.size()}) != expected) std::abort();

    std::vector<size_t> ends;
    for (size_t end = block_size; end < file.size(); end += block_size) ends.push_back(end);
    ends.push_back(file.size());
    if (ScanInBlocks(file, n, ends) != expected) std::abort();

    // Every entry there is, and two more.
    int32_t entries = 0;
    while (ReferenceEntry(file, entries + 1)) ++entries;
    CheckPass(file, entries + 2, block_size, cut_seed % 7 + 1);
    return 0;
}
