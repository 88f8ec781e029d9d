// The tray icon operations against the real notification area: adding shows
// the icon, removing takes it away while its window still exists.
#include <gtest/gtest.h>

#include "../../TaskBar/TaskBar.h"
#include "harness.h"

namespace {

// The tests pair the results of AddTrayIcon and RemoveTrayIcon with bench::TrayIconExists, so a
// call that reports success without changing the tray fails. Each test makes its own window, never
// shown, as the icon's owner and destroys it last.
HWND MakeWindow() {
    return CreateWindowExA(0, "STATIC", "tray test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

TEST(TrayIcon, AddThenRemoveWhileTheWindowLives) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    HICON icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    // Without this baseline, an icon already present under 7 would let the check after adding
    // pass.
    EXPECT_FALSE(bench::TrayIconExists(window, 7));
    EXPECT_TRUE(AddTrayIcon(window, 7, icon, WM_APP + 1, "Trackpick for BlackBox/BBlean..."));
    EXPECT_TRUE(bench::TrayIconExists(window, 7));
    EXPECT_FALSE(bench::TrayIconExists(window, 8)) << "only the identifier given is added";
    EXPECT_TRUE(RemoveTrayIcon(window, 7));
    EXPECT_FALSE(bench::TrayIconExists(window, 7));
    EXPECT_FALSE(RemoveTrayIcon(window, 7)) << "a second removal reports failure";
    // Destroyed only after the checks, so the icon's disappearance can't be put down to its window
    // going away.
    DestroyWindow(window);
}

TEST(TrayIcon, ATipLongerThanTheFieldIsCutNotOverrun) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // 200 characters exceed even the larger szTip field of NOTIFYICONDATAA, 128 bytes with its
    // terminator.
    std::string tip(200, 'T');
    EXPECT_TRUE(AddTrayIcon(window, 9, nullptr, WM_APP + 1, tip.c_str()));
    EXPECT_TRUE(bench::TrayIconExists(window, 9));
    EXPECT_TRUE(RemoveTrayIcon(window, 9));
    DestroyWindow(window);
}

}  // namespace
