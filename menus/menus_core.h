// Portable part of the menus: no windows.h, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../WinAmpControl/WinAmpControl_core.h"

constexpr size_t kFieldWidth = 30;
constexpr size_t kTagCaptionLimit = 60;

// Writes the caption made from a tag into `caption` (zero-terminated, at
// most 60 bytes before the zero): the Artist text directly followed by the
// Title text, each its bytes up to the first zero, at most 30. Nothing is
// trimmed or converted. Returns the caption's length; 0 means no caption.
size_t TagCaption(const TrackTag& tag, char (&caption)[kTagCaptionLimit + 1]);

// Writes the command of playlist item n: "@@@" then n in decimal.
void EntryCommand(int32_t n, char (&command)[16]);
