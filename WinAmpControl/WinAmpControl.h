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

// Entry n (from 1) of winamp.m3u in the player's folder. On true, *path is
// the entry as a zero-terminated text from malloc, for the caller to free;
// on false it is left as the caller had it.
bool ReadPlaylistEntry(int32_t n, char** path);

// The same, and the playlist's "#EXTINF:" line for entry n (the last one
// after entry n - 1 and before entry n; its first kTitleLineLimit bytes,
// without the line end); a length of 0 when there is none.
bool ReadPlaylistEntryAndTitle(int32_t n, char** path, char (&title_line)[kTitleLineLimit], size_t* title_length);

// Reads the trailer of a track file into *tag; on false *tag is cleared.
bool ReadTrackTag(const char* path, TrackTag* tag);


// True when `path` names an existing file (a folder does not count).
bool FileExists(const char* path);
