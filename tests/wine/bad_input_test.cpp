// Bad input, faults and a misbehaving player, each against the real DLL in
// the stand-in shell. One table: every row sets up its files, registry
// entry, settings and player, runs one command, and gives the calls the
// shell must then see (and, where it shows something, the player's
// messages). After every row the shell must still run, the plug-in must
// answer the next command, and both must stop cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

using bench::Player;
using bench::PlayerOptions;
using bench::Shell;
using bench::TempDir;

namespace {

using bench::kPlayerView;
using bench::kUninstallKey;
const std::string kPlaylistMenu = "MakeNamedMenu\tWinAmp's playlist\tExample_IDMain\t1\tM1";
const std::string kShowPlaylist = "ShowMenu\tM1";

const std::string kRunning = "send WM_USER 0 0";
const std::string kWrite = "send WM_USER 0 120";
// Where it keeps winamp.m3u: its playlist folder, then its settings folder
// (a player that names neither answers 0 to both).
const std::string kPlaylistFolder = "send WM_USER 0 337";
const std::string kSettingsFolder = "send WM_USER 0 335";
const std::string kLength = "send WM_USER 0 124";
const std::string kPosition = "send WM_USER 0 125";
const std::string kStatus = "send WM_USER 0 104";
const std::string kStop = "post WM_COMMAND 40047 0";
const std::string kPlay = "post WM_COMMAND 40045 0";

// A text as the shell's log writes it: bytes below 0x20 as \xNN.
std::string Logged(const std::string& text) {
    std::string out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// What the system and the shell see of a text: its bytes up to the first zero.
std::string UpToZero(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

// The playlist menu with one item per caption; item `checked` (from 1) is
// the checked one, 0 for none.
std::vector<std::string> PlaylistMenu(const std::vector<std::string>& captions, size_t checked = 1) {
    std::vector<std::string> calls = {kPlaylistMenu};
    for (size_t n = 1; n <= captions.size(); ++n) {
        calls.push_back("MakeMenuItem\tM1\t" + Logged(captions[n - 1]) + "\t@@@" + std::to_string(n) + "\t" +
                        (n == checked ? "1" : "0"));
    }
    calls.push_back(kShowPlaylist);
    return calls;
}

std::vector<std::string> Messages(std::initializer_list<std::string> head, size_t items = 0,
                                  std::initializer_list<std::string> per_item = {}) {
    std::vector<std::string> messages(head);
    for (size_t i = 0; i < items; ++i) messages.insert(messages.end(), per_item);
    return messages;
}

// The entries of a playlist file, found line by line: split at LF; before
// each line skip the bytes 0 to 32 but 26; a 26 there ends the file; a line
// beginning with '#' is a comment; CRs are dropped.
std::vector<std::string> EntriesOf(const std::string& file) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= file.size()) {
        size_t lf = file.find('\n', start);
        std::string line = file.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf == std::string::npos ? file.size() + 1 : lf + 1;
        size_t first = 0;
        while (first < line.size() && static_cast<unsigned char>(line[first]) <= 32 && line[first] != 26) ++first;
        if (first == line.size()) continue;
        if (line[first] == 26) break;
        if (line[first] == '#') continue;
        std::string entry;
        for (size_t i = first; i < line.size(); ++i) {
            if (line[i] != '\r') entry += line[i];
        }
        entries.push_back(entry);
    }
    return entries;
}

// A folder below `base` whose path, trailing backslash included, has
// exactly `length` characters.
std::string FolderOfLength(const std::string& base, size_t length) {
    std::string folder = base;
    while (length - folder.size() > 101) {
        folder += std::string(100, 'd') + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    folder += std::string(length - folder.size() - 1, 'e') + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Writes the player's uninstall value with exactly these bytes and type. A
// non-zero byte follows the data in memory, so that the system adds no
// terminating zero of its own to a string that lacks one; the size read
// back proves it.
bool WriteUninstallValue(DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE | kPlayerView, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    std::string guarded = bytes + "X";
    LONG status = RegSetValueExA(key, "UninstallString", 0, type, reinterpret_cast<const BYTE*>(guarded.data()),
                                 static_cast<DWORD>(bytes.size()));
    DWORD stored_type = 0;
    DWORD stored_size = 0;
    if (status == ERROR_SUCCESS) {
        status = RegQueryValueExA(key, "UninstallString", nullptr, &stored_type, nullptr, &stored_size);
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS && stored_type == type && stored_size == bytes.size();
}

// Files of one row: the player's folder, a music folder and the shell's
// current folder, all new.
struct Library {
    Library() : dir("bad") {
        player_folder = dir.path + "player\\";
        music = dir.path + "music\\";
        shell_folder = dir.path + "shell\\";
        for (const std::string* folder : {&player_folder, &music, &shell_folder}) {
            CreateDirectoryA(folder->c_str(), nullptr);
        }
    }
    std::string Track(const std::string& name, const std::string& bytes) const {
        bench::WriteBytes(music + name, bytes);
        return music + name;
    }
    // A track of some audio stand-in bytes and a tag whose caption is `caption`.
    std::string Tagged(const std::string& name, const std::string& caption) const {
        return Track(name, std::string(1000, '\x55') + bench::TagTrailer(caption, ""));
    }
    void Playlist(const std::string& bytes) const { bench::WriteBytes(player_folder + "winamp.m3u", bytes); }
    TempDir dir;
    std::string player_folder;
    std::string music;
    std::string shell_folder;
};

// A handle the test holds while a row runs: a writer of the playlist, a pipe.
struct Held {
    explicit Held(HANDLE h) : handle(h) {}
    ~Held() { Close(); }
    void Close() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    HANDLE handle;
};

// The player's messages for a menu of two entries whose winamp.m3u counts
// as missing: each item asks for it again (the first only, when the
// playlist is read once per menu).
std::vector<std::string> MessagesForAMissingFile() {
    return bench::ReadOnceRun()
               ? Messages({kRunning, kWrite, kPlaylistFolder, kSettingsFolder, kLength, kPosition, kWrite})
               : Messages({kRunning, kWrite, kPlaylistFolder, kSettingsFolder, kLength}, 2, {kWrite, kPosition});
}

// A menu of `items` entries whose file is there: the questions before the
// items, then the position, once per item or, read once, once before them.
std::vector<std::string> MenuMessages(size_t items) {
    return Messages({kRunning, kWrite, kPlaylistFolder, kSettingsFolder, kLength},
                    bench::ReadOnceRun() ? (items > 0 ? 1 : 0) : items, {kPosition});
}

// One row: what is set up, the command, and what must come of it.
struct Scenario {
    std::string skip;              // why the row cannot run here; empty: it runs
    std::string player_folder;     // empty: the library's
    bool own_value = false;        // the uninstall value below instead of the player's
    DWORD value_type = REG_SZ;
    std::string value;
    std::string ini;               // bbtpick.ini; empty: none
    PlayerOptions options;
    std::string command = "broadcast @bbtrackpickactivate";
    std::vector<std::string> calls;  // the calls into the shell
    bool check_messages = false;
    std::vector<std::string> messages;  // all the player's messages
    std::shared_ptr<Held> held;
    std::function<void(Shell&)> then;  // more checks while everything runs
};

// Holds `path` open with `access` while the row runs, sharing it for
// reading and writing, as another program would; false (the row skipped
// with `why`) when it cannot be opened.
bool HoldOpen(Scenario* s, const std::string& path, DWORD access, const char* why) {
    HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        s->skip = why;
        return false;
    }
    s->held = std::make_shared<Held>(handle);
    return true;
}

// winamp.m3u holds `bytes` and stays as it is; the player reports one entry
// per caption.
Scenario FileRow(const Library& lib, const std::string& bytes, const std::vector<std::string>& captions) {
    lib.Playlist(bytes);
    Scenario s;
    s.options.extra = "--m3u none --length " + std::to_string(captions.size());
    s.calls = PlaylistMenu(captions);
    return s;
}

// A playlist of one track, written by the player.
Scenario TrackRow(const std::string& path, const std::string& caption) {
    Scenario s;
    s.options.tracks = {path};
    s.calls = PlaylistMenu({caption});
    return s;
}

// The player's folder holds a playlist of a track captioned "Player", the
// shell's current folder one of a track captioned "Shell": the caption shows
// where the plug-in looked for winamp.m3u.
Scenario FolderRow(const Library& lib, DWORD type, const std::string& value, bool found) {
    std::string player_track = lib.Tagged("p.mp3", "Player");
    std::string shell_track = lib.Tagged("s.mp3", "Shell");
    lib.Playlist(player_track + "\r\n");
    bench::WriteBytes(lib.shell_folder + "winamp.m3u", shell_track + "\r\n");
    Scenario s;
    s.own_value = true;
    s.value_type = type;
    s.value = value;
    s.options.tracks = {player_track};
    s.options.extra = "--m3u none";
    s.calls = PlaylistMenu({found ? "Player" : "Shell"});
    return s;
}

// A broadcast command, with three entries in the player.
Scenario CommandRow(const std::string& text, std::vector<std::string> messages) {
    Scenario s;
    s.options.tracks = std::vector<std::string>(3, "C:\\music\\track.mp3");
    s.command = "broadcast " + text;
    s.check_messages = true;
    s.messages = std::move(messages);
    return s;
}

// The row with a named pipe of that path served (by this test) while it runs.
Scenario WithServedPipe(const std::string& path, Scenario s) {
    HANDLE pipe = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 512,
                                   512, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        s.skip = "cannot make a pipe";
    } else {
        s.held = std::make_shared<Held>(pipe);
    }
    return s;
}

// The same track with Captions=1, from a playlist whose "#EXTINF:" line
// titles it "Device": every tag reader meets the name, and the caption is
// the title line's.
Scenario CaptionsRow(const Library& lib, const std::string& path) {
    Scenario s = FileRow(lib, "#EXTM3U\r\n#EXTINF:1,Device\r\n" + path + "\r\n", {"Device"});
    s.ini = "[General]\r\nCaptions=1\r\n";
    return s;
}

// Only the last bytes of the file's size would be read where the size or an
// offset is cut to 32 bits: a decoy tag waits there. With Captions=1 the
// trailer comes from the read of the file's last 4 KiB.
Scenario HugeTrackRow(const Library& lib, LONGLONG size, bool best_tag) {
    Scenario s;
    ULARGE_INTEGER free_bytes = {};
    if (!GetDiskFreeSpaceExA(lib.music.c_str(), &free_bytes, nullptr, nullptr) ||
        free_bytes.QuadPart < static_cast<ULONGLONG>(size) + (1ULL << 30)) {
        s.skip = "less than 5 GiB free for a file over 4 GiB";
        return s;
    }
    std::string path = lib.music + "huge.mp3";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    auto write_at = [file](LONGLONG offset, const std::string& bytes) {
        LARGE_INTEGER at;
        at.QuadPart = offset;
        DWORD written = 0;
        return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
               WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    };
    LARGE_INTEGER end;
    end.QuadPart = size;
    // Without data before it, the system keeps the file sparse: it takes no room.
    bool ok = file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
              write_at((size & 0xFFFFFFFF) - 128, bench::TagTrailer("Decoy", "")) &&
              write_at(size - 128, bench::TagTrailer("Tail", "Big"));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!ok) {
        s.skip = "cannot write a file over 4 GiB";
        return s;
    }
    s = TrackRow(path, best_tag ? "Big - Tail" : "BigTail");
    if (best_tag) s.ini = "[General]\r\nCaptions=1\r\n";
    return s;
}

struct BadInput {
    const char* name;
    std::function<Scenario(const Library&)> arrange;
};

const BadInput kRows[] = {
    // ---- The playlist file ------------------------------------------------
    {"PlaylistLineOf16MiB",
     [](const Library& lib) {
         std::string line(16 << 20, 'x');
         return FileRow(lib, "#EXTM3U\r\n" + line + "\r\n" + lib.Tagged("two.mp3", "Two") + "\r\n", {line, "Two"});
     }},
    {"PlaylistOfRandomBytes",
     [](const Library& lib) {
         std::mt19937 random(20040516);
         std::string bytes(64 * 1024, '\0');
         for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
         std::vector<std::string> captions;
         for (const std::string& entry : EntriesOf(bytes)) captions.push_back(UpToZero(entry));
         captions.push_back("");  // one entry more than the file holds
         return FileRow(lib, bytes, captions);
     }},
    {"PlaylistWithZeroBytesInLines",
     [](const Library& lib) {
         // A zero ends the path where the system reads it, so the text before
         // it names the track; zeros before a line are skipped like blanks.
         std::string one = lib.Tagged("one.mp3", "One");
         std::string two = lib.Tagged("two.mp3", "Two");
         std::string bytes = one + std::string("\0.old", 5) + "\r\n" + "ab" + std::string("\0cd", 3) + "\r\n" +
                             std::string("\0\0", 2) + two + "\r\n";
         return FileRow(lib, bytes, {"One", "ab", "Two"});
     }},
    {"PlaylistWithCarriageReturnsOnly",
     [](const Library& lib) {
         // One line, its CRs dropped: one entry naming no file, then none.
         std::string a = lib.Tagged("a.mp3", "A");
         std::string b = lib.Tagged("b.mp3", "B");
         return FileRow(lib, a + "\r" + b + "\r", {a + b, ""});
     }},
    {"PlaylistTitleLineAfterTheLastEntry",
     [](const Library& lib) {
         // The player counts one entry more than the file holds; the title
         // line after the last entry titles nothing.
         Scenario s = FileRow(lib, "#EXTM3U\r\n#EXTINF:1,One\r\n" + lib.music + "gone.mp3\r\n#EXTINF:9,Tail\r\n",
                              {"One", ""});
         s.ini = "[General]\r\nCaptions=1\r\n";
         return s;
     }},
    {"PlaylistWinampM3u8WithASecondByteOrderMark",
     [](const Library& lib) {
         // Two files one after the other: only the first bytes of the file are
         // a mark; the second is part of entry 2's name, which names no file.
         const std::string mark = "\xEF\xBB\xBF";
         const std::string a = lib.Tagged("a.mp3", "A");
         const std::string b = lib.Tagged("b.mp3", "B");
         bench::WriteBytes(lib.player_folder + "winamp.m3u8", mark + a + "\n" + mark + b + "\n");
         Scenario s;
         s.options.extra = "--m3u none --length 2";
         // U+FEFF is no character of the code page: "?".
         s.calls = PlaylistMenu({"A", "?" + b});
         s.ini = "[General]\r\nCaptions=0\r\n";
         return s;
     }},
    {"PlaylistWithEndOfFileByteInALine",
     [](const Library& lib) {
         // Inside a line byte 26 is kept; where a line would begin it ends the file.
         std::string odd = lib.music + "x\x1Ay.mp3";
         std::string two = lib.Tagged("two.mp3", "Two");
         std::string three = lib.Tagged("three.mp3", "Three");
         return FileRow(lib, odd + "\r\n" + two + "\r\n\x1A" + three + "\r\n", {odd, "Two", ""});
     }},
    {"PlaylistPathOf259Characters",
     [](const Library& lib) {
         Scenario s;
         s.player_folder = FolderOfLength(lib.dir.path, 259 - 10);  // + "winamp.m3u"
         s.options.tracks = {lib.Tagged("one.mp3", "One"), lib.Tagged("two.mp3", "Two")};
         s.calls = PlaylistMenu({"One", "Two"});
         s.check_messages = true;
         s.messages = MenuMessages(2);
         return s;
     }},
    {"PlaylistPathOf260Characters",
     [](const Library& lib) {
         // The player writes the file (the system here takes the path), but
         // the plug-in counts it as missing: the items ask for it again and
         // get empty captions.
         Scenario s;
         s.player_folder = FolderOfLength(lib.dir.path, 260 - 10);
         s.options.tracks = {lib.Tagged("one.mp3", "One"), lib.Tagged("two.mp3", "Two")};
         s.calls = PlaylistMenu({"", ""});
         s.check_messages = true;
         s.messages = MessagesForAMissingFile();
         return s;
     }},
    {"PlaylistIsAFolder",
     [](const Library& lib) {
         // A folder named winamp.m3u is no playlist: it counts as missing,
         // and the player is asked to write it as for a missing file.
         CreateDirectoryA((lib.player_folder + "winamp.m3u").c_str(), nullptr);
         Scenario s;
         s.options.tracks = {lib.Tagged("one.mp3", "One"), lib.Tagged("two.mp3", "Two")};
         s.options.extra = "--m3u none";
         s.calls = PlaylistMenu({"", ""});
         s.check_messages = true;
         s.messages = MessagesForAMissingFile();
         return s;
     }},
    {"PlaylistTrackHeldOpenForReading",
     [](const Library& lib) {
         // Another program reading a track, sharing it for reading and
         // writing: the plug-in reads it as usual.
         std::string one = lib.Tagged("one.mp3", "One");
         std::string two = lib.Tagged("two.mp3", "Two");
         Scenario s = FileRow(lib, "#EXTM3U\r\n" + one + "\r\n" + two + "\r\n", {"One", "Two"});
         HoldOpen(&s, one, GENERIC_READ, "cannot open the track for reading");
         return s;
     }},
    {"PlaylistHeldOpenForWriting",
     [](const Library& lib) {
         std::string one = lib.Tagged("one.mp3", "One");
         std::string two = lib.Tagged("two.mp3", "Two");
         Scenario s = FileRow(lib, "#EXTM3U\r\n" + one + "\r\n" + two + "\r\n", {"", ""});
         std::string path = lib.player_folder + "winamp.m3u";
         if (!HoldOpen(&s, path, GENERIC_WRITE, "cannot open the playlist for writing")) return s;
         // The file exists, so it is not asked for again.
         s.check_messages = true;
         s.messages = MenuMessages(2);
         std::shared_ptr<Held> held = s.held;
         s.then = [held](Shell& shell) {
             held->Close();
             shell.Mark("released");
             shell.Command("broadcast @bbtrackpickactivate");
             EXPECT_EQ(bench::MenuCalls(shell.LogSince("released")), PlaylistMenu({"One", "Two"}));
         };
         return s;
     }},

    // ---- Track files ------------------------------------------------------
    {"TrackOfZeroBytes", [](const Library& lib) {
         std::string path = lib.Track("empty.mp3", "");
         return TrackRow(path, path);
     }},
    {"TrackOf127Bytes", [](const Library& lib) {
         std::string path = lib.Track("short.mp3", bench::TagTrailer("Short", "").substr(0, 127));
         return TrackRow(path, path);
     }},
    {"TrackOver4GiB", [](const Library& lib) { return HugeTrackRow(lib, (4LL << 30) + 1000, false); }},
    {"TrackOver4GiBBestTag", [](const Library& lib) { return HugeTrackRow(lib, (4LL << 30) + (1 << 20), true); }},
    {"TrackPathIsAFolder", [](const Library& lib) {
         std::string path = lib.music + "folder.mp3";
         CreateDirectoryA(path.c_str(), nullptr);
         return TrackRow(path, path);
     }},
    {"TrackPathIsTheNulDevice", [](const Library& lib) {
         std::string path = lib.music + "nul.mp3";  // a device in any folder, with any extension
         return TrackRow(path, path);
     }},
    {"TrackPathIsASerialPort", [](const Library&) { return TrackRow("COM1", "COM1"); }},
    {"TrackPathIsAServedPipe", [](const Library&) {
         // Reading a pipe would wait for its server to write.
         std::string path = "\\\\.\\pipe\\tp-bad-" + std::to_string(GetCurrentProcessId());
         return WithServedPipe(path, TrackRow(path, path));
     }},
    {"TrackPathIsTheNulDeviceWithCaptions", [](const Library& lib) { return CaptionsRow(lib, lib.music + "nul.mp3"); }},
    {"TrackPathIsASerialPortWithCaptions", [](const Library& lib) { return CaptionsRow(lib, "COM1"); }},
    {"TrackPathIsAServedPipeWithCaptions", [](const Library& lib) {
         std::string path = "\\\\.\\pipe\\tp-bad-captions-" + std::to_string(GetCurrentProcessId());
         return WithServedPipe(path, CaptionsRow(lib, path));
     }},
    {"TrackPathIsAFolderWithCaptions", [](const Library& lib) {
         std::string path = lib.music + "folder-captions.flac";
         CreateDirectoryA(path.c_str(), nullptr);
         return CaptionsRow(lib, path);
     }},
    {"TrackPathIsAStreamAddress", [](const Library&) {
         return TrackRow("http://radio.example.org:8000/stream", "http://radio.example.org:8000/stream");
     }},

    // ---- The player's uninstall entry --------------------------------------
    {"UninstallValueOfTypeDword", [](const Library& lib) {
         return FolderRow(lib, REG_DWORD, std::string("\x5C\x00\x00\x00", 4), false);  // a backslash byte
     }},
    {"UninstallValueOfTypeBinary", [](const Library& lib) {
         return FolderRow(lib, REG_BINARY, "\"" + lib.player_folder + "uninstall.exe\"", false);
     }},
    {"UninstallValueEmpty", [](const Library& lib) { return FolderRow(lib, REG_SZ, "", false); }},
    {"UninstallValueWithoutTerminatingZero", [](const Library& lib) {
         return FolderRow(lib, REG_SZ, "\"" + lib.player_folder + "uninstall.exe\"", true);
     }},
    {"UninstallValueWithAZeroInside", [](const Library& lib) {
         // The text ends at its first zero: the backslash after it does not count.
         return FolderRow(lib, REG_SZ, lib.player_folder + "uninstall.exe" + std::string("\0", 1) + "C:\\OTHER\\x", true);
     }},
    {"PlaylistFolderOfTheUninstallValueOver259Bytes", [](const Library& lib) {
         // No path in it can be opened: no file is read, and nothing is
         // written past the plug-in's buffers.
         Scenario s = FolderRow(lib, REG_SZ, "\"C:\\" + std::string(400, 'f') + "\\uninstall.exe\"", false);
         s.calls = PlaylistMenu({""});
         return s;
     }},
    {"UninstallValueOver2048Bytes", [](const Library& lib) {
         std::string value = "\"" + lib.player_folder + "uninstall.exe\" /S";
         while (value.size() <= 3000) value += " /LANG=english";
         return FolderRow(lib, REG_SZ, value, true);
     }},

    // ---- Settings ----------------------------------------------------------
    {"SettingsValueOf3000Characters", [](const Library& lib) {
         // Only 2047 characters are seen; that many digits overflow, so the
         // default Alt+F12 holds.
         Scenario s = TrackRow(lib.Tagged("one.mp3", "One"), "One");
         s.ini = "[General]\r\nPlayListHotKey=" + std::string(3000, '7') + "\r\nPlayListMod=1\r\n";
         s.then = [](Shell&) {
             EXPECT_FALSE(RegisterHotKey(nullptr, 0x7F00, MOD_ALT, VK_F12)) << "the plug-in holds Alt+F12";
             UnregisterHotKey(nullptr, 0x7F00);
         };
         return s;
     }},

    // ---- Broadcast commands --------------------------------------------------
    {"BroadcastOf1MiBDigits", [](const Library&) { return CommandRow("@@@" + std::string(1 << 20, '9'), {}); }},
    {"BroadcastOf1MiBLeadingZeros", [](const Library&) {
         return CommandRow("@@@" + std::string(1 << 20, '0') + "2",
                           {kStop, "send WM_USER 1 121", kLength, kStatus, kPlay});
     }},
    // The plug-in copies a text of up to 63 bytes on its stack, a longer one
    // to the heap: the lengths at the edge, each played in full.
    {"BroadcastOf63Bytes", [](const Library&) {
         return CommandRow("@@@" + std::string(59, '0') + "2", {kStop, "send WM_USER 1 121", kLength, kStatus, kPlay});
     }},
    {"BroadcastOf64Bytes", [](const Library&) {
         return CommandRow("@@@" + std::string(60, '0') + "2", {kStop, "send WM_USER 1 121", kLength, kStatus, kPlay});
     }},
    {"BroadcastOf65Bytes", [](const Library&) {
         return CommandRow("@@@" + std::string(61, '0') + "2", {kStop, "send WM_USER 1 121", kLength, kStatus, kPlay});
     }},
    {"BroadcastWithSuperscriptDigit", [](const Library&) { return CommandRow("@@@\xB2", {}); }},
    {"BroadcastWithHighByteAfterCommand", [](const Library&) { return CommandRow("@bbtrackpickactivate\xA0", {}); }},
    {"BroadcastOfNullPointer", [](const Library&) {
         Scenario s = CommandRow("", {});
         s.command = "broadcast-null";
         return s;
     }},

    // ---- A player that fails ------------------------------------------------
    {"PlayerHangsDuringTheBuild", [](const Library& lib) {
         // The first position query gets no answer: each item waits out its
         // time, and a time-out reads as position 0, so item 1 is checked.
         Scenario s;
         s.options.tracks = {lib.Tagged("one.mp3", "One"), lib.Tagged("two.mp3", "Two")};
         s.options.position = 1;
         s.options.extra = "--hang-after 5";
         s.calls = PlaylistMenu({"One", "Two"}, 1);
         s.check_messages = true;
         s.messages = {kRunning, kWrite, kPlaylistFolder, kSettingsFolder, kLength, kPosition};
         return s;
     }},
    {"PlayerExitsDuringTheBuild", [](const Library& lib) {
         // Gone at the second position query: the file it wrote still gives
         // the captions, and a missing answer is position 0, so none of the
         // later items is checked.
         Scenario s;
         s.options.tracks = {lib.Tagged("one.mp3", "One"), lib.Tagged("two.mp3", "Two"),
                             lib.Tagged("three.mp3", "Three"), lib.Tagged("four.mp3", "Four")};
         s.options.position = 2;
         s.options.extra = "--exit-after 6";
         s.check_messages = true;
         if (bench::ReadOnceRun()) {
             // The one position query comes before the player goes: entry 3 is checked.
             s.calls = PlaylistMenu({"One", "Two", "Three", "Four"}, 3);
             s.messages = MenuMessages(4);
         } else {
             s.calls = PlaylistMenu({"One", "Two", "Three", "Four"}, 0);
             s.messages = {kRunning, kWrite, kPlaylistFolder, kSettingsFolder, kLength, kPosition, kPosition};
         }
         return s;
     }},
};

// Removes the player's uninstall entry when the row ends.
struct EntryRemover {
    ~EntryRemover() { bench::UninstallPlayer(); }
};

void PrintTo(const BadInput& row, std::ostream* out) {
    *out << row.name;
}

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, GivesItsFallbackAndThePluginGoesOn) {
    Library lib;
    Scenario s = GetParam().arrange(lib);
    if (!s.skip.empty()) GTEST_SKIP() << s.skip;
    std::string player_folder = s.player_folder.empty() ? lib.player_folder : s.player_folder;

    EntryRemover remover;
    if (s.own_value) {
        ASSERT_TRUE(WriteUninstallValue(s.value_type, s.value));
    } else {
        ASSERT_TRUE(bench::InstallPlayer(player_folder));
    }
    Player player;
    ASSERT_TRUE(player.Start(lib.dir, player_folder, s.options));
    Shell shell;
    ASSERT_TRUE(shell.Start(lib.dir, bench::MakePluginFolder(lib.dir, s.ini.empty() ? nullptr : s.ini.c_str()),
                            std::string(), lib.shell_folder));
    // Every block the plug-in allocates from here on ends at a no-access
    // page: one byte written or read past it ends the shell.
    ASSERT_TRUE(shell.Command("faults arm"));
    ASSERT_TRUE(shell.Command("faults guard on"));

    shell.Mark("row");
    shell.Command(s.command);
    ASSERT_TRUE(shell.process.Running()) << "the shell ended";
    EXPECT_EQ(bench::MenuCalls(shell.LogSince("row")), s.calls);
    if (s.check_messages) {
        // Posted commands are not waited for by the plug-in.
        bench::WaitFor([&] { return player.Messages().size() >= s.messages.size(); });
        EXPECT_EQ(player.Messages(), s.messages);
    }
    if (s.then) s.then(shell);

    // The plug-in answers the next command: without a player, an empty menu.
    player.process.Kill();
    shell.Mark("next");
    shell.Command("broadcast @bbtrackpickactivate");
    EXPECT_EQ(bench::MenuCalls(shell.LogSince("next")), PlaylistMenu({}));
    EXPECT_TRUE(shell.Quit());
    EXPECT_EQ(shell.process.ExitCode(), 0u) << "the shell or the plug-in's stop failed";
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
