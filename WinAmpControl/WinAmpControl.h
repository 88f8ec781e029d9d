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
    char path[kPlayerFolderLimit + 1] = {};  // with a trailing backslash
    size_t length = 0;
};

// Asks the running player for its playlist folder, then for its settings
// folder, and reads the answer from the player's memory. A folder counts
// when it is read whole within kPlayerFolderLimit bytes, is absolute and
// exists; otherwise the next source is taken, down to the uninstall entry
// (named_by_player false).
void AskPlaylistFolder(PlaylistFolder* folder);

// Entry n (from 1) of winamp.m3u in `folder` (none given: the player's
// installation folder). On true, *path is the entry as a zero-terminated
// text from malloc, for the caller to free; on false it is left as the
// caller had it.
bool ReadPlaylistEntry(int32_t n, char** path);
bool ReadPlaylistEntry(const PlaylistFolder& folder, int32_t n, char** path);

// The same, and the playlist's "#EXTINF:" line for entry n (the last one
// after entry n - 1 and before entry n; its first kTitleLineLimit bytes,
// without the line end); a length of 0 when there is none.
bool ReadPlaylistEntryAndTitle(const PlaylistFolder& folder, int32_t n, char** path,
                               char (&title_line)[kTitleLineLimit], size_t* title_length);

// Reads the trailer of a track file into *tag; on false *tag is cleared.
bool ReadTrackTag(const char* path, TrackTag* tag);


// True when `path` names an existing file (a folder does not count).
bool FileExists(const char* path);

// True when `path` names an existing folder.
bool FolderExists(const char* path);
