// Every entry as the player lists it: a Unicode build of the player writes
// winamp.m3u8 (UTF-8) beside winamp.m3u (the code page, "?" and best-fit
// letters for what it lacks), and entries may be relative to the
// playlist's folder. The real DLL's captions byte for byte, with Captions=1
// and Captions=0, for a library named in many scripts, in the code page
// the test runs in: 1252, and 932 (LC_ALL=ja_JP.UTF-8).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tag_fixtures.h"
#include "harness.h"

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;
using namespace fixtures;

namespace {

std::string Utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring Wide(const std::string& ansi) {
    int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], size);
    return wide;
}

std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Text the code page holds, in it: the expected captions are written with
// "?" where the code page lacks a character.
std::string Cp(const std::wstring& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size();
        char out[8];
        BOOL lacked = FALSE;
        int size = pair ? 0
                        : WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &text[i], 1, out, sizeof(out), "?", &lacked);
        if (size <= 0 || lacked) {
            bytes += '?';
        } else {
            bytes.append(out, size);
        }
        if (pair) ++i;
    }
    return bytes;
}

// The platform's own conversion, best fit included, as the player writes
// winamp.m3u.
std::string BestFit(const std::wstring& text) {
    char out[1024];
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, sizeof(out), nullptr, nullptr);
    return std::string(out, size > 0 ? size : 0);
}

