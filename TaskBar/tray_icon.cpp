/*
 * Adds and removes a notification-area icon by passing Shell_NotifyIconA a locally declared record
 * cast to the system's type. The window and icon_id pair identifies the icon, so removal needs the
 * same two values as adding.
 */
#include "TaskBar.h"

#include <shellapi.h>

#include <cstddef>

// The first layout of NOTIFYICONDATAA, which every shell accepts.
struct TrayIconRecord {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
};
// The handles are pointer-wide, so the layout differs by platform.
#ifdef _WIN64
constexpr size_t kTrayRecordSize = 104;
// Four padding bytes after cbSize and four after uCallbackMessage align the 8-byte handles, so
// hIcon is at 32, szTip at 40, and 40 + 64 = 104.
constexpr size_t kTrayTipOffset = 40;
#else
constexpr size_t kTrayRecordSize = 88;
constexpr size_t kTrayTipOffset = 24;
#endif
static_assert(sizeof(TrayIconRecord) == kTrayRecordSize, "first NOTIFYICONDATAA layout");
static_assert(offsetof(TrayIconRecord, hWnd) == sizeof(void*), "hWnd offset");
static_assert(offsetof(TrayIconRecord, uID) == 2 * sizeof(void*), "uID offset");
static_assert(offsetof(TrayIconRecord, hIcon) == kTrayTipOffset - sizeof(void*), "hIcon offset");
static_assert(offsetof(TrayIconRecord, szTip) == kTrayTipOffset, "szTip offset");
static_assert(sizeof(TrayIconRecord) == NOTIFYICONDATAA_V1_SIZE, "matches the system's V1 size");

bool AddTrayIcon(HWND window, UINT icon_id, HICON icon, UINT callback_message, const char* tip) {
    TrayIconRecord record = {};
    record.cbSize = sizeof(record);
    record.hWnd = window;
    record.uID = icon_id;
    // The shell reads only the fields flagged here.
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = callback_message;
    record.hIcon = icon;
    // Keeps at most 63 characters and the zero; a longer tip is cut.
    lstrcpynA(record.szTip, tip, sizeof(record.szTip));
    return Shell_NotifyIconA(NIM_ADD, reinterpret_cast<NOTIFYICONDATAA*>(&record)) != FALSE;
}

bool RemoveTrayIcon(HWND window, UINT icon_id) {
    TrayIconRecord record = {};
    record.cbSize = sizeof(record);
    record.hWnd = window;
    record.uID = icon_id;
    // Deleting needs only the identity, so uFlags stays 0.
    return Shell_NotifyIconA(NIM_DELETE, reinterpret_cast<NOTIFYICONDATAA*>(&record)) != FALSE;
}
