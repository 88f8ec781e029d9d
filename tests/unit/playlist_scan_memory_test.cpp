// The playlist scan when the heap refuses to grow the entry. Built into its
// own program, whose calls to realloc go through __wrap_realloc below
// (-Wl,--wrap=realloc), so that a chosen growth can fail.
#include "WinAmpControl/WinAmpControl_core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" void* __real_realloc(void* block, size_t size);

namespace {

int reallocs_seen = 0;
int realloc_to_fail = 0;  // the k-th call from arming (from 1); 0: none

}  // namespace

extern "C" void* __wrap_realloc(void* block, size_t size) {
    if (realloc_to_fail != 0 && ++reallocs_seen == realloc_to_fail) return nullptr;
    return __real_realloc(block, size);
}
// (realloc_to_fail -1 counts every growth and fails none.)

namespace {

struct FailingGrowth {
    explicit FailingGrowth(int k) {
        reallocs_seen = 0;
        realloc_to_fail = k;
    }
    ~FailingGrowth() { realloc_to_fail = 0; }
};

// Entry 2, 400 bytes, arrives in two reads of which each holds half: the
// entry grows at each.
struct Case {
    const char* name;
    int failing_growth;  // 0: none
    bool found;
};

TEST(PlaylistScanMemory, AnEntryThatCannotGrowIsUnreadableNotCut) {
    const std::string line(400, 'x');
    const std::string first = "one\n" + line.substr(0, 200);
    const std::string second = line.substr(200) + "\nthree\n";
    const Case cases[] = {
        {"every growth succeeds", 0, true},
        {"the first growth fails", 1, false},
        {"the second growth fails", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingGrowth failing(c.failing_growth);
        PlaylistScan scan;
        PlaylistScanBegin(&scan, 2);
        EXPECT_FALSE(PlaylistScanFeed(&scan, first.data(), first.size()));
        EXPECT_TRUE(PlaylistScanFeed(&scan, second.data(), second.size()));
        EXPECT_EQ(reallocs_seen, c.failing_growth == 0 ? 0 : c.failing_growth) << "growths before the failure";
        ASSERT_EQ(PlaylistScanFinish(&scan), c.found);
        if (c.found) EXPECT_EQ(std::string(scan.entry, scan.entry_length), line);
    }
}

// A long line that comes a byte at a time (its CRs dropped between the
// bytes) grows its entry in doubling steps: a line of 524,288 bytes takes
// a few dozen growths at most, not one per byte.
TEST(PlaylistScanMemory, ALongLineGrowsInFewSteps) {
    std::string line;
    for (int i = 0; i < 262144; ++i) line += "x\r";
    line += "\n";
    FailingGrowth counting(-1);  // counts, fails none
    PlaylistScan scan;
    PlaylistScanBegin(&scan, 1);
    EXPECT_TRUE(PlaylistScanFeed(&scan, line.data(), line.size()));
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    EXPECT_EQ(scan.entry_length, 262144u);
    EXPECT_LE(reallocs_seen, 24) << "growths for one line";
}

// After a lost entry the same scan object finds the next one whole.
TEST(PlaylistScanMemory, TheNextScanAfterALostEntryIsWhole) {
    PlaylistScan scan;
    {
        FailingGrowth failing(1);
        PlaylistScanBegin(&scan, 1);
        PlaylistScanFeed(&scan, "lost\n", 5);
        EXPECT_FALSE(PlaylistScanFinish(&scan));
    }
    PlaylistScanBegin(&scan, 2);
    PlaylistScanFeed(&scan, "a\nfound\n", 8);
    ASSERT_TRUE(PlaylistScanFinish(&scan));
    EXPECT_EQ(std::string(scan.entry, scan.entry_length), "found");
}

// In one pass, an entry the heap could not hold is lost alone: the next
// one is found whole.
TEST(PlaylistScanMemory, InAPassTheEntryAfterALostOneIsWhole) {
    PlaylistPass pass;
    char block[64];
    bool served = false;
    struct Serve {
        static bool Read(void* context, char* data, size_t size, size_t* got) {
            bool* done = static_cast<bool*>(context);
            *got = 0;
            if (*done) return true;
            *done = true;
            const char text[] = "lost\nfound\n";
            *got = sizeof(text) - 1 < size ? sizeof(text) - 1 : size;
            std::memcpy(data, text, *got);
            return true;
        }
    };
    pass.read = Serve::Read;
    pass.context = &served;
    pass.block = block;
    pass.block_size = sizeof(block);
    {
        FailingGrowth failing(1);
        EXPECT_FALSE(PlaylistPassNext(&pass, 1));
    }
    ASSERT_TRUE(PlaylistPassNext(&pass, 2));
    EXPECT_EQ(std::string(pass.scan.entry, pass.scan.entry_length), "found");
    pass.block = nullptr;
}

}  // namespace
