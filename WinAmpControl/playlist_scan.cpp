#include "WinAmpControl_core.h"

#include <cstring>

namespace {

constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z where a line would begin

// Appends data to the entry without its CR bytes.
void AppendWithoutCr(std::string* entry, const char* data, size_t size) {
    while (size > 0) {
        const char* cr = static_cast<const char*>(std::memchr(data, '\r', size));
        size_t run = cr != nullptr ? static_cast<size_t>(cr - data) : size;
        entry->append(data, run);
        if (cr == nullptr) return;
        data += run + 1;
        size -= run + 1;
    }
}

}  // namespace

void PlaylistScanBegin(PlaylistScan* scan, int32_t wanted) {
    scan->wanted = wanted;
    scan->count = 0;
    scan->state = wanted >= 1 ? PlaylistScan::State::BetweenLines : PlaylistScan::State::Finished;
    scan->entry.clear();
}

bool PlaylistScanFeed(PlaylistScan* scan, const char* data, size_t size) {
    const char* end = data + size;
    const char* p = data;
    while (p < end) {
        switch (scan->state) {
        case PlaylistScan::State::BetweenLines: {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c == kEndOfFileMark) {
                scan->state = PlaylistScan::State::Finished;
                return true;
            }
            if (c <= 32) {
                ++p;
                break;
            }
            if (c == '#') {
                scan->state = PlaylistScan::State::SkippingLine;
            } else if (++scan->count == scan->wanted) {
                scan->state = PlaylistScan::State::TakingLine;
            } else {
                scan->state = PlaylistScan::State::SkippingLine;
            }
            break;
        }
        case PlaylistScan::State::SkippingLine: {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (lf == nullptr) return false;
            p = lf + 1;
            scan->state = PlaylistScan::State::BetweenLines;
            break;
        }
        case PlaylistScan::State::TakingLine: {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            AppendWithoutCr(&scan->entry, p, static_cast<size_t>((lf != nullptr ? lf : end) - p));
            if (lf == nullptr) return false;
            scan->state = PlaylistScan::State::Finished;
            return true;
        }
        case PlaylistScan::State::Finished:
            return true;
        }
    }
    return scan->state == PlaylistScan::State::Finished;
}

bool PlaylistScanFinish(PlaylistScan* scan) {
    bool found = scan->wanted >= 1 && scan->count == scan->wanted;
    scan->state = PlaylistScan::State::Finished;
    return found;
}

bool FindPlaylistEntry(const char* data, size_t size, int32_t n, std::string* entry) {
    PlaylistScan scan;
    PlaylistScanBegin(&scan, n);
    PlaylistScanFeed(&scan, data, size);
    if (!PlaylistScanFinish(&scan)) return false;
    entry->swap(scan.entry);
    return true;
}