void WriteWide(const std::wstring& path, const std::string& bytes) {
    // The long form, for names of 260 units and more.
    HANDLE file = CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Utf16Text(const std::wstring& text) { return Text(1, Utf16(U16(text), false, true) + std::string(2, '\0')); }

std::string Tagged(const std::wstring& artist, const std::wstring& title) {
    return Tag(3, 0, Frame23("TPE1", Utf16Text(artist)) + Frame23("TIT2", Utf16Text(title))) + Audio(300);
}

// The captions the player's code page gives, by code page.
struct ByCodePage {
    std::wstring cp1252, cp932;
    std::string Get() const { return Cp(GetACP() == 932 ? cp932 : cp1252); }
};

ByCodePage Same(const std::wstring& text) { return {text, text}; }

// A library in the shell's folder: the playlist folder "lists" (with
// "Music" under it) that a 5.11 player names, and "music" beside it.
struct Library {
    Library() : dir("unicode") {
        lists = Wide(dir.path) + L"lists\\";
        inner = lists + L"Music\\";
        music = Wide(dir.path) + L"music\\";
        for (const std::wstring* folder : {&lists, &inner, &music}) CreateDirectoryW(folder->c_str(), nullptr);
        CreateDirectoryW((inner + L"Sub\\").c_str(), nullptr);
        CreateDirectoryA((dir.path + "install").c_str(), nullptr);
        installed = bench::InstallPlayer(dir.path + "install\\");
    }
    ~Library() {
        bench::UninstallPlayer();
        RemoveTree(Wide(dir.path));  // names the code page cannot hold among them
    }
    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(folder + name + L"\\");
                RemoveDirectoryW((folder + name).c_str());
            } else {
                DeleteFileW((folder + name).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    TempDir dir;
    std::wstring lists, inner, music;
    bool installed = false;
};

// The build machine's root, on another drive than the tests' folders
// (under the prefix's C:).
const char kOtherDrive[] = "Z:\\";

// One shell with the plug-in (and the settings) and its imports counted,
// and a Unicode build of the player listing `lines` (UTF-8 bytes: paths,
// and "#EXTINF:" lines titling the next one).
struct MenuRun {
    std::vector<std::string> captions;
    bench::Counts counts;
};

// Opens the playlist menu in a shell with the plug-in begun and armed
// (failing `fault` meanwhile, when given): its captions and what it left;
// then ends the shell and the player.
MenuRun OpenMenu(Shell& shell, Player& player, const std::string& fault) {
    MenuRun run;
    shell.Command("faults reset");
    shell.Mark("captions");
    if (!fault.empty()) shell.Command("fail " + fault);
    shell.Command("broadcast @bbtrackpickactivate");
    if (!fault.empty()) shell.Command("fail none");
    EXPECT_TRUE(shell.process.Running()) << "the shell ended";
    run.counts = shell.ReadCounts();
    for (const std::string& call : bench::MenuCalls(shell.LogSince("captions"))) {
        std::vector<std::string> fields = bench::SplitTabs(call);
        if (fields.size() == 5 && fields[0] == "MakeMenuItem") run.captions.push_back(fields[2]);
    }
    shell.Quit();
    player.Stop();
    return run;
}

// `lists`: the player's playlist folder, without its trailing backslash
// (by default the library's "lists").
MenuRun Captions(const Library& lib, const std::vector<std::string>& lines, const char* ini, const std::string& extra,
                 const std::string& lists = std::string()) {
    MenuRun run;
    std::string playlist;
    for (const std::string& line : lines) playlist += line + "\r\n";
    const std::string playlist_file = lib.dir.path + "tracks.txt";
    bench::WriteBytes(playlist_file, playlist);
    Player player;
    PlayerOptions options;
    options.extra = "--generation 5.11 --settings-folder \"" + lib.dir.path + "install\" --playlist-folder \"" +
                    (lists.empty() ? lib.dir.path + "lists" : lists) + "\" --playlist \"" + playlist_file + "\" " + extra;
    if (!player.Start(lib.dir, lib.dir.path + "install\\", options)) {
        ADD_FAILURE() << "the player did not start";
        return run;
    }
    Shell shell;
    const std::string dll = bench::MakePluginFolder(lib.dir, ini);
    // The shell's current folder on another drive than the playlist's, so
    // that an entry opened as it stands, not joined, names another file.
    if (!shell.Start(lib.dir, std::string(), std::string(), kOtherDrive) || !shell.Command("load " + dll) ||
        !shell.Command("faults arm") || !shell.Command("begin")) {
        ADD_FAILURE() << "the shell did not start";
        return run;
    }
    return OpenMenu(shell, player, std::string());
}

void ExpectNothingLeftOpen(const bench::Counts& counts) {
    EXPECT_EQ(counts.at("handles"), 0) << "handles left open";
    EXPECT_EQ(counts.at("keys"), 0);
    // What the menu kept of the tracks lives until the stop (the kept tests count it).
    if (!bench::KeepCaptionsRun()) {
        EXPECT_EQ(counts.at("blocks"), 0);
    }
    EXPECT_EQ(counts.at("exceptions"), 0);
}

const char kBestTags[] = "[General]\r\nCaptions=1\r\n";
const char kTrailers[] = "[General]\r\nCaptions=0\r\n";

struct Row {
    const char* name;
    std::wstring file;     // made with `content`; empty: none
    std::string content;
    std::string entry;     // as listed (UTF-8, or bytes of the code page); empty: the file's path
    std::string title;     // the "#EXTINF:" title; empty: the player's own (the file's name)
    ByCodePage best;       // Captions=1
    ByCodePage trailer;    // Captions=0; empty: the entry, as text of the code page
};

// The code page the test was registered for (TRACKPICK_CODE_PAGE), which
// the locale it runs in must give.
bool CodePageKnown() {
    char wanted[16] = {};
    GetEnvironmentVariableA("TRACKPICK_CODE_PAGE", wanted, sizeof(wanted));
    if (wanted[0] != '\0' && std::to_string(GetACP()) != wanted) return false;
    return GetACP() == 1252 || GetACP() == 932;
}

// A file name that makes the whole path `length` units long.
std::wstring NameOfPath(const std::wstring& folder, size_t length) {
    return L"\u0416" + std::wstring(length - folder.size() - 1 - 4, L'x') + L".mp3";
}

// The player's title of such a file, its name without ".mp3", as a
// caption field: its first 128 bytes ("\u0416" takes one in 1252, two in 932).
ByCodePage TitleField(const std::wstring& name) {
    return {name.substr(0, 128), name.substr(0, 127)};
}

std::vector<Row> Rows(const Library& lib) {
    const std::wstring long_name = NameOfPath(lib.music, 259);
    const std::wstring too_long = NameOfPath(lib.music, 260);
    const std::wstring too_long_inner = NameOfPath(lib.inner, 260);
    // A rooted entry: the path on the playlist folder's drive, without "C:".
    const std::string rooted = Utf8(lib.music.substr(2)) + "rel-root.mp3";
    const std::string code_page_name = "\x83\x41";  // "ƒA" in 1252, "ア" in 932: no UTF-8
    return {
        // Names in other scripts, tagged with texts one code page or the other lacks.
        {"Cyrillic, tagged in Cyrillic", lib.inner + L"\u041A\u0438\u043D\u043E.mp3",
         Tagged(L"\u041A\u0438\u043D\u043E", L"\u0413\u0440\u0443\u043F\u043F\u0430 \u043A\u0440\u043E\u0432\u0438"), "", "",
         Same(L"\u041A\u0438\u043D\u043E - \u0413\u0440\u0443\u043F\u043F\u0430 \u043A\u0440\u043E\u0432\u0438"), {}},
        {"Greek, tagged in ASCII and with a trailer", lib.music + L"\u039C\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE.mp3",
         Tagged(L"Band", L"Greek") + Trailer("Greek", "Band"), "", "", Same(L"Band - Greek"), Same(L"BandGreek")},
        {"CJK, tagged in CJK", lib.music + L"\u6771\u4EAC\u4E8B\u5909.mp3",
         Tagged(L"\u6771\u4EAC\u4E8B\u5909", L"\u7FA4\u9752\u65E5\u548C"), "", "",
         Same(L"\u6771\u4EAC\u4E8B\u5909 - \u7FA4\u9752\u65E5\u548C"), {}},
        {"an emoji, untagged, titled by the player", lib.music + L"party \U0001F389.mp3", Audio(300), "",
         Utf8(L"Party \U0001F389"), Same(L"Party ?"), {}},
        {"letters of another Latin code page, a trailer only", lib.music + L"\u0141\u00F3d\u017A.mp3",
         Audio(300) + Trailer("Lodz", "Band"), "", "", Same(L"Band - Lodz"), Same(L"BandLodz")},
        {"combining marks, untagged", lib.music + L"Cafe\u0301.mp3", Audio(300), "", "", Same(L"Cafe\u0301"), {}},
        {"full-width and look-alike punctuation", lib.music + L"Band \uFF5C Song \u29F8 Live\uFF1A Why\uFF1F.mp3",
         Tagged(L"Band", L"Full Width") + Trailer("Full Width", "Band"), "", "", Same(L"Band - Full Width"),
         Same(L"BandFull Width")},
        // Relative entries, every form, against the playlist's folder.
        {"a bare name", lib.lists + L"rel-bare.mp3", Tagged(L"Rel", L"Bare") + Trailer("Bare", "Rel"), "rel-bare.mp3", "",
         Same(L"Rel - Bare"), Same(L"RelBare")},
        {"dot", lib.inner + L"rel-dot.mp3", Tagged(L"Rel", L"Dot") + Trailer("Dot", "Rel"), ".\\Music\\rel-dot.mp3", "",
         Same(L"Rel - Dot"), Same(L"RelDot")},
        {"dot dot", lib.music + L"rel-up.mp3", Tagged(L"Rel", L"Up") + Trailer("Up", "Rel"), "..\\music\\rel-up.mp3", "",
         Same(L"Rel - Up"), Same(L"RelUp")},
        {"slashes and a subfolder", lib.inner + L"Sub\\rel-slash.mp3", Tagged(L"Rel", L"Slash") + Trailer("Slash", "Rel"),
         "Music/Sub/rel-slash.mp3", "", Same(L"Rel - Slash"), Same(L"RelSlash")},
        {"a backslash first: the folder's drive", lib.music + L"rel-root.mp3",
         Tagged(L"Rel", L"Root") + Trailer("Root", "Rel"), rooted, "", Same(L"Rel - Root"), Same(L"RelRoot")},
        {"a relative name in Cyrillic", lib.inner + L"\u0401\u043B\u043A\u0430.mp3",
         Tagged(L"Rel", L"\u0401\u043B\u043A\u0430") + Trailer("Yolka", "Rel"), Utf8(L"Music\\\u0401\u043B\u043A\u0430.mp3"),
         "", Same(L"Rel - \u0401\u043B\u043A\u0430"), Same(L"RelYolka")},
        // The path limit: 259 units open, 260 do not (the title line shows),
        // also where a relative entry is joined.
        {"a name of 259 units", lib.music + long_name, Tagged(L"Long", L"259") + Trailer("259", "Long"), "", "",
         Same(L"Long - 259"), Same(L"Long259")},
        {"a name of 260 units", lib.music + too_long, Tagged(L"Long", L"260") + Trailer("260", "Long"), "", "",
         TitleField(too_long), {}},
        {"a relative name of 260 units when joined", lib.inner + too_long_inner,
         Tagged(L"Long", L"260") + Trailer("260", "Long"), Utf8(L"Music\\" + too_long_inner), "",
         TitleField(too_long_inner), {}},
        // Left as they are.
        {"a stream", L"", "", "http://radio.example/stream", Utf8(L"Radio \u2606"), Same(L"Radio \u2606"), {}},
        {"a drive without a backslash", L"", "", "Q:name.mp3", "", Same(L"Q:name"), {}},
        // Bytes that are no UTF-8: text of the code page, entry and title line.
        {"an entry that is no UTF-8", L"", Tagged(L"Code", L"Page") + Trailer("Page", "Code"),
         Utf8(lib.music) + code_page_name + ".mp3", "", Same(L"Code - Page"), Same(L"CodePage")},
        {"a title line that is no UTF-8", lib.music + L"untagged.mp3", Audio(300), "", code_page_name + " title",
         {Wide(code_page_name + " title"), Wide(code_page_name + " title")}, {}},
    };
}

// The rows' files, and the player's lines for them.
std::vector<std::string> MakeRows(const std::vector<Row>& rows) {
    std::vector<std::string> lines;
    for (const Row& row : rows) {
        if (!row.file.empty()) {
            WriteWide(row.file, row.content);
        } else if (!row.content.empty()) {
            bench::WriteBytes(row.entry, row.content);  // named by the bytes of the code page
        }
        if (!row.title.empty()) lines.push_back("#EXTINF:200," + row.title);
        lines.push_back(row.entry.empty() ? Utf8(row.file) : row.entry);
    }
    return lines;
}

// The caption a row gets when no tag gives one: the entry as text of the
// code page.
std::string PathCaption(const Row& row) {
    if (row.entry.empty()) return Cp(row.file);
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, row.entry.data(), static_cast<int>(row.entry.size()),
                                   nullptr, 0);
    if (size <= 0) return row.entry;  // code page bytes as they are
    std::wstring wide(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, row.entry.data(), static_cast<int>(row.entry.size()), &wide[0], size);
    return Cp(wide);
}

TEST(UnicodeNames, EveryEntryAsThePlayerListsIt) {
    ASSERT_TRUE(CodePageKnown()) << "code page " << GetACP();
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::vector<Row> rows = Rows(lib);
    const std::vector<std::string> lines = MakeRows(rows);
    for (const char* extra : {"--unicode", "--unicode --m3u8-bom"}) {
        SCOPED_TRACE(extra);
        const MenuRun best = Captions(lib, lines, kBestTags, extra);
        const MenuRun trailer = Captions(lib, lines, kTrailers, extra);
        ASSERT_EQ(best.captions.size(), rows.size());
        ASSERT_EQ(trailer.captions.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            EXPECT_EQ(best.captions[i], rows[i].best.Get());
            const std::string from_trailer = rows[i].trailer.Get();
            EXPECT_EQ(trailer.captions[i], from_trailer.empty() ? PathCaption(rows[i]) : from_trailer);
        }
        ExpectNothingLeftOpen(best.counts);
        ExpectNothingLeftOpen(trailer.counts);
    }
}

// winamp.m3u8 is read wherever its path can be opened: at 259 characters
// (its folder 248), where winamp.m3u has one less.
TEST(UnicodeNames, AWinampM3u8Of259CharactersIsRead) {
    ASSERT_TRUE(CodePageKnown()) << "code page " << GetACP();
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::wstring emoji = lib.music + L"party \U0001F389.mp3";
    WriteWide(emoji, Tagged(L"Band", L"Emoji"));
    const std::string lists = lib.dir.path + std::string(259 - 11 - 1 - lib.dir.path.size(), 'l');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(lists)).c_str(), nullptr));
    EXPECT_EQ(Captions(lib, {Utf8(emoji)}, kBestTags, "--unicode", lists).captions,
              (std::vector<std::string>{"Band - Emoji"}));
}

