#include "WinAmpControl.h"

#include <vector>

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

// Registry views to look in, in order. The player is a 32-bit program, so
// its entry lives in the 32-bit view, which a 64-bit process must ask for;
// a player installed as a 64-bit program is in the 64-bit view. A 32-bit
// process opens the key as it is.
#ifdef _WIN64
const REGSAM kRegistryViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
#else
const REGSAM kRegistryViews[] = {0};
#endif

// Opens the uninstall entry read-only in the first view that has it.
bool OpenUninstallKey(HKEY* key) {
    for (REGSAM view : kRegistryViews) {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | view, key) == ERROR_SUCCESS) return true;
    }
    return false;
}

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
    if (!OpenUninstallKey(&key)) return std::string();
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
