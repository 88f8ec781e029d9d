// The playlist menu with Captions=1 over files tagged by real tools
// (tests/real_tags/make_real_tags.py): each caption byte for byte what
// mutagen reads from the same file, turned into code page 1252 by the
// plug-in's rules; the trailer where there is no tag text, else the title the
// player gives the file.
// The folder of the files comes in TRACKPICK_REAL_TAGS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(RealTags, CaptionsMatchWhatMutagenReads) {
    const char* folder_env = std::getenv("TRACKPICK_REAL_TAGS");
    ASSERT_NE(folder_env, nullptr) << "run by tests/real_tags/run_real_tags_test.sh";
    ASSERT_EQ(GetACP(), 1252u) << "the expected captions are in code page 1252";
    const std::string folder = std::string(folder_env) + "\\";
    std::vector<std::string> names, expected;
    for (const std::string& line : bench::ReadLines(folder + "expected.txt")) {
        std::vector<std::string> fields = bench::SplitTabs(line);
        if (fields.size() < 1 || fields[0].empty()) continue;
        names.push_back(fields[0]);
        expected.push_back(fields.size() > 1 ? FromHex(fields[1]) : std::string());
    }
    ASSERT_GE(names.size(), 20u) << "the tools made too few files";

    bench::TempDir dir("realtags");
    const std::string player_folder = dir.path + "player\\";
    CreateDirectoryA(player_folder.c_str(), nullptr);
    ASSERT_TRUE(bench::InstallPlayer(player_folder));
    std::vector<std::string> tracks;
    for (const std::string& name : names) tracks.push_back(folder + name);
    std::vector<std::string> captions =
        bench::PlaylistCaptions(dir, player_folder, tracks, "[General]\r\nCaptions=1\r\n");
    bench::UninstallPlayer();
    ASSERT_EQ(captions.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // No tag: the title the player gives the entry, the file's name.
        EXPECT_EQ(captions[i], expected[i].empty() ? names[i].substr(0, names[i].rfind('.')) : expected[i]);
    }
}

}  // namespace
