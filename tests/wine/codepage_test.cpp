// The plug-in under a double-byte ANSI code page (932), its DLL file named
// with a character whose second byte is 0x5C, the code of the backslash: the
// settings file and the "Edit config..." command are still found in the
// DLL's folder, not in a folder cut off inside the file name.
// Run under LC_ALL=ja_JP.UTF-8, from which Wine takes the code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr UINT kTrayCallback = 0x8001;

// 表 in code page 932: a lead byte, then 0x5C.
const std::string kDllName = "\x95\x5C.dll";

using bench::HotkeyFree;

// The name of the only DLL in `folder`, as the system gives it back.
std::string DllNameIn(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::string();
    FindClose(search);
    return found.cFileName;
}

TEST(DoubleByteCodePage, ADllNamedWithA5CTrailByteFindsItsSettings) {
    ASSERT_EQ(GetACP(), 932u) << "needs LC_ALL=ja_JP.UTF-8 with that locale generated (scripts/setup.sh)";
    bench::TempDir dir("codepage");
    const std::string dll =
        bench::MakePluginFolder(dir, "[General]\r\nPlayListHotKey=0x78\r\nPlayListMod=3\r\n", "plugins", kDllName);
    const std::string folder = dll.substr(0, dll.size() - kDllName.size());
    // Without the locale Wine garbles the name, and there would be no 0x5C to trip on.
    ASSERT_EQ(DllNameIn(folder), kDllName);

    bench::Shell shell;
    ASSERT_TRUE(shell.Start(dir, dll));
    HWND plugin = bench::FindPluginWindow();
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(HotkeyFree(MOD_CONTROL | MOD_ALT, VK_F9)) << "the settings' hotkey, Ctrl+Alt+F9, is not held";
    EXPECT_TRUE(HotkeyFree(MOD_ALT, VK_F12)) << "the default hotkey is held: the settings were not read";

    shell.Mark("press");
    SendMessageA(plugin, kTrayCallback, 1, WM_LBUTTONDOWN);
    std::string edit_item;
    for (const std::string& call : bench::MenuCalls(shell.LogSince("press"))) {
        if (call.find("\tEdit config...\t") != std::string::npos) edit_item = call;
    }
    EXPECT_EQ(edit_item, "MakeMenuItem\tM2\tEdit config...\tnotepad " + folder + "bbtpick.ini\t0");
}

}  // namespace
