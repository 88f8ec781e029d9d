/*
 * Caches captions in a hash table of chains, with a doubly linked list through the same blocks
 * ordered by last use. A lookup that still holds good is followed by UseKept; otherwise
 * KeepCaption stores a fresh entry, evicting from the oldest end until it fits. Each stored entry
 * sits on one chain and on the list and is counted in both `count` and `bytes`, so insertion and
 * removal must update all of these together.
 */
#include <cstdlib>
#include <cstring>

#include "menus_core.h"

// One heap block holds this header, the key and the caption; no zero ends either, so the two
// lengths are the only bounds.
struct KeptEntry {
    KeptEntry* next;   // in its chain
    KeptEntry* newer;  // toward the entry used last
    KeptEntry* older;
    FileStamp stamp;
    uint32_t hash;
    uint32_t menu;  // the last menu that used it
    uint16_t key_length;
    uint16_t caption_length;
    // The key's bytes, then the caption's, follow.
};

namespace {

// What the heap spends on a block besides its bytes, counted against the
// limit so that many small blocks cannot pass it unseen.
constexpr size_t kBlockOverhead = 2 * sizeof(void*);
// Must be a power of two, which doubling preserves: a chain is picked with hash & (chain_count -
// 1).
constexpr size_t kFirstChainCount = 256;

static_assert(kKeptKeyLimit <= 0xFFFF && kBestCaptionLimit <= 0xFFFF, "lengths fit 16 bits");

uint32_t HashKey(const unsigned char* key, size_t length) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; ++i) {
        hash ^= key[i];
        hash *= 16777619u;
    }
    return hash;
}

size_t EntryBytes(size_t key_length, size_t caption_length) {
    return sizeof(KeptEntry) + key_length + caption_length + kBlockOverhead;
}

size_t TableBytes(size_t chain_count) {
    return chain_count * sizeof(KeptEntry*) + kBlockOverhead;
}

unsigned char* KeyOf(KeptEntry* entry) {
    return reinterpret_cast<unsigned char*>(entry + 1);
}

// Changes only the use list; the entry stays on its hash chain. Where a neighbour is missing the
// entry was at that end, so newest or oldest moves instead.
void Unlink(KeptCaptions* kept, KeptEntry* entry) {
    if (entry->newer != nullptr) entry->newer->older = entry->older;
    else kept->newest = entry->older;
    if (entry->older != nullptr) entry->older->newer = entry->newer;
    else kept->oldest = entry->newer;
    entry->newer = entry->older = nullptr;
}

void LinkNewest(KeptCaptions* kept, KeptEntry* entry) {
    entry->older = kept->newest;
    entry->newer = nullptr;
    if (kept->newest != nullptr) kept->newest->newer = entry;
    kept->newest = entry;
    if (kept->oldest == nullptr) kept->oldest = entry;
}

// The entry must belong to this table: the walk along its chain has no check for the end.
void Remove(KeptCaptions* kept, KeptEntry* entry) {
    KeptEntry** link = &kept->chains[entry->hash & (kept->chain_count - 1)];
    while (*link != entry) link = &(*link)->next;
    *link = entry->next;
    Unlink(kept, entry);
    kept->bytes -= EntryBytes(entry->key_length, entry->caption_length);
    --kept->count;
    std::free(entry);
}

// A larger table when the chains grow long; without memory for one, the
// old table goes on serving, with longer chains.
void GrowTable(KeptCaptions* kept) {
    const size_t count = kept->chain_count == 0 ? kFirstChainCount : kept->chain_count * 2;
    // Only the difference is charged: with 8-byte pointers, going from 256 to 512 chains adds 2048
    // bytes, as the overhead cancels out.
    const size_t grown_by = TableBytes(count) - (kept->chain_count == 0 ? 0 : TableBytes(kept->chain_count));
    if (grown_by > kept->limit - kept->bytes) return;
    auto** chains = static_cast<KeptEntry**>(std::calloc(count, sizeof(KeptEntry*)));
    if (chains == nullptr) return;
    for (size_t i = 0; i < kept->chain_count; ++i) {
        for (KeptEntry* entry = kept->chains[i]; entry != nullptr;) {
            // Saved first, because the entry's next pointer is redirected into the new chain
            // below.
            KeptEntry* next = entry->next;
            KeptEntry** chain = &chains[entry->hash & (count - 1)];
            entry->next = *chain;
            *chain = entry;
            entry = next;
        }
    }
    std::free(kept->chains);
    kept->chains = chains;
    kept->bytes += grown_by;
    kept->chain_count = count;
}

