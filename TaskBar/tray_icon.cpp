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
static_assert(sizeof(TrayIconRecord) == 88, "first NOTIFYICONDATAA layout is 88 bytes");
static_assert(offsetof(TrayIconRecord, szTip) == 24, "szTip offset");
static_assert(sizeof(TrayIconRecord) == NOTIFYICONDATAA_V1_SIZE, "matches the system's V1 size");

bool AddTrayIcon(HWND window, UINT icon_id, HICON icon, UINT callback_message, const char* tip) {
    TrayIconRecord record = {};
    record.cbSize = sizeof(record);
    record.hWnd = window;
    record.uID = icon_id;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = callback_message;
    record.hIcon = icon;
    lstrcpynA(record.szTip, tip, sizeof(record.szTip));
    return Shell_NotifyIconA(NIM_ADD, reinterpret_cast<NOTIFYICONDATAA*>(&record)) != FALSE;
}

bool RemoveTrayIcon(HWND window, UINT icon_id) {
    TrayIconRecord record = {};
    record.cbSize = sizeof(record);
    record.hWnd = window;
    record.uID = icon_id;
    return Shell_NotifyIconA(NIM_DELETE, reinterpret_cast<NOTIFYICONDATAA*>(&record)) != FALSE;
}
