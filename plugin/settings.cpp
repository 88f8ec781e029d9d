/*
 * Fills PluginSettings with a fixed window place and size, and with numbers from the ini file's
 * General section, each falling back to a default when its text does not parse.
 */
#include <cstring>

#include "../bb_sdk/bb_sdk.h"
#include "plugin.h"

Settings PluginSettings;

namespace {

// At most 2047 characters of a value are seen.
constexpr DWORD kValueBufferSize = 2048;
const char kSettingsName[] = "bbtpick.ini";

int32_t ReadSetting(const char* key, int32_t default_value, const char* file) {
    char text[kValueBufferSize] = {};
    GetPrivateProfileStringA("General", key, "", text, kValueBufferSize, file);
    int32_t value = default_value;
    // The result can be ignored: rejected text leaves value at the default, while a text such as
    // "$7B" gives 123.
    ParseInteger(text, &value);
    return value;
}

}  // namespace

void LoadSettings() {
    PluginSettings.Left = 250;
    PluginSettings.Top = 250;
    PluginSettings.Width = 25;
    PluginSettings.Height = 25;
    char file[kPluginFolderSize + sizeof(kSettingsName)];
    char folder[kPluginFolderSize];
    size_t folder_length = GetPluginFolder(folder);
    std::memcpy(file, folder, folder_length);
    // The size counts the terminating zero, so these 12 bytes also end the path.
    std::memcpy(file + folder_length, kSettingsName, sizeof(kSettingsName));
    PluginSettings.PlayListHotKey = ReadSetting("PlayListHotKey", 123, file);  // F12
    PluginSettings.PlayListMod = ReadSetting("PlayListMod", 1, file);          // Alt
    // Any value but 1 is the default.
    PluginSettings.Captions = ReadSetting("Captions", 0, file) == 1 ? 1 : 0;
    PluginSettings.ReadPlaylistOnce = ReadSetting("ReadPlaylistOnce", 0, file) == 1 ? 1 : 0;
    PluginSettings.KeepCaptions = ReadSetting("KeepCaptions", 0, file) == 1 ? 1 : 0;
}