KeptEntry* Find(KeptCaptions* kept, const unsigned char* key, size_t key_length, uint32_t hash) {
    if (kept->chain_count == 0) return nullptr;
    for (KeptEntry* entry = kept->chains[hash & (kept->chain_count - 1)]; entry != nullptr; entry = entry->next) {
        // Comparing lengths first keeps memcmp within the stored key; the hash spares it for keys
        // that plainly differ.
        if (entry->hash == hash && entry->key_length == key_length &&
            std::memcmp(KeyOf(entry), key, key_length) == 0) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

void BeginKeptMenu(KeptCaptions* kept) {
    ++kept->menu;
}

KeptEntry* FindKept(KeptCaptions* kept, const unsigned char* key, size_t key_length) {
    return Find(kept, key, key_length, HashKey(key, key_length));
}

FileStamp KeptStamp(const KeptEntry* entry) {
    return entry->stamp;
}

const char* KeptCaption(const KeptEntry* entry, size_t* length) {
    *length = entry->caption_length;
    return reinterpret_cast<const char*>(entry + 1) + entry->key_length;
}

void UseKept(KeptCaptions* kept, KeptEntry* entry) {
    // Stamping and moving go together: this menu's entries form an unbroken run at the newest end,
    // so KeepCaption need only test the oldest one.
    entry->menu = kept->menu;
    Unlink(kept, entry);
    LinkNewest(kept, entry);
}

bool KeepCaption(KeptCaptions* kept, const unsigned char* key, size_t key_length, const FileStamp& stamp,
                 const char* caption, size_t length) {
    // Comes before the checks, so a refused call leaves no outdated caption under the key. It may
    // free the old entry, so neither `key` nor `caption` may point into it.
    ForgetKept(kept, key, key_length);
    if (key_length == 0 || key_length > kKeptKeyLimit || length > kBestCaptionLimit) return false;
    if (kept->count >= kept->chain_count) GrowTable(kept);
    if (kept->chain_count == 0) return false;
    const size_t bytes = EntryBytes(key_length, length);
    // Entries given up here stay gone even if the call then fails.
    while (bytes > kept->limit - kept->bytes) {
        // What this menu used stays: past it, the rest of the menu is read as it comes.
        if (kept->oldest == nullptr || kept->oldest->menu == kept->menu) return false;
        Remove(kept, kept->oldest);
    }
    auto* entry = static_cast<KeptEntry*>(std::malloc(bytes - kBlockOverhead));
    // Nothing is linked or counted yet, so the table is still consistent on this return.
    if (entry == nullptr) return false;
    entry->stamp = stamp;
    entry->hash = HashKey(key, key_length);
    entry->menu = kept->menu;
    entry->key_length = static_cast<uint16_t>(key_length);
    entry->caption_length = static_cast<uint16_t>(length);
    std::memcpy(KeyOf(entry), key, key_length);
    // An empty caption is stored too, recording that the file gave none; `caption` is then not
    // read.
    if (length > 0) std::memcpy(KeyOf(entry) + key_length, caption, length);
    KeptEntry** chain = &kept->chains[entry->hash & (kept->chain_count - 1)];
    entry->next = *chain;
    *chain = entry;
    LinkNewest(kept, entry);
    kept->bytes += bytes;
    ++kept->count;
    return true;
}

void ForgetKept(KeptCaptions* kept, const unsigned char* key, size_t key_length) {
    KeptEntry* entry = FindKept(kept, key, key_length);
    if (entry != nullptr) Remove(kept, entry);
}

void FreeKeptCaptions(KeptCaptions* kept) {
    // The use list reaches every entry, so the chains need no walk.
    for (KeptEntry* entry = kept->newest; entry != nullptr;) {
        KeptEntry* older = entry->older;
        std::free(entry);
        entry = older;
    }
    std::free(kept->chains);
    // The reset would bring back the default limit, so the one in force is carried across.
    const size_t limit = kept->limit;
    *kept = KeptCaptions();
    kept->limit = limit;
}
