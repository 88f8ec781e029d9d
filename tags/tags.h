// The tag readers' Win32 file layer: a track file opened once and handed to
// the portable readers (tags_core.h) as a TagFile.
#pragma once
#include "../WinAmpControl/WinAmpControl.h"
#include "tags_core.h"

// Reads what the best caption needs of a track file: the artist and title
// from its own tags (ReadFileTagTexts) and, when they give neither, its
// trailer. What cannot be read comes back empty (the trailer cleared). The
// file is opened once. With `read`, the file's stamp from the open file and
// whether every read gave what the file holds (TrackRead).
void ReadTrackTags(const TrackName& name, TagTexts* texts, TrackTag* trailer, TrackRead* read = nullptr);