// winamp.m3u is read when winamp.m3u8 is older (a Unicode build used before
// an older one), missing, or a folder: its entries as the code page holds
// them ("?" and best-fit letters name no file; their title lines show).
TEST(UnicodeNames, WinampM3uIsReadWhenWinampM3u8IsStaleMissingOrAFolder) {
    ASSERT_TRUE(CodePageKnown()) << "code page " << GetACP();
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::wstring emoji = lib.music + L"party \U0001F389.mp3";
    WriteWide(emoji, Tagged(L"Band", L"Emoji"));
    const std::wstring plain = lib.music + L"plain.mp3";
    WriteWide(plain, Tagged(L"Band", L"Plain"));
    const std::vector<std::string> lines = {Utf8(emoji), Utf8(plain)};
    const std::vector<std::string> from_m3u = {BestFit(L"party \U0001F389"), "Band - Plain"};
    EXPECT_EQ(Captions(lib, lines, kBestTags, "--unicode").captions, (std::vector<std::string>{"Band - Emoji", "Band - Plain"}));
    EXPECT_EQ(Captions(lib, lines, kBestTags, "--unicode --m3u8-age 3600000").captions, from_m3u) << "an hour older";
    // Written one after the other, or on a drive that keeps times in 2-second steps.
    EXPECT_EQ(Captions(lib, lines, kBestTags, "--unicode --m3u8-age 2000").captions,
              (std::vector<std::string>{"Band - Emoji", "Band - Plain"})) << "2 s older";
    EXPECT_EQ(Captions(lib, lines, kBestTags, "--unicode --m3u8-age 2000 --m3u8-age-ticks 1").captions, from_m3u)
        << "2 s and 100 ns older";
    // An older build writes no winamp.m3u8: its lines are the bytes it was given.
    DeleteFileA((lib.dir.path + "lists\\winamp.m3u8").c_str());
    EXPECT_EQ(Captions(lib, {Utf8(plain)}, kBestTags, "").captions, std::vector<std::string>{"Band - Plain"}) << "none";
    ASSERT_TRUE(CreateDirectoryA((lib.dir.path + "lists\\winamp.m3u8").c_str(), nullptr));
    EXPECT_EQ(Captions(lib, lines, kBestTags, "--unicode").captions, from_m3u) << "a folder";
}

