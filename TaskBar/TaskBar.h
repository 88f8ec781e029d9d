// The notification-area icon.
#pragma once
#include <windows.h>

// Adds the icon; true when the system reports success.
bool AddTrayIcon(HWND window, UINT icon_id, HICON icon, UINT callback_message, const char* tip);

// Removes the icon; true when the system reports success.
bool RemoveTrayIcon(HWND window, UINT icon_id);
