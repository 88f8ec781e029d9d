// Portable part of player control: no windows.h, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Player folder --------------------------------------------------------

// Turns the player's uninstall command line into its installation folder:
// the text up to its first zero byte, a to z upper-cased, one leading double
// quote dropped, then cut after its last backslash. Empty when no backslash.
// Writes the folder and a zero into `folder`, which has room for length + 1
// bytes and may be `value` itself; gives the folder's length.
size_t FolderFromUninstallString(const char* value, size_t length, char* folder);

// ---- Playlist folder the player names -------------------------------------

// The longest text taken as a folder the player names, its zero included
// (the system's path limit).
constexpr size_t kPlayerFolderLimit = 260;

// True when `text` (`length` bytes) is an absolute folder path: a drive
// letter, a colon and a backslash, or \\server\share with both names
// present (not a device path such as \\.\ or \\?\), with or without a
// trailing backslash.
bool IsAbsoluteFolderPath(const char* text, size_t length);

// How many bytes to read next of a text at `address` in another process,
// at most `wanted`: never past the end of the page it starts in, so that a
// text that ends just before an unreadable page is still read whole. 0 at
// the end of a 32-bit address space, where the player's memory ends.
// `page_size` is a power of two.
size_t PlayerTextPiece(uint64_t address, size_t wanted, size_t page_size);

// ---- Playlist entries as track names --------------------------------------

// What an entry names, by its first characters ("/" counts as "\"):
// Absolute "X:\..." or "\\server\share\..."; DriveRelative "X:name";
// Url letters then "://"; Rooted "\..." (the playlist folder's drive or
// share); Relative anything else (the playlist folder).
enum class EntryForm { Absolute, DriveRelative, Url, Rooted, Relative };
EntryForm ClassifyEntry(const char16_t* entry, size_t length);

constexpr size_t kEntryLeftAsItIs = 0;
constexpr size_t kEntryPathTooLong = static_cast<size_t>(-1);

// A Rooted or Relative entry joined to the absolute folder the playlist
// was read from (with or without its trailing backslash), as the system
// makes the name: into `out`, at most `room` units, backslashes between
// the names; "." and empty names dropped, ".." taking the name before it
// away (never the root), one trailing dot of a name a separator follows
// dropped, and the last name's trailing dots and blanks. Gives the joined
// length; kEntryLeftAsItIs for an entry of another form or a folder that
// is not absolute (empty: none known); kEntryPathTooLong when the name the
// system makes does not fit (a name a later ".." takes away costs no room).
// No zero is written.
size_t ResolveEntryPath(const char16_t* folder, size_t folder_length, const char16_t* entry, size_t entry_length,
                        char16_t* out, size_t room);

// ---- Playlist lines -------------------------------------------------------

// Finds entry n (counted from 1) in a playlist fed to it block by block.
// Lines end at LF; CR bytes inside a line are dropped. Bytes 0 to 32 other
// than 26 before a line are skipped; a 26 there ends the file. Lines that
// begin with '#' are comments. Only the sought line is kept in memory, on
// the C heap: a line too long to hold makes the entry lost, never an
// exception, as the shell must survive a scan when memory runs out.
#if defined(__SSE2__)
constexpr bool kSse2Always = true;
#else
constexpr bool kSse2Always = false;
#endif

// The first bytes of a comment line kept for a title: "#EXTINF:", a
// duration, a comma and 128 characters of the code page, with room to spare.
constexpr size_t kTitleLineLimit = 384;

struct PlaylistScan {
    enum class State { BetweenLines, SkippingLine, TakingLine, TakingComment, Finished };
    PlaylistScan() = default;
    PlaylistScan(const PlaylistScan&) = delete;
    PlaylistScan& operator=(const PlaylistScan&) = delete;
    ~PlaylistScan();
    int32_t wanted = 0;
    int32_t count = 0;
    State state = State::BetweenLines;
    // The sought line, once the scan reaches it: entry_length bytes and a
    // zero, from malloc (null while empty); the scan frees it unless taken.
    char* entry = nullptr;
    size_t entry_length = 0;
    size_t entry_capacity = 0;
    bool entry_lost = false;  // no memory for the whole line
    // Whether lines may be searched 16 bytes at a time with SSE2. Always on
    // x86-64; a 32-bit caller sets it from what the processor says it has.
    bool sse2 = kSse2Always;
    // With want_title, the last "#EXTINF:" comment line after the entry
    // before the sought one and before the sought one: its first
    // kTitleLineLimit bytes, CR bytes dropped, in title_line. Without it,
    // comment lines are only stepped over.
    bool want_title = false;
    // With skip_byte_order_mark (winamp.m3u8), a UTF-8 byte-order mark at
    // the file's start is no text; mark_matched counts its bytes seen.
    bool skip_byte_order_mark = false;
    size_t mark_matched = 3;
    size_t title_line_length = 0;
    size_t comment_length = 0;
    char title_line[kTitleLineLimit];
    char comment[kTitleLineLimit];
    // When a feed gives true: how many bytes of that block the scan took
    // (up to and with the sought line's LF); the next entry begins there.
    size_t fed_used = 0;
    bool end_mark = false;  // a 26 where a line would begin ended the file
};