// A portable set-up: the player lists the tracks under its playlist folder
// relative to it, and others on its drive from the drive's root.
TEST(UnicodeNames, APortablePlayersRelativeEntries) {
    ASSERT_TRUE(CodePageKnown()) << "code page " << GetACP();
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::wstring inner = lib.inner + L"\u6771\u4EAC.mp3";
    WriteWide(inner, Tagged(L"Inner", L"\u6771\u4EAC"));
    const std::wstring beside = lib.music + L"beside.mp3";
    WriteWide(beside, Tagged(L"Beside", L"Song"));
    const MenuRun run = Captions(lib, {Utf8(inner), Utf8(beside)}, kBestTags, "--unicode --relative");
    EXPECT_EQ(run.captions, (std::vector<std::string>{Cp(L"Inner - \u6771\u4EAC"), "Beside - Song"}));
    const std::string m3u8 = bench::ReadBytes(lib.dir.path + "lists\\winamp.m3u8");
    EXPECT_NE(m3u8.find("\r\n" + Utf8(L"Music\\\u6771\u4EAC.mp3") + "\r\n"), std::string::npos) << m3u8;
    EXPECT_NE(m3u8.find("\r\n" + Utf8(lib.music.substr(2)) + "beside.mp3\r\n"), std::string::npos) << m3u8;
    ExpectNothingLeftOpen(run.counts);
    // An older build's winamp.m3u, relative entries in the code page: joined the same way.
    DeleteFileA((lib.dir.path + "lists\\winamp.m3u8").c_str());
    const MenuRun old = Captions(lib, {"..\\music\\beside.mp3", "\\" + Utf8(lib.music.substr(3)) + "beside.mp3"},
                                 kBestTags, "");
    EXPECT_EQ(old.captions, (std::vector<std::string>{"Beside - Song", "Beside - Song"}));
}

