#include "WinAmpControl_core.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) || (defined(__i386__) && defined(__GNUC__))
#include <emmintrin.h>
#define TRACKPICK_SSE2_SEARCH 1
#endif

namespace {

constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z where a line would begin
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";  // UTF-8's, at the start of winamp.m3u8
constexpr size_t kByteOrderMarkSize = 3;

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
const char* FindByte(const PlaylistScan& scan, const char* data, size_t size, char byte) {
#if TRACKPICK_SSE2_SEARCH
    if (scan.sse2) return FindByteSse2(data, size, byte);
#else
    (void)scan;
#endif
    return static_cast<const char*>(std::memchr(data, byte, size));
}

// Appends bytes to the entry, keeping a zero after them; false when the
// heap has no room, and the entry is then lost.
bool Append(PlaylistScan* scan, const char* data, size_t size) {
    if (scan->entry_lost) return false;
    size_t needed = scan->entry_length + size + 1;
    if (needed <= scan->entry_length) {  // the size wrapped around
        scan->entry_lost = true;
        return false;
    }
    if (needed > scan->entry_capacity) {
        size_t capacity = scan->entry_capacity > 0 ? scan->entry_capacity : 256;
        while (capacity < needed) capacity = capacity * 2 > capacity ? capacity * 2 : needed;
        char* grown = static_cast<char*>(std::realloc(scan->entry, capacity));
        if (grown == nullptr) {
            scan->entry_lost = true;
            return false;
        }
        scan->entry = grown;
        scan->entry_capacity = capacity;
    }
    std::memcpy(scan->entry + scan->entry_length, data, size);
    scan->entry_length += size;
    scan->entry[scan->entry_length] = '\0';
    return true;
}

// Appends data to the entry without its CR bytes.
void AppendWithoutCr(PlaylistScan* scan, const char* data, size_t size) {
    while (size > 0) {
        const char* cr = FindByte(*scan, data, size, '\r');
        size_t run = cr != nullptr ? static_cast<size_t>(cr - data) : size;
        if (!Append(scan, data, run)) return;
        if (cr == nullptr) return;
        data += run + 1;
        size -= run + 1;
    }
}

// Keeps the bytes of a comment line that fit, without CR bytes.
void KeepCommentBytes(PlaylistScan* scan, const char* data, size_t size) {
    for (size_t i = 0; i < size && scan->comment_length < kTitleLineLimit; ++i) {
        if (data[i] != '\r') scan->comment[scan->comment_length++] = data[i];
    }
}

}  // namespace

PlaylistScan::~PlaylistScan() {
    std::free(entry);
}

void PlaylistScanBegin(PlaylistScan* scan, int32_t wanted) {
    scan->wanted = wanted;
    scan->count = 0;
    scan->state = wanted >= 1 ? PlaylistScan::State::BetweenLines : PlaylistScan::State::Finished;
    scan->entry_length = 0;
    if (scan->entry != nullptr) scan->entry[0] = '\0';
    scan->entry_lost = false;
    scan->title_line_length = 0;
    scan->comment_length = 0;
    scan->mark_matched = scan->skip_byte_order_mark ? 0 : kByteOrderMarkSize;
    scan->fed_used = 0;
    scan->end_mark = false;
}

void PlaylistScanContinue(PlaylistScan* scan, int32_t wanted) {
    scan->wanted = wanted;
    scan->state = scan->end_mark || wanted <= scan->count ? PlaylistScan::State::Finished
                                                          : PlaylistScan::State::BetweenLines;
    scan->entry_length = 0;
    if (scan->entry != nullptr) scan->entry[0] = '\0';
    scan->entry_lost = false;
    scan->title_line_length = 0;
    scan->comment_length = 0;
    scan->fed_used = 0;
}

char* PlaylistScanTakeEntry(PlaylistScan* scan) {
    char* entry = scan->entry;
    scan->entry = nullptr;
    scan->entry_length = 0;
    scan->entry_capacity = 0;
    return entry;
}

namespace {

bool FeedLines(PlaylistScan* scan, const char* data, size_t size, size_t* used);

}  // namespace

bool PlaylistScanFeed(PlaylistScan* scan, const char* data, size_t size) {
    size_t skipped = 0;
    if (scan->mark_matched < kByteOrderMarkSize) {
        // The mark may come split over blocks; bytes that turn out not to
        // be it are the file's first text.
        size_t i = 0;
        while (i < size && scan->mark_matched < kByteOrderMarkSize && data[i] == kByteOrderMark[scan->mark_matched]) {
            ++i;
            ++scan->mark_matched;
        }
        if (scan->mark_matched < kByteOrderMarkSize && i < size) {
            const size_t matched = scan->mark_matched;
            scan->mark_matched = kByteOrderMarkSize;
            size_t mark_used = 0;
            if (FeedLines(scan, kByteOrderMark, matched, &mark_used)) {
                scan->fed_used = 0;  // none of this block's bytes
                return true;
            }
        }
        skipped = i;
    }
    size_t used = 0;
    const bool done = FeedLines(scan, data + skipped, size - skipped, &used);
    if (done) scan->fed_used = skipped + used;
    return done;
}