void PlaylistScanBegin(PlaylistScan* scan, int32_t wanted);

// Goes on toward a later entry (`wanted` above the entries counted so far)
// from where the scan stopped, as if it had been sought from the top: the
// count, the byte-order mark and the end mark carry over; the entry and
// the title line begin afresh.
void PlaylistScanContinue(PlaylistScan* scan, int32_t wanted);

// Feeds the next block. Returns true once the rest of the file is not needed.
bool PlaylistScanFeed(PlaylistScan* scan, const char* data, size_t size);

// Ends the scan at the end of the file. Returns true when entry n was found
// and held whole; its text is then in scan->entry (never null).
bool PlaylistScanFinish(PlaylistScan* scan);

// Hands the found entry's block to the caller, who frees it; the scan
// holds none afterwards.
char* PlaylistScanTakeEntry(PlaylistScan* scan);

// ---- A playlist read once, entry after entry -------------------------------

// Entries 1, 2, 3, ... of a playlist from one pass over its file: each entry
// is sought from where the one before ended, so the file is read once from
// the top, whatever its length, and each entry is what a scan from the top
// finds. The bytes come through `read` into `block` (the caller's; nothing
// else is held but the entry's line). After the file's end or a failed
// read, no entry is found.
struct PlaylistPass {
    // Reads up to `size` bytes into `data`; false on a read error, *got 0
    // at the end of the file.
    bool (*read)(void* context, char* data, size_t size, size_t* got) = nullptr;
    void* context = nullptr;
    char* block = nullptr;
    size_t block_size = 0;
    size_t filled = 0;  // bytes of the block read
    size_t used = 0;    // of those, scanned
    bool begun = false;
    bool ended = false;   // the file ended, or a read failed
    bool failed = false;  // a read failed
    PlaylistScan scan;    // its sse2, skip_byte_order_mark and want_title set before entry 1
};

// Entry n, to be asked after the entries before it. True when it is found
// and held whole: pass->scan.entry, and with want_title its title line.
bool PlaylistPassNext(PlaylistPass* pass, int32_t n);

// ---- Track tags -----------------------------------------------------------

// The 128-byte trailer at the end of a track file, copied byte for byte.
// Text fields are padded with zeros or blanks; a full field has no zero.
struct TrackTag {
    char TagId[3];
    char Title[30];
    char Artist[30];
    char Album[30];
    char Year[4];
    char Comment[30];
    unsigned char Genre;
};
static_assert(sizeof(TrackTag) == 128, "TrackTag is the 128-byte trailer");
static_assert(offsetof(TrackTag, TagId) == 0, "TagId offset");
static_assert(offsetof(TrackTag, Title) == 3, "Title offset");
static_assert(offsetof(TrackTag, Artist) == 33, "Artist offset");
static_assert(offsetof(TrackTag, Album) == 63, "Album offset");
static_assert(offsetof(TrackTag, Year) == 93, "Year offset");
static_assert(offsetof(TrackTag, Comment) == 97, "Comment offset");
static_assert(offsetof(TrackTag, Genre) == 127, "Genre offset");

constexpr size_t kTrailerSize = sizeof(TrackTag);
constexpr unsigned char kHighestGenre = 126;

// Cleared state: TagId "NO" and a zero, every text field zero, Genre 126.
void ClearTrackTag(TrackTag* tag);

// Takes the last 128 bytes of a file. When they begin with "TAG", copies
// them into *tag (Genre capped at 126) and returns true; otherwise clears
// *tag and returns false.
bool TrackTagFromTrailer(const unsigned char* trailer, TrackTag* tag);

// What tells one state of a track file from another without opening it: its
// size and its last-write time (100 ns units, as the system gives them).
struct FileStamp {
    uint64_t size;
    uint64_t write_time;
};

inline bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.write_time == b.write_time;
}

constexpr size_t kMaxTrackPath = 259;  // longer names count as unopenable
// A kept caption's key: a tag byte and a name of at most 260 UTF-16 units.
constexpr size_t kKeptKeyBytes = 1 + 2 * (kMaxTrackPath + 1);

// The bytes a kept caption is found by: 'W' and a UTF-16 name's units
// (`units`, zero-terminated, at most kMaxTrackPath; little-endian), or 'A'
// and a code-page path's bytes (`ansi`, when `units` is null). 0, no key:
// an empty name, or one longer than the key holds.
size_t NameKey(const char16_t* units, const char* ansi, unsigned char (&key)[kKeptKeyBytes]);
