// The plug-in's name, version and authorship: every text that names them.
#pragma once

#define TRACKPICK_NAME "BBTrackpick"
#define TRACKPICK_VERSION "0.0"
#define TRACKPICK_VERSION_NUMBERS 0, 0, 0, 0
#define TRACKPICK_RELEASE_DATE "16.05.2004"
#define TRACKPICK_AUTHOR "Trackpick developers"
#define TRACKPICK_EMAIL "trackpick@example.org"
#define TRACKPICK_WEB "http://trackpick.example.org/"
#define TRACKPICK_EDITION "Win32 API edition: written directly on the Windows API"
