/*
 * Registers a window with the shell and finds the folder the plug-in was loaded from. The module
 * handle is the address of the module's own image base, so nothing has to be saved at load time.
 */
#include "bb_sdk.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

const int HostMessageList[3] = {BB_RECONFIGURE, BB_BROADCAST, 0};

void RegisterHostMessages(HWND window) {
    SendMessageA(GetBBWnd(), BB_REGISTERMESSAGE, reinterpret_cast<WPARAM>(window),
                 reinterpret_cast<LPARAM>(HostMessageList));
}

HINSTANCE PluginModule() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

namespace {

bool IsAnsiLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

}  // namespace

size_t GetPluginFolder(char (&folder)[kPluginFolderSize]) {
    char file_name[MAX_PATH + 1] = {};  // 261 characters
    folder[0] = '\0';
    DWORD length = GetModuleFileNameA(PluginModule(), file_name, sizeof(file_name));
    if (length == 0) return 0;
    // Keeps the scan and the copy inside file_name, whose folder part then fits with its zero.
    if (length > sizeof(file_name)) length = sizeof(file_name);
    size_t folder_length = FolderPartLength(file_name, length, IsAnsiLeadByte);
    CopyMemory(folder, file_name, folder_length);
    folder[folder_length] = '\0';
    return folder_length;
}
