// The load check decides whether the plug-in may load: the shell's module
// must be loadable by name, and a successful check leaves no reference.
#include <gtest/gtest.h>

#include <string>

#include "../../bb_sdk/bb_sdk.h"

namespace {

struct Report {
    int calls = 0;
    std::string text;
    std::string caption;
};
Report last_report;

void RecordReport(const char* text, const char* caption) {
    ++last_report.calls;
    last_report.text = text;
    last_report.caption = caption;
}

TEST(LoadCheck, MissingShellModuleIsReportedAndFails) {
    last_report = Report();
    // This test program has no module "Blackbox.exe" anywhere on its search path.
    EXPECT_FALSE(CheckHostModule("Blackbox.exe", RecordReport));
    EXPECT_EQ(last_report.calls, 1);
    EXPECT_EQ(last_report.text, "Blackbox.exe");
    EXPECT_EQ(last_report.caption, "BUG: can't load");
}

TEST(LoadCheck, LoadableModulePassesAndIsReleasedAgain) {
    last_report = Report();
    ASSERT_EQ(GetModuleHandleA("version.dll"), nullptr) << "the test needs a module it has not loaded";
    EXPECT_TRUE(CheckHostModule("version.dll", RecordReport));
    EXPECT_EQ(last_report.calls, 0);
    EXPECT_EQ(GetModuleHandleA("version.dll"), nullptr) << "one release for the one load";
}

TEST(LoadCheck, ModuleAlreadyLoadedKeepsItsReference) {
    HMODULE before = LoadLibraryA("version.dll");
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(CheckHostModule("version.dll", RecordReport));
    EXPECT_EQ(GetModuleHandleA("version.dll"), before);
    FreeLibrary(before);
}

}  // namespace
