// The captions kept between menus: found by their key, replaced, bounded,
// and freed. Built into its own program, whose calls to malloc and calloc go
// through the wrappers below (-Wl,--wrap=malloc,--wrap=calloc,--wrap=free),
// so that a chosen allocation can fail and every block is counted.
#include "menus/menus_core.h"
#include "tests/id3_fixtures.h"
#include "tests/unit/tag_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void __real_free(void* block);

namespace {

bool counting = false;
long live_blocks = 0;
long allocations = 0;
long allocation_to_fail = 0;  // the k-th allocation while counting (from 1); 0: none

bool Refused() {
    if (!counting) return false;
    ++allocations;
    return allocation_to_fail != 0 && allocations == allocation_to_fail;
}

}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
    if (Refused()) return nullptr;
    void* block = __real_malloc(size);
    if (counting && block != nullptr) ++live_blocks;
    return block;
}

extern "C" void* __wrap_calloc(size_t count, size_t size) {
    if (Refused()) return nullptr;
    void* block = __real_calloc(count, size);
    if (counting && block != nullptr) ++live_blocks;
    return block;
}

extern "C" void __wrap_free(void* block) {
    if (counting && block != nullptr) --live_blocks;
    __real_free(block);
}

namespace {

// Counts the store's blocks from its first allocation to its last free.
struct Store {
    explicit Store(size_t limit = kKeptCaptionsLimit, long fail = 0) {
        live_blocks = 0;
        allocations = 0;
        allocation_to_fail = fail;
        counting = true;
        kept.limit = limit;
    }
    ~Store() {
        FreeKeptCaptions(&kept);
        EXPECT_EQ(live_blocks, 0) << "blocks left after the free";
        counting = false;
        allocation_to_fail = 0;
    }
    // Keys are handed in blocks of exactly their size, so that a byte read
    // past one shows.
    bool Keep(const std::string& key, const std::string& caption, FileStamp stamp = {100, 7}) {
        const std::vector<unsigned char> exact(key.begin(), key.end());
        return KeepCaption(&kept, exact.data(), exact.size(), stamp, caption.data(), caption.size());
    }
    // The caption kept under `key`, or "<none>".
    std::string Caption(const std::string& key) {
        const std::vector<unsigned char> exact(key.begin(), key.end());
        KeptEntry* entry = FindKept(&kept, exact.data(), exact.size());
        if (entry == nullptr) return "<none>";
        size_t length = 0;
        const char* text = KeptCaption(entry, &length);
        return std::string(text, length);
    }
    void Use(const std::string& key) {
        KeptEntry* entry = FindKept(&kept, Bytes(key), key.size());
        ASSERT_NE(entry, nullptr) << key;
        UseKept(&kept, entry);
    }
    static const unsigned char* Bytes(const std::string& text) {
        return reinterpret_cast<const unsigned char*>(text.data());
    }
    KeptCaptions kept;
};

std::string Key(int i) {
    return "A" + std::string("C:\\music\\track") + std::to_string(i) + ".mp3";
}

TEST(KeptCaptions, AKeyFindsItsOwnCaptionAndStamp) {
    Store store;
    ASSERT_TRUE(store.Keep("AC:\\a.mp3", "Band - Song", {4096, 133000000000000000ull}));
    ASSERT_TRUE(store.Keep("WC:\\a.mp3", "Other"));  // the same bytes as another kind of name
    ASSERT_TRUE(store.Keep("AC:\\none.mp3", ""));    // the file gave none: kept as that
    EXPECT_EQ(store.Caption("AC:\\a.mp3"), "Band - Song");
    EXPECT_EQ(store.Caption("WC:\\a.mp3"), "Other");
    EXPECT_EQ(store.Caption("AC:\\none.mp3"), "");
    EXPECT_EQ(store.Caption("AC:\\a.mp"), "<none>");
    EXPECT_EQ(store.Caption("AC:\\a.mp3 "), "<none>");
    const FileStamp stamp = KeptStamp(FindKept(&store.kept, Store::Bytes("AC:\\a.mp3"), 9));
    EXPECT_EQ(stamp.size, 4096u);
    EXPECT_EQ(stamp.write_time, 133000000000000000ull);
    EXPECT_EQ(store.kept.count, 3u);
}

TEST(KeptCaptions, KeepingAgainReplacesAndForgettingRemoves) {
    Store store;
    ASSERT_TRUE(store.Keep("Ax", "old caption", {1, 1}));
    const size_t bytes = store.kept.bytes;
    ASSERT_TRUE(store.Keep("Ax", "new", {2, 2}));
    EXPECT_EQ(store.Caption("Ax"), "new");
    EXPECT_EQ(KeptStamp(FindKept(&store.kept, Store::Bytes("Ax"), 2)).size, 2u);
    EXPECT_EQ(store.kept.count, 1u);
    EXPECT_EQ(store.kept.bytes, bytes - 8) << "the old block's bytes are given back";
    ForgetKept(&store.kept, Store::Bytes("Ax"), 2);
    ForgetKept(&store.kept, Store::Bytes("Ay"), 2);  // nothing there: nothing happens
    EXPECT_EQ(store.Caption("Ax"), "<none>");
    EXPECT_EQ(store.kept.count, 0u);
    EXPECT_EQ(live_blocks, 1) << "only the table is left";
}

// Keys of one hash (FNV-1a) are told apart by their bytes.
TEST(KeptCaptions, KeysOfOneHashAreToldApart) {
    Store store;
    ASSERT_TRUE(store.Keep("costarring", "first"));
    ASSERT_TRUE(store.Keep("liquid", "second"));
    EXPECT_EQ(store.Caption("costarring"), "first");
    EXPECT_EQ(store.Caption("liquid"), "second");
    ASSERT_TRUE(store.Keep("liquid", "third"));  // replaces its own, not the other
    EXPECT_EQ(store.Caption("costarring"), "first");
    EXPECT_EQ(store.Caption("liquid"), "third");
    EXPECT_EQ(store.kept.count, 2u);
}

TEST(KeptCaptions, KeysAndCaptionsAtTheirLimits) {
    Store store;
    const std::string longest(kKeptKeyLimit, 'k');
    const std::string caption(kBestCaptionLimit, 'c');
    EXPECT_TRUE(store.Keep(longest, caption));
    EXPECT_EQ(store.Caption(longest), caption);
    EXPECT_FALSE(store.Keep(longest + "k", "x"));
    EXPECT_FALSE(store.Keep("Ak", caption + "c"));
    EXPECT_FALSE(store.Keep("", "x"));
    // No caption at all: nothing is read of it.
    EXPECT_TRUE(KeepCaption(&store.kept, Store::Bytes("An"), 2, FileStamp{1, 1}, nullptr, 0));
    EXPECT_EQ(store.Caption("An"), "");
    EXPECT_EQ(store.kept.count, 2u);
}

TEST(KeptCaptions, ManyEntriesStayFoundAsTheTableGrows) {
    Store store;
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(store.Keep(Key(i), "caption " + std::to_string(i)));
    EXPECT_GE(store.kept.chain_count, 4096u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(store.Caption(Key(i)), "caption " + std::to_string(i)) << i;
}

// Over the limit, what was used longest ago goes first, never what this
// menu used: past that, nothing more is kept in this menu.
TEST(KeptCaptions, TheLimitGivesUpWhatWasUsedLongestAgo) {
    // Room for the table and three and a half entries.
    Store probe;
    ASSERT_TRUE(probe.Keep(Key(0), "c"));
    const size_t table_and_one = probe.kept.bytes;
    ASSERT_TRUE(probe.Keep(Key(1), "c"));
    const size_t one = probe.kept.bytes - table_and_one;
    const size_t limit = table_and_one + 3 * one;

    Store store(limit);
    BeginKeptMenu(&store.kept);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(store.Keep(Key(i), "c"));
    EXPECT_FALSE(store.Keep(Key(4), "c")) << "all four were used by this menu";
    EXPECT_EQ(store.kept.count, 4u);

    // The next menu uses 2 and 0; 1 and 3, kept before and not used, go first, in that order.
    BeginKeptMenu(&store.kept);
    store.Use(Key(2));
    store.Use(Key(0));
    ASSERT_TRUE(store.Keep(Key(5), "c"));
    EXPECT_EQ(store.Caption(Key(1)), "<none>");
    EXPECT_EQ(store.Caption(Key(3)), "c");
    ASSERT_TRUE(store.Keep(Key(6), "c"));
    EXPECT_EQ(store.Caption(Key(3)), "<none>");
    EXPECT_FALSE(store.Keep(Key(7), "c"));
    for (int i : {0, 2, 5, 6}) EXPECT_EQ(store.Caption(Key(i)), "c") << i;
    EXPECT_LE(store.kept.bytes, limit);
}

TEST(KeptCaptions, ALargerEntryMakesRoomForItself) {
    Store probe;
    ASSERT_TRUE(probe.Keep(Key(0), "c"));
    const size_t table_and_one = probe.kept.bytes;
    Store store(table_and_one + 9);
    BeginKeptMenu(&store.kept);
    ASSERT_TRUE(store.Keep(Key(0), "c"));
    BeginKeptMenu(&store.kept);
    // Replacing what is kept under the same key gives its room first.
    EXPECT_TRUE(store.Keep(Key(0), std::string(10, 'c')));
    EXPECT_FALSE(store.Keep(Key(0), std::string(11, 'c')));
    EXPECT_EQ(store.Caption(Key(0)), "<none>") << "what no longer fits is not kept";
}

// A refused block keeps nothing more and loses nothing kept; a refused
// table growth leaves the old table serving.
TEST(KeptCaptions, RefusedMemory) {
    struct Case {
        long failing;  // the k-th allocation
        int kept;      // of 300 entries
    };
    // 1: the first table (the next entry asks again); 2: the first entry;
    // 258: the first growth (after 256 entries); 259: the entry after it.
    for (const Case& c : {Case{1, 299}, Case{2, 299}, Case{258, 300}, Case{259, 299}}) {
        SCOPED_TRACE(c.failing);
        Store store(kKeptCaptionsLimit, c.failing);
        int kept = 0;
        for (int i = 0; i < 300; ++i) kept += store.Keep(Key(i), "c") ? 1 : 0;
        EXPECT_EQ(kept, c.kept);
        int found = 0;
        for (int i = 0; i < 300; ++i) found += store.Caption(Key(i)) == "c" ? 1 : 0;
        EXPECT_EQ(found, c.kept);
    }
}

TEST(KeptCaptions, TheFreeGivesBackEveryBlockAndTheStoreServesAgain) {
    Store probe;
    ASSERT_TRUE(probe.Keep(Key(1), "c"));
    // Room for one entry: the limit holds after the free too.
    Store store(probe.kept.bytes);
    for (int i = 0; i < 1000; ++i) store.Keep(Key(i), "c");
    EXPECT_EQ(store.kept.count, 1u);
    FreeKeptCaptions(&store.kept);
    EXPECT_EQ(live_blocks, 0);
    EXPECT_EQ(store.kept.bytes, 0u);
    EXPECT_EQ(store.Caption(Key(1)), "<none>");
    EXPECT_TRUE(store.Keep(Key(1), "a"));
    EXPECT_EQ(store.Caption(Key(1)), "a");
    BeginKeptMenu(&store.kept);
    EXPECT_TRUE(store.Keep(Key(2), "a")) << "gives up the entry of the menu before";
    EXPECT_FALSE(store.Keep(Key(3), "a")) << "no room past the limit";
}

// What the kept captions rely on: a tag reader refused memory marks its
// reading short, so that what it read is not kept as the file's caption.
TEST(KeptCaptions, AReaderRefusedMemoryMarksItsReadingShort) {
    using namespace fixtures;
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        // A text frame over 4 KiB takes a block of the heap.
        {"a large text frame", Tag(3, 0, Frame23("TPE1", Text(0, std::string(5000, 'A')))) + Audio(100)},
        // A tag unsynchronised as a whole is read into a block.
        {"a tag unsynchronised whole", Tag(3, 0x80, Unsynchronise(Frame23("TIT2", Text(0, "Song")))) + Audio(100)},
    };
    for (const Case& c : cases) {
        for (long fail : {0L, 1L}) {
            SCOPED_TRACE(std::string(c.name) + (fail ? ", its block refused" : ""));
            MemoryFile file{c.file};
            bool shortfall = false;
            TagFile view = file.View();
            view.shortfall = &shortfall;
            TagTexts texts;
            Store store(kKeptCaptionsLimit, fail);  // counts and fails the heap's blocks
            ReadFileTagTexts(view, &texts);
            EXPECT_EQ(shortfall, fail != 0);
            EXPECT_EQ(HasTagText(texts), fail == 0);
        }
    }
}

}  // namespace
