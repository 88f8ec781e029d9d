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

std::string GetPluginFolder() {
    char file_name[MAX_PATH + 1] = {};  // 261 characters
    DWORD length = GetModuleFileNameA(PluginModule(), file_name, sizeof(file_name));
    if (length == 0) return std::string();
    if (length > sizeof(file_name)) length = sizeof(file_name);
    return std::string(file_name, FolderPartLength(file_name, length, IsAnsiLeadByte));
}
