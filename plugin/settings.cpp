#include <string>

#include "../bb_sdk/bb_sdk.h"
#include "plugin.h"

Settings PluginSettings;

namespace {

// At most 2047 characters of a value are seen.
constexpr DWORD kValueBufferSize = 2048;

int32_t ReadSetting(const char* key, int32_t default_value, const std::string& file) {
    char text[kValueBufferSize] = {};
    GetPrivateProfileStringA("General", key, "", text, kValueBufferSize, file.c_str());
    int32_t value = default_value;
    ParseInteger(text, &value);
    return value;
}

}  // namespace

void LoadSettings() {
    PluginSettings.Left = 250;
    PluginSettings.Top = 250;
    PluginSettings.Width = 25;
    PluginSettings.Height = 25;
    std::string file = GetPluginFolder() + "bbtpick.ini";
    PluginSettings.PlayListHotKey = ReadSetting("PlayListHotKey", 123, file);  // F12
    PluginSettings.PlayListMod = ReadSetting("PlayListMod", 1, file);          // Alt
}
