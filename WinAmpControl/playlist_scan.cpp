#include "WinAmpControl_core.h"

#include <cstring>

#if defined(__SSE2__) || (defined(__i386__) && defined(__GNUC__))
#include <emmintrin.h>
#define TRACKPICK_SSE2_SEARCH 1
#endif

namespace {

constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z where a line would begin

#if TRACKPICK_SSE2_SEARCH
// 16 bytes at a time. Loads stay inside [p, p + size).
#if !defined(__SSE2__)
__attribute__((target("sse2")))
#endif
const char* FindByteSse2(const char* p, size_t size, char byte) {
    const char* end = p + size;
    const __m128i wanted = _mm_set1_epi8(byte);
    while (end - p >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted));
        if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
    for (; p < end; ++p) {
        if (*p == byte) return p;
    }
    return nullptr;
}
#endif

// The first `byte` in [data, data + size), or null. The menu reads the file
// from the top for every entry, so this search is most of its time on a
// long playlist; the 32-bit C library's memchr under the shell takes a few
// bytes at a time, SSE2 sixteen.
const char* FindByte(const char* data, size_t size, char byte) {
#if TRACKPICK_SSE2_SEARCH
#if !defined(__SSE2__)
    if (!__builtin_cpu_supports("sse2")) return static_cast<const char*>(std::memchr(data, byte, size));
#endif
    return FindByteSse2(data, size, byte);
#else
    return static_cast<const char*>(std::memchr(data, byte, size));
#endif
}

// Appends data to the entry without its CR bytes.
void AppendWithoutCr(std::string* entry, const char* data, size_t size) {
    while (size > 0) {
        const char* cr = FindByte(data, size, '\r');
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
            const char* lf = FindByte(p, static_cast<size_t>(end - p), '\n');
            if (lf == nullptr) return false;
            p = lf + 1;
            scan->state = PlaylistScan::State::BetweenLines;
            break;
        }
        case PlaylistScan::State::TakingLine: {
            const char* lf = FindByte(p, static_cast<size_t>(end - p), '\n');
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
