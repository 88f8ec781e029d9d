#include "WinAmpControl.h"

#include <cstdlib>
#include <cstring>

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
// lack its terminating zero. Gives a block from malloc (its size in *size,
// with room for one byte more) or null for a missing value, another type,
// an empty value or no memory.
char* ReadStringValue(HKEY key, const char* name, size_t* size) {
    // The value may grow between the size query and the read; try again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD type = 0;
        DWORD reported = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &reported) != ERROR_SUCCESS) return nullptr;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return nullptr;
        if (reported == 0) return nullptr;
        char* data = static_cast<char*>(std::malloc(static_cast<size_t>(reported) + 1));
        if (data == nullptr) return nullptr;
        DWORD got = reported;
        LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &got);
        if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            *size = got < reported ? got : reported;
            return data;
        }
        std::free(data);
        if (status != ERROR_MORE_DATA) return nullptr;
    }
    return nullptr;
}

}  // namespace

size_t GetPlayerFolder(char* folder, size_t size) {
    if (size > 0) folder[0] = '\0';
    HKEY key = nullptr;
    // Read access only: a standard user may not change keys of the machine.
    if (!OpenUninstallKey(&key)) return 0;
    size_t value_size = 0;
    char* value = ReadStringValue(key, "UninstallString", &value_size);
    RegCloseKey(key);
    if (value == nullptr) return 0;
    size_t length = FolderFromUninstallString(value, value_size, value);
    if (size > 0) {
        size_t kept = length < size ? length : size - 1;
        std::memcpy(folder, value, kept);
        folder[kept] = '\0';
    }
    std::free(value);
    return length;
}