namespace {

// Scans lines; on true, *used is how many of the bytes the scan took.
bool FeedLines(PlaylistScan* scan, const char* data, size_t size, size_t* used) {
    const char* end = data + size;
    const char* p = data;
    *used = 0;
    while (p < end) {
        switch (scan->state) {
        case PlaylistScan::State::BetweenLines: {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c == kEndOfFileMark) {
                scan->state = PlaylistScan::State::Finished;
                scan->end_mark = true;
                *used = static_cast<size_t>(p + 1 - data);
                return true;
            }
            if (c <= 32) {
                ++p;
                break;
            }
            if (c == '#') {
                if (scan->want_title && scan->count == scan->wanted - 1) {
                    scan->comment_length = 0;
                    scan->state = PlaylistScan::State::TakingComment;
                } else {
                    scan->state = PlaylistScan::State::SkippingLine;
                }
            } else if (++scan->count == scan->wanted) {
                scan->state = PlaylistScan::State::TakingLine;
            } else {
                scan->state = PlaylistScan::State::SkippingLine;
            }
            break;
        }
        case PlaylistScan::State::SkippingLine: {
            const char* lf = FindByte(*scan, p, static_cast<size_t>(end - p), '\n');
            if (lf == nullptr) return false;
            p = lf + 1;
            scan->state = PlaylistScan::State::BetweenLines;
            break;
        }
        case PlaylistScan::State::TakingLine: {
            const char* lf = FindByte(*scan, p, static_cast<size_t>(end - p), '\n');
            AppendWithoutCr(scan, p, static_cast<size_t>((lf != nullptr ? lf : end) - p));
            if (lf == nullptr) return false;
            scan->state = PlaylistScan::State::Finished;
            *used = static_cast<size_t>(lf + 1 - data);
            return true;
        }
        case PlaylistScan::State::TakingComment: {
            const char* lf = FindByte(*scan, p, static_cast<size_t>(end - p), '\n');
            KeepCommentBytes(scan, p, static_cast<size_t>((lf != nullptr ? lf : end) - p));
            if (lf == nullptr) return false;
            p = lf + 1;
            static const char kExtinf[] = "#EXTINF:";
            if (scan->comment_length >= sizeof(kExtinf) - 1 &&
                std::memcmp(scan->comment, kExtinf, sizeof(kExtinf) - 1) == 0) {
                std::memcpy(scan->title_line, scan->comment, scan->comment_length);
                scan->title_line_length = scan->comment_length;
            }
            scan->state = PlaylistScan::State::BetweenLines;
            break;
        }
        case PlaylistScan::State::Finished:
            *used = static_cast<size_t>(p - data);  // 0: a scan that had ended takes nothing
            return true;
        }
    }
    return scan->state == PlaylistScan::State::Finished;
}

}  // namespace

bool PlaylistScanFinish(PlaylistScan* scan) {
    // A file that ends inside what began as the mark: those bytes were text.
    if (scan->mark_matched > 0 && scan->mark_matched < kByteOrderMarkSize) {
        const size_t matched = scan->mark_matched;
        scan->mark_matched = kByteOrderMarkSize;
        size_t used = 0;
        FeedLines(scan, kByteOrderMark, matched, &used);
    }
    bool found = scan->wanted >= 1 && scan->count == scan->wanted;
    scan->state = PlaylistScan::State::Finished;
    // An empty line was never appended to: give it a text of its own.
    if (found && !scan->entry_lost && scan->entry == nullptr) Append(scan, "", 0);
    return found && !scan->entry_lost;
}

bool PlaylistPassNext(PlaylistPass* pass, int32_t n) {
    PlaylistScan* scan = &pass->scan;
    if (pass->ended || n < 1 || (pass->begun && n <= scan->count)) return false;
    if (pass->begun) {
        PlaylistScanContinue(scan, n);
    } else {
        PlaylistScanBegin(scan, n);
        pass->begun = true;
    }
    for (;;) {
        if (pass->used < pass->filled) {
            const size_t rest = pass->filled - pass->used;
            const bool done = PlaylistScanFeed(scan, pass->block + pass->used, rest);
            pass->used += done ? scan->fed_used : rest;
            if (!done) continue;
            if (scan->end_mark) {
                pass->ended = true;
                return false;
            }
            return PlaylistScanFinish(scan);
        }
        size_t got = 0;
        if (!pass->read(pass->context, pass->block, pass->block_size, &got)) {
            pass->ended = true;
            pass->failed = true;
            return false;
        }
        if (got == 0) {
            pass->ended = true;
            return PlaylistScanFinish(scan);
        }
        pass->filled = got;
        pass->used = 0;
    }
}
