// Player control: window messages to the player, its installation folder,
// its playlist file and the tags of its track files.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "WinAmpControl_core.h"

// A sent message that gets no answer within this time counts as a reply of
// 0, as from a missing player, so that a hung player cannot freeze the
// shell. Long enough for a live player writing a large playlist.
constexpr UINT kPlayerReplyTimeoutMs = 5000;

bool IsPlayerRunning();
void WritePlaylistFile();
int32_t GetPlaylistLength();
int32_t GetPlaylistPosition();  // 1-based
int32_t GetPlaybackStatus();    // 0 stopped, 3 paused, anything else playing
void StopPlayback();
void StartPlayback();
void PlayTrack(int32_t n);  // 1-based entry number, not range-checked

// The player's installation folder from its uninstall entry, upper-cased,
// trailing backslash included; empty when it cannot be found. Writes at most
// size - 1 bytes of it and a zero into `folder` and gives its whole length,
// so that a caller sees when it did not fit.
size_t GetPlayerFolder(char* folder, size_t size);

// Where the player writes winamp.m3u. A current player names the folder
// itself: its playlist folder (5.11 and later), else its settings folder
// (2.90 and later). An older player names none and writes into its
// installation folder, which is then looked up from its uninstall entry at
// every read.
struct PlaylistFolder {
    bool named_by_player = false;
    // The installation folder, looked up once for the whole menu
    // (PinPlayerFolder) instead of at every read; its whole length, which
    // may exceed what path holds.
    bool pinned = false;
    char path[kPlayerFolderLimit + 1] = {};  // with a trailing backslash
    size_t length = 0;
    bool utf8 = false;  // the entries come from winamp.m3u8 (ChoosePlaylistFile)
};

// For a player that names no folder: looks its installation folder up now,
// and every later use of `folder` takes that answer.
void PinPlayerFolder(PlaylistFolder* folder);

// Asks the running player for its playlist folder, then for its settings
// folder, and reads the answer from the player's memory. A folder counts
// when it is read whole within kPlayerFolderLimit bytes, is absolute and
// exists; otherwise the next source is taken, down to the uninstall entry
// (named_by_player false).
void AskPlaylistFolder(PlaylistFolder* folder);

// Which file of the folder the entries come from. A Unicode build of the
// player writes winamp.m3u8 (UTF-8) beside winamp.m3u (the code page, which
// may lack characters of the names): winamp.m3u8 is taken when it is a file
// written at most 2 seconds before winamp.m3u, or when winamp.m3u is
// missing; else winamp.m3u (an older build's, with an earlier Unicode
// build's winamp.m3u8 left beside it).
void ChoosePlaylistFile(PlaylistFolder* folder);

// The folder the playlist is read from, as PlaylistFilePath finds it (the
// player's installation folder looked up when it named none); empty when
// none is known. Writes at most kPlayerFolderLimit bytes and a zero.
size_t PlaylistFolderPath(const PlaylistFolder& folder, char (&path)[kPlayerFolderLimit + 1]);

// Entry n (from 1) of winamp.m3u in `folder` (none given: the player's
// installation folder), or of winamp.m3u8 when the folder says so. On true,
// *path is the entry as a zero-terminated text from malloc, for the caller
// to free; on false it is left as the caller had it.
bool ReadPlaylistEntry(int32_t n, char** path);
bool ReadPlaylistEntry(const PlaylistFolder& folder, int32_t n, char** path);

// The same, and the playlist's "#EXTINF:" line for entry n (the last one
// after entry n - 1 and before entry n; its first kTitleLineLimit bytes,
// without the line end); a length of 0 when there is none.
bool ReadPlaylistEntryAndTitle(const PlaylistFolder& folder, int32_t n, char** path,
                               char (&title_line)[kTitleLineLimit], size_t* title_length);

// A menu's entries, 1, 2, 3, ..., read in one pass over one open of the
// playlist file (others may read it meanwhile, not write it): the file is
// found, and asked for once more when it is missing, at the first entry;
// closed after the last one, at its end or at a failed read. Each entry
// is what ReadPlaylistEntry (ReadPlaylistEntryAndTitle with want_title)
// gives for it; after a failed read or a failed open, none is found.
struct PlaylistReader {
    explicit PlaylistReader(bool want_title);
    ~PlaylistReader();
    PlaylistReader(const PlaylistReader&) = delete;
    PlaylistReader& operator=(const PlaylistReader&) = delete;
    bool opened = false;  // the open was tried
    HANDLE file = INVALID_HANDLE_VALUE;
    PlaylistPass pass;
};

// Entry n, after entry n - 1; as ReadPlaylistEntryAndTitle, the title line
// left empty without want_title. May pin the folder (PinPlayerFolder).
bool ReadNextPlaylistEntry(PlaylistReader* reader, PlaylistFolder* folder, int32_t n, char** path,
                           char (&title_line)[kTitleLineLimit], size_t* title_length);

// Closes the file and frees the read block; later entries are not found.
void EndPlaylistRead(PlaylistReader* reader);

// ---- The track an entry names ---------------------------------------------

// How the tag readers open an entry's track: by the entry's own bytes in
// the code page (as the system would take them), or by a UTF-16 name: an
// entry of winamp.m3u8 that is valid UTF-8, and a relative entry joined to
// the playlist's folder. `openable` false: the name is too long, or could
// not be made; the track then counts as a file that cannot be opened.
struct TrackName {
    const char* ansi = nullptr;  // the entry, when it is opened as it is
    bool wide = false;
    bool openable = true;
    bool utf8 = false;  // the entry is UTF-8 (its caption is converted)
    wchar_t wide_path[kMaxTrackPath + 1] = {};
};

// Names the track of `entry` (a zero-terminated line of the folder's file).
// Absolute entries, "X:name", URLs and every entry when no folder is known
// are taken as they are; a relative one is joined to the folder.
void NameTrack(const PlaylistFolder& folder, const char* entry, TrackName* name);

// Opens a track for reading its tags, as ReadTrackTag does: an existing
// file only (a folder does not count), shared for reading and writing.
// INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenTrackFile(const TrackName& name);

// What a read of a track gives for keeping its caption: the file's stamp,
// taken from the open file, and whether the read was whole: the file opened,
// a disk file, its size and time known and every read giving what it asked.
// What is not whole is not kept.
struct TrackRead {
    FileStamp stamp = {};
    bool whole = false;
};

// ReadTrackTag over a track opened by OpenTrackFile; closes it. With
// `read`, the stamp is taken from the open file as well.
bool ReadTrackTagOf(HANDLE file, TrackTag* tag, TrackRead* read = nullptr);
bool ReadTrackTag(const TrackName& name, TrackTag* tag, TrackRead* read = nullptr);

// The stamp of the file `name` names, by one attributes query (no open);
// false when it names no file (missing, a folder, a name that cannot be
// opened) or the query fails.
bool QueryTrackStamp(const TrackName& name, FileStamp* stamp);

// The stamp of an open file (its size and last-write time); false when
// either query fails.
bool OpenFileStamp(HANDLE file, LONGLONG size, FileStamp* stamp);

// The bytes a kept caption is found by (NameKey); 0 when the name opens
// nothing.
size_t TrackKey(const TrackName& name, unsigned char (&key)[kKeptKeyBytes]);


// True when `path` names an existing file (a folder does not count).
bool FileExists(const char* path);

// True when `path` names an existing folder.
bool FolderExists(const char* path);