// A player whose playlist folder is a drive's own folder, "C:\": a relative
// entry is joined to it whole, its one backslash kept.
TEST(UnicodeNames, ARelativeEntryBesideTheDrivesOwnFolder) {
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::string name = "tp-root-" + std::to_string(GetCurrentProcessId()) + ".mp3";
    const std::wstring track = L"C:\\" + std::wstring(name.begin(), name.end());
    WriteWide(track, Tagged(L"Root", L"Song"));
    // "C:\\" on the command line is the text C:\ once its quotes are taken.
    const MenuRun run = Captions(lib, {"C:\\" + name}, kBestTags, "--relative", "C:\\\\");
    DeleteFileW(track.c_str());
    DeleteFileA("C:\\winamp.m3u");
    EXPECT_EQ(run.captions, (std::vector<std::string>{"Root - Song"}));
}

// ---- The file's choice and the names, at their edges ---------------------------

// A playlist file written here, in the playlist folder, and dated.
struct ListFile {
    std::string name;   // winamp.m3u or winamp.m3u8
    std::string bytes;
    ULONGLONG time;     // its last write, 100 ns since 1601
};

struct EdgeRow {
    const char* name;
    std::vector<ListFile> files;
    int length;                      // the player's entry count
    const char* ini;
    std::string shell_folder;        // empty: another drive's
    std::string fault;               // "fail" this during the menu; empty: none
    std::vector<std::string> expected;
    std::string playlist_folder = std::string();  // empty: the library's "lists"
};

