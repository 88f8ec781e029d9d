#include "WinAmpControl.h"

#include <vector>

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

// Reads a string value within the size the system reports; the text may
// lack its terminating zero. Empty for a missing value or another type.
std::string ReadStringValue(HKEY key, const char* name) {
    // The value may grow between the size query and the read; try again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::string();
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::string();
        if (size == 0) return std::string();
        std::vector<char> data(size);
        LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::string();
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::string();
        if (size > data.size()) size = static_cast<DWORD>(data.size());
        return std::string(data.data(), size);
    }
    return std::string();
}

}  // namespace

std::string GetPlayerFolder() {
    HKEY key = nullptr;
    // Read access only: a standard user may not change keys of the machine.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
    std::string value;
    try {
        value = ReadStringValue(key, "UninstallString");
    } catch (...) {
        RegCloseKey(key);
        throw;
    }
    RegCloseKey(key);
    return FolderFromUninstallString(value.data(), value.size());
}