bool DateFile(const std::string& path, ULONGLONG time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME at = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    const bool ok = SetFileTime(file, nullptr, nullptr, &at) != FALSE;
    CloseHandle(file);
    return ok;
}

// The menu of a 5.11 player that names `folder` and writes nothing: the
// files of the row are what it reads. Every block the plug-in allocates
// ends at a no-access page.
MenuRun EdgeMenu(const Library& lib, const EdgeRow& row) {
    MenuRun run;
    const std::string folder = row.playlist_folder.empty() ? lib.dir.path + "lists\\" : row.playlist_folder;
    for (const char* name : {"winamp.m3u", "winamp.m3u8"}) DeleteFileA((folder + name).c_str());
    for (const ListFile& file : row.files) {
        bench::WriteBytes(folder + file.name, file.bytes);
        if (!DateFile(folder + file.name, file.time)) ADD_FAILURE() << "cannot date " << file.name;
    }
    Player player;
    PlayerOptions options;
    options.extra = "--generation 5.11 --settings-folder \"" + lib.dir.path + "install\" --playlist-folder \"" +
                    folder.substr(0, folder.size() - 1) + "\" --m3u none --length " + std::to_string(row.length);
    if (!player.Start(lib.dir, lib.dir.path + "install\\", options)) {
        ADD_FAILURE() << "the player did not start";
        return run;
    }
    Shell shell;
    const std::string dll = bench::MakePluginFolder(lib.dir, row.ini);
    const std::string shell_folder = row.shell_folder.empty() ? std::string(kOtherDrive) : row.shell_folder;
    if (!shell.Start(lib.dir, std::string(), std::string(), shell_folder) || !shell.Command("load " + dll) ||
        !shell.Command("faults arm") || !shell.Command("faults guard on") || !shell.Command("begin")) {
        ADD_FAILURE() << "the shell did not start";
        return run;
    }
    return OpenMenu(shell, player, row.fault);
}

// A folder of `length` characters with its backslash, made under `base`.
std::string FolderOfLength(const std::string& base, size_t length) {
    std::string folder = base + std::string(length - base.size() - 1, 'f') + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

TEST(UnicodeNames, TheFileChoiceAndTheNamesAtTheirEdges) {
    ASSERT_TRUE(CodePageKnown()) << "code page " << GetACP();
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::string lists = lib.dir.path + "lists\\";
    auto tagged = [](const std::string& folder, const std::wstring& name, const std::wstring& title) {
        WriteWide(Wide(folder) + name, Tagged(L"Band", title) + Trailer(Utf8(title), "Band"));
    };
    const std::string eight = Utf8(lib.music + L"eight.mp3"), ansi = Utf8(lib.music + L"ansi.mp3");
    tagged(Utf8(lib.music), L"eight.mp3", L"Eight");
    tagged(Utf8(lib.music), L"ansi.mp3", L"Ansi");
    tagged(Utf8(lib.music), L"one.mp3", L"One");
    tagged(Utf8(lib.music), L"two.mp3", L"Two");
    // A letter the code page holds beyond ASCII: "é" in 1252, "日" in 932.
    const std::wstring local = GetACP() == 932 ? L"\u65E5" : L"\u00E9";
    const std::string local_folder = lists + Cp(local) + "\\";
    CreateDirectoryW((lib.lists + local).c_str(), nullptr);
    tagged(local_folder, L"rel.mp3", L"Joined");
    tagged(lists, L"caf" + local + L".mp3", L"Local");
    tagged(lists, L"rooted.mp3", L"Rooted");
    WriteWide(lib.inner + L"\u041A\u0438\u043D\u043E.mp3", Tagged(L"Band", L"Kino"));
    bench::WriteBytes(Utf8(lib.music) + "short.mp3", std::string(100, 'x'));
    WriteWide(lib.music + L"Caf\u00E9.mp3", Audio(300));
    // A playlist folder of 191 characters; the entry joined to it is 295
    // units, and the same name beside the shell is a tagged file.
    const std::string deep = FolderOfLength(lib.dir.path, 191);
    const std::string long_entry = std::string(100, 'x') + ".mp3";
    const std::string shell_folder = lib.dir.path + "shell\\";
    CreateDirectoryA(shell_folder.c_str(), nullptr);
    bench::WriteBytes(shell_folder + long_entry, Tagged(L"Beside", L"Shell"));
    // The limit as the system applies it: a long name a later ".." takes
    // away; a trailing dot it drops from a name of 259 units; an entry of
    // winamp.m3u of 260 characters, opened as it is, is over it.
    tagged(lists, L"taken-away.mp3", L"Taken Away");
    const std::string away = std::string(256, 'L') + "\\..\\taken-away.mp3";
    const std::wstring dotted = std::wstring(259 - lib.lists.size(), L'd');
    tagged(lists, dotted, L"Dot Dropped");
    const std::wstring over = std::wstring(260 - lib.music.size() - 4, L'o') + L".mp3";
    tagged(Utf8(lib.music), over, L"Over");
    // File times: 0x01DB0000FF000000 and 10 s after it, whose low 32 bits wrapped.
    const ULONGLONG t8 = 0x01DB0000FF000000ULL, second = 10000000ULL;
    const std::string kino = Utf8(lib.inner + L"\u041A\u0438\u043D\u043E.mp3");
    const std::string long_line = "C:\\" + std::string(1097, 'x');
    const std::string long_path = "C:\\" + std::string(8197, 'p');
    const std::wstring long_wide = L"C:\\" + std::wstring(1095, L'x') + L"\u00E9";
    const std::vector<EdgeRow> rows = {
        {"write times are compared whole: winamp.m3u 10 s newer across a wrap of the low 32 bits",
         {{"winamp.m3u8", eight + "\r\n", t8}, {"winamp.m3u", ansi + "\r\n", t8 + 10 * second}}, 1, kBestTags, "", "",
         {"Band - Ansi"}},
        {"a winamp.m3u8 newer than winamp.m3u is read",
         {{"winamp.m3u", ansi + "\r\n", t8}, {"winamp.m3u8", eight + "\r\n", t8 + 5 * second}}, 1, kBestTags, "", "",
         {"Band - Eight"}},
        {"winamp.m3u8 alone is read", {{"winamp.m3u8", eight + "\r\n", t8}}, 1, kBestTags, "", "", {"Band - Eight"}},
        {"the named folder is text of the code page when an entry is joined to it",
         {{"winamp.m3u8", "rel.mp3\r\n", t8}}, 1, kBestTags, "", "", {"Band - Joined"}, local_folder},
        {"winamp.m3u's entries are text of the code page",
         {{"winamp.m3u", "caf" + Cp(local) + ".mp3\r\n", t8}}, 1, kBestTags, "", "", {"Band - Local"}},
        {"a rooted entry takes the playlist folder's drive, not the shell's",
         {{"winamp.m3u8", lists.substr(2) + "rooted.mp3\r\n", t8}}, 1, kBestTags, "", "", {"Band - Rooted"}},
        {"a joined name over 259 units is not opened as written",
         {{"winamp.m3u8", long_entry + "\r\n", t8}}, 1, kBestTags, shell_folder, "", {long_entry}, deep},
        {"the file is chosen once per menu: a failing third time query changes nothing",
         {{"winamp.m3u8", eight + "\r\n" + eight + "\r\n", t8}, {"winamp.m3u", ansi + "\r\n" + ansi + "\r\n", t8 + second}},
         2, kBestTags, "", "GetFileAttributesExA 3", {"Band - Eight", "Band - Eight"}},
        {"a path caption from the best tags is text of the code page",
         {{"winamp.m3u8", Utf8(lib.music + L"Caf\u00E9.mp3") + "\r\n", t8}}, 1, kBestTags, "", "",
         {Cp(lib.music + L"Caf\u00E9.mp3")}},
        {"a caption of 1,100 bytes holds its zero in its block", {{"winamp.m3u8", long_line + "\r\n", t8}}, 1,
         kTrailers, "", "", {long_line}},
        {"a caption of 8,200 bytes is made in its block, not past the menu's own room",
         {{"winamp.m3u8", long_path + "\r\n", t8}}, 1, kTrailers, "", "", {long_path}},
        {"a caption of 1,100 bytes in its block is text of the code page",
         {{"winamp.m3u8", Utf8(long_wide) + "\r\n", t8}}, 1, kTrailers, "", "", {Cp(long_wide)}},
        {"a long name a later dot dot takes away is within the limit", {{"winamp.m3u8", away + "\r\n", t8}}, 1,
         kBestTags, "", "", {"Band - Taken Away"}},
        {"a trailing dot the system drops is within the limit", {{"winamp.m3u8", Utf8(dotted) + ".\r\n", t8}}, 1,
         kBestTags, "", "", {"Band - Dot Dropped"}},
        {"an entry of winamp.m3u of 260 characters is not opened",
         {{"winamp.m3u", Utf8(lib.music + over) + "\r\n", t8}}, 1, kTrailers, "", "", {Utf8(lib.music + over)}},
        {"a short track leaves no handle", {{"winamp.m3u", Utf8(lib.music) + "short.mp3\r\n", t8}}, 1, kTrailers, "", "",
         {Utf8(lib.music) + "short.mp3"}},
    };
    for (const EdgeRow& row : rows) {
        SCOPED_TRACE(row.name);
        const MenuRun run = EdgeMenu(lib, row);
        EXPECT_EQ(run.captions, row.expected);
        ExpectNothingLeftOpen(run.counts);
    }

    // A path caption of 1,023 bytes and its zero fill the menu's own room;
    // one of 1,024 takes a block of its own (the entries grow by realloc).
    long mallocs[2] = {};
    for (size_t length : {1023, 1024}) {
        const std::string line = "C:\\" + std::string(length - 3, 'r');
        const EdgeRow row = {"a path caption at the room's edge", {{"winamp.m3u8", line + "\r\n", t8}}, 1, kTrailers, "",
                             "", {line}};
        SCOPED_TRACE(length);
        const MenuRun run = EdgeMenu(lib, row);
        EXPECT_EQ(run.captions, row.expected);
        mallocs[length - 1023] = run.counts.at("malloc");
    }
    EXPECT_EQ(mallocs[1], mallocs[0] + 1) << "the block for 1,024 bytes, and none for 1,023";

    // A track named in UTF-16, held open for writing by another program
    // that lets others read and write it.
    HANDLE writer = CreateFileW((lib.inner + L"\u041A\u0438\u043D\u043E.mp3").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const EdgeRow held = {"held open for writing", {{"winamp.m3u8", kino + "\r\n", t8}}, 1, kBestTags, "", "",
                          {"Band - Kino"}};
    const MenuRun run = EdgeMenu(lib, held);
    CloseHandle(writer);
    EXPECT_EQ(run.captions, held.expected);
}

// A name no file can have (over 259 units as it stands, or once joined to
// the folder, or too long to convert) asks the disk nothing: the same
// queries and opens as a menu without it.
TEST(UnicodeNames, ANameNoFileCanHaveAsksTheDiskNothing) {
    ASSERT_TRUE(CodePageKnown()) << "code page " << GetACP();
    Library lib;
    ASSERT_TRUE(lib.installed);
    const std::string eight = Utf8(lib.music + L"eight.mp3");
    WriteWide(lib.music + L"eight.mp3", Tagged(L"Band", L"Eight"));
    const std::vector<std::string> unopenable = {
        Utf8(lib.music + NameOfPath(lib.music, 260)),
        Utf8(L"Music\\" + NameOfPath(lib.inner, 260)),
        "C:\\" + std::string(600, 'x') + ".mp3",
    };
    std::string listed = eight + "\r\n";
    for (const std::string& entry : unopenable) listed += entry + "\r\n";
    const ULONGLONG time = 0x01DB0000FF000000ULL;
    // Their names are UTF-16 (the playlist's own opens are by code page names).
    const char* const queries[] = {"CreateFileW", "GetFileAttributesW", "GetFileAttributesExW"};
    // A folder named in UTF-16 is asked about, not opened.
    const std::wstring folder = lib.music + L"\u041F\u0430\u043F\u043A\u0430.mp3";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const char* ini : {kBestTags, kTrailers}) {
        SCOPED_TRACE(ini);
        const MenuRun alone = EdgeMenu(lib, {"alone", {{"winamp.m3u8", eight + "\r\n", time}}, 1, ini, "", "", {}});
        const MenuRun beside = EdgeMenu(lib, {"beside", {{"winamp.m3u8", listed, time}}, 4, ini, "", "", {}});
        ASSERT_EQ(beside.captions.size(), 4u);
        EXPECT_EQ(beside.captions[0], alone.captions.at(0));
        for (const char* query : queries) EXPECT_EQ(beside.counts.at(query), alone.counts.at(query)) << query;
        const MenuRun with_folder =
            EdgeMenu(lib, {"a folder", {{"winamp.m3u8", eight + "\r\n" + Utf8(folder) + "\r\n", time}}, 2, ini, "", "", {}});
        EXPECT_EQ(with_folder.counts.at("CreateFileW"), alone.counts.at("CreateFileW")) << "the folder is opened";
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
