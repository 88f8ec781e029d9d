// A playlist entry as the track it names: which entries are left as they
// are, and how a relative one is joined to the playlist's folder.
#include "WinAmpControl/WinAmpControl_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exact-size copies: a read past the folder or the entry shows up.
std::vector<char16_t> Exact(const std::u16string& text) { return std::vector<char16_t>(text.begin(), text.end()); }

// Runs ResolveEntryPath on exact-size copies and turns its result into text, so that one expected
// column can hold a joined path or either of the two special results. The default room of 259
// units is the limit that the second test goes up to.
std::u16string Resolve(const std::u16string& folder, const std::u16string& entry, size_t room = 259) {
    // The units past the room are filled with "#", so out[room] always exists and a write one unit
    // too far changes it. That check holds for the special results too, as it comes before they
    // are sorted out.
    std::u16string out(room + 8, u'#');
    // An empty folder or entry gives an empty vector, whose data() may be null, so the function
    // has to go by the sizes it is given.
    const std::vector<char16_t> f = Exact(folder), e = Exact(entry);
    const size_t length = ResolveEntryPath(f.data(), f.size(), e.data(), e.size(), &out[0], room);
    EXPECT_EQ(out[room], u'#') << "wrote past its room";
    // Both special results are sorted out before substr, which would otherwise take them for a
    // length.
    if (length == kEntryLeftAsItIs) return u"(as it is)";
    if (length == kEntryPathTooLong) return u"(too long)";
    return out.substr(0, length);
}

// Gives one character per unit, with "?" for whatever is not ASCII, so that a failed comparison
// prints as readable text. Different names can become the same text here: any two Cyrillic names
// of one length do.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST(EntryPath, EachFormIsLeftOrJoined) {
    struct Case {
        const char* name;
        std::u16string folder, entry, expected;
    };
    // Three folders lie below the drive, so the case with five ".." asks for two more than there
    // are and must still end at C:\x.mp3.
    const std::u16string music = u"C:\\Users\\me\\Music\\";
    const std::vector<Case> cases = {
        // Left exactly as they are.
        {"a drive and a backslash", music, u"D:\\x.mp3", u"(as it is)"},
        {"a drive and a slash", music, u"d:/x.mp3", u"(as it is)"},
        {"a share", music, u"\\\\server\\share\\x.mp3", u"(as it is)"},
        {"a drive without a backslash", music, u"D:x.mp3", u"(as it is)"},
        {"a URL", music, u"http://radio.example/stream", u"(as it is)"},
        {"a file URL", music, u"file:///C:/x.mp3", u"(as it is)"},
        {"no folder known", u"", u"x.mp3", u"(as it is)"},
        {"a folder that is not absolute", u"Music\\", u"x.mp3", u"(as it is)"},
        // Against the folder.
        {"a bare name", music, u"x.mp3", u"C:\\Users\\me\\Music\\x.mp3"},
        {"a name in a subfolder", music, u"Rock\\x.mp3", u"C:\\Users\\me\\Music\\Rock\\x.mp3"},
        {"slashes as separators", music, u"Rock/Live/x.mp3", u"C:\\Users\\me\\Music\\Rock\\Live\\x.mp3"},
        {"dot", music, u".\\x.mp3", u"C:\\Users\\me\\Music\\x.mp3"},
        {"dot dot", music, u"..\\Other\\x.mp3", u"C:\\Users\\me\\Other\\x.mp3"},
        {"dot dot in the middle", music, u"a\\..\\b\\.\\x.mp3", u"C:\\Users\\me\\Music\\b\\x.mp3"},
        {"dot dot takes away a name, not a dot", music, u"sub\\.\\..\\r1.mp3", u"C:\\Users\\me\\Music\\r1.mp3"},
        {"dot dot past the root", music, u"..\\..\\..\\..\\..\\x.mp3", u"C:\\x.mp3"},
        {"doubled separators", music, u"a\\\\b//x.mp3", u"C:\\Users\\me\\Music\\a\\b\\x.mp3"},
        {"a folder without its trailing backslash", u"C:\\Music", u"x.mp3", u"C:\\Music\\x.mp3"},
        {"the drive's own folder", u"C:\\", u"x.mp3", u"C:\\x.mp3"},
        {"a dot dot in the folder", u"C:\\a\\..\\Music\\", u"x.mp3", u"C:\\Music\\x.mp3"},
        {"a name that begins with a dot", music, u"..x.mp3", u"C:\\Users\\me\\Music\\..x.mp3"},
        {"a name of a dot and a letter", music, u".x\\y.mp3", u"C:\\Users\\me\\Music\\.x\\y.mp3"},
        {"drives A and Z", u"A:\\lists\\", u"..\\x.mp3", u"A:\\x.mp3"},
        {"drive z in lower case", u"z:\\", u"\\x.mp3", u"z:\\x.mp3"},
        {"a name with a colon later", music, u"ab:c.mp3", u"C:\\Users\\me\\Music\\ab:c.mp3"},
        {"letters, a colon, one slash", music, u"http:/x", u"C:\\Users\\me\\Music\\http:\\x"},
        // Against the folder's drive or share.
        {"a backslash first: the drive", music, u"\\Music\\x.mp3", u"C:\\Music\\x.mp3"},
        {"a slash first: the drive", music, u"/x.mp3", u"C:\\x.mp3"},
        {"a backslash first: the share", u"\\\\nas\\media\\lists\\", u"\\Music\\x.mp3", u"\\\\nas\\media\\Music\\x.mp3"},
        {"relative on a share", u"\\\\nas\\media\\lists\\", u"..\\..\\..\\x.mp3", u"\\\\nas\\media\\x.mp3"},
        {"a share without its backslash: rooted", u"\\\\nas\\media", u"\\x.mp3", u"\\\\nas\\media\\x.mp3"},
        {"a share without its backslash: dot dot", u"\\\\nas\\media", u"..\\x.mp3", u"\\\\nas\\media\\x.mp3"},
        // Names in any script are units like any other.
        {"Cyrillic and CJK", music, u"\u041C\u0443\u0437\u044B\u043A\u0430\\\u8868.mp3",
         u"C:\\Users\\me\\Music\\\u041C\u0443\u0437\u044B\u043A\u0430\\\u8868.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The readable form comes first, for its message. It cannot tell one non-ASCII unit from
        // another, so the next line compares the units themselves.
        EXPECT_EQ(Narrow(Resolve(c.folder, c.entry)), Narrow(c.expected));
        EXPECT_EQ(Resolve(c.folder, c.entry), c.expected);
    }
}

// The path limit is the system's, on the name it makes: 259 units fit,
// 260 do not, counted after "." and "..", after the trailing dots and
// blanks it drops; a name a later ".." takes away does not count.
TEST(EntryPath, TheJoinedPathFitsItsRoomOrIsTooLong) {
    struct Case {
        const char* name;
        std::u16string folder, entry, expected;
    };
    // The folder takes 9 units and this name 250, which makes 259 and just fits; the "y" added in
    // the next case makes 260.
    const std::u16string fits(259 - 9, u'x');  // "C:\lists\" then the name
    // "C:\M" and a separator take 5 units. With a254 that makes 259, so a254 and a dot fits only
    // if the dot is dropped before counting, while a254 and "b." stays at 260. l256 alone reaches
    // 261, so it passes only where a later ".." takes it away.
    const std::u16string a254(254, u'a'), l256(256, u'L');
    // 253 units, which with the 5 before them leave room for one dot. The cases end this folder
    // name in two dots, of which one is dropped: keeping both would make 260 and be refused, and
    // dropping both would give 258 and another name. The "x" added in a later case uses up the
    // last free unit.
    const std::u16string live249 = std::u16string(249, u'p') + u"Live";  // "C:\M\" + it + "." is 259 units
    const std::vector<Case> cases = {
        {"259 units", u"C:\\lists\\", fits, u"C:\\lists\\" + fits},
        {"260 units", u"C:\\lists\\", fits + u"y", u"(too long)"},
        {"a long name a later dot dot takes away", u"C:\\M", l256 + u"\\..\\x.mp3", u"C:\\M\\x.mp3"},
        {"300 units taken away", u"C:\\lists\\", std::u16string(300, u'x') + u"\\..\\y", u"C:\\lists\\y"},
        {"a name that stays is counted", u"C:\\M", l256 + u"\\x\\..\\y", u"(too long)"},
        {"a trailing dot the system drops", u"C:\\M", a254 + u".", u"C:\\M\\" + a254},
        {"trailing dots and blanks the system drops", u"C:\\M", a254 + u". . ..", u"C:\\M\\" + a254},
        {"260 units without the dot", u"C:\\M", a254 + u"b.", u"(too long)"},
        {"one dot of a folder's name", u"C:\\M", u"Live..\\x.mp3", u"C:\\M\\Live.\\x.mp3"},
        {"a blank ending a folder's name stays", u"C:\\M", u"Live \\x.mp3", u"C:\\M\\Live \\x.mp3"},
        {"the last name's blanks", u"C:\\M", u"x.mp3  ", u"C:\\M\\x.mp3"},
        {"a trailing separator: one dot", u"C:\\M", u"Live..\\", u"C:\\M\\Live."},
        // At the limit, so that a name the system would not make (one dot
        // fewer, or a blank passed on) shows.
        {"a blank last name at the limit is dropped", u"C:\\M", live249 + u"..\\ ", u"C:\\M\\" + live249 + u"."},
        {"a trailing slash at the limit is a separator", u"C:\\M", live249 + u"../", u"C:\\M\\" + live249 + u"."},
        {"one unit over the limit", u"C:\\M", live249 + u"x..\\ ", u"(too long)"},
        {"the last name kept after dot dot loses its dots", u"C:\\M", u"x.mp3..\\y\\..", u"C:\\M\\x.mp3"},
        {"three dots are a name", u"C:\\M", u"...\\x.mp3", u"C:\\M\\..\\x.mp3"},
        {"a last name of dots keeps nothing", u"C:\\M", u"a\\...", u"C:\\M\\a"},
        {"a folder's dot dot past its root", u"C:\\a\\..\\..\\M", u"x.mp3", u"C:\\M\\x.mp3"},
        {"the root alone", u"C:\\M", u"..", u"C:"},
        {"an empty entry: the folder", u"C:\\M\\", u"", u"C:\\M"},
        {"a blank entry keeps nothing", u"C:\\M", u" ", u"C:\\M"},
        {"a last dot after a name's blank", u"C:\\M", u"x.mp3 \\.", u"C:\\M\\x.mp3"},
        {"a name of a letter and a dot is no dot dot", u"C:\\M", u"ab\\c.\\x.mp3", u"C:\\M\\ab\\c\\x.mp3"},
    };
    // The readable form is enough here: the expected texts are ASCII without a "?", so a stray
    // unit in the result still shows as a difference.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Narrow(Resolve(c.folder, c.entry)), Narrow(c.expected));
    }
    // Exact rooms: the name is written whole or not at all.
    EXPECT_EQ(Resolve(u"C:\\M", u"x", 6), u"C:\\M\\x");
    // The same path takes 6 units, so a room of 5 must give the special result and not a shortened
    // path.
    EXPECT_EQ(Resolve(u"C:\\M", u"x", 5), u"(too long)");
    // The ".." takes away "M" and leaves the drive without a backslash, two units in a room of
    // exactly two.
    EXPECT_EQ(Resolve(u"C:\\M", u"..", 2), u"C:");
    // A share's root cannot be taken away by "..", so its 11 units remain and do not fit in one.
    EXPECT_EQ(Resolve(u"\\\\nas\\media", u"..", 1), u"(too long)");
}

// Checks how the first few units decide an entry's form. Two separators make it absolute and one
// makes it rooted. A single letter and a colon name a drive, absolute if a separator follows and
// relative to that drive if not. Two or more letters need the full "://" to be a URL, so "ab:/" is
// a plain relative name.
TEST(EntryPath, TheFormOfAnEntry) {
    struct Case {
        std::u16string entry;
        EntryForm form;
    };
    // The characters next to the letter ranges are tried as drives: "@" and "[" lie just outside A
    // to Z, "`" and "{" just outside a to z. A range that is off by one at either end fails here.
    const std::vector<Case> cases = {
        {u"C:\\x", EntryForm::Absolute},       {u"z:/x", EntryForm::Absolute},
        {u"\\\\s\\x", EntryForm::Absolute},    {u"//s/x", EntryForm::Absolute},
        {u"C:x", EntryForm::DriveRelative},    {u"C:", EntryForm::DriveRelative},
        {u"\\x", EntryForm::Rooted},           {u"/x", EntryForm::Rooted},
        {u"https://x", EntryForm::Url},        {u"mms://x", EntryForm::Url},
        {u"ab://", EntryForm::Url},            {u"ab:x/", EntryForm::Relative},
        {u"A:\\x", EntryForm::Absolute},       {u"Z:x", EntryForm::DriveRelative},
        {u"a:/x", EntryForm::Absolute},        {u"@:\\x", EntryForm::Relative},
        {u"[:\\x", EntryForm::Relative},       {u"`:x", EntryForm::Relative},
        {u"{:x", EntryForm::Relative},         {u"C", EntryForm::Relative},
        {u"\\", EntryForm::Rooted},           {u"\\\\", EntryForm::Absolute},           {u"ab:/", EntryForm::Relative},
        {u"1http://x", EntryForm::Relative},   {u"://x", EntryForm::Relative},
        {u"x", EntryForm::Relative},           {u"", EntryForm::Relative},
        {u"\u00C9:\\x", EntryForm::Relative},  // no drive letter outside A to Z
    };
    for (const Case& c : cases) {
        // These cases have no name, so the entry itself labels a failure.
        SCOPED_TRACE(Narrow(c.entry));
        const std::vector<char16_t> entry = Exact(c.entry);
        EXPECT_EQ(ClassifyEntry(entry.data(), entry.size()), c.form);
    }
}

}  // namespace

// ---- The key a kept caption is found by -------------------------------------

namespace {

// The key's bytes, or "none" when there is no key; the byte after the key
// must be left as it was.
std::string KeyOf(const std::u16string* units, const std::string* ansi) {
    // One byte longer than the longest key, so that even a full key is followed by a byte to
    // check. NameKey takes a reference to an array of exactly kKeptKeyBytes, hence the cast in the
    // call.
    unsigned char key[kKeptKeyBytes + 1];
    std::memset(key, 0xEE, sizeof(key));
    const size_t length = NameKey(units != nullptr ? units->c_str() : nullptr, ansi != nullptr ? ansi->c_str() : nullptr,
                                  *reinterpret_cast<unsigned char(*)[kKeptKeyBytes]>(key));
    // "none" cannot be mistaken for a key, since the expected keys begin with "W" or "A".
    if (length == 0) return "none";
    EXPECT_LE(length, kKeptKeyBytes);
    // EXPECT_LE does not end the function, so this condition keeps a length that is too large from
    // reading outside the array.
    if (length < sizeof(key)) EXPECT_EQ(key[length], 0xEE) << "a byte past the key was written";
    // The length is passed because a UTF-16 key holds zero bytes: "C" is stored as 43 00.
    return std::string(reinterpret_cast<const char*>(key), length);
}

}  // namespace

TEST(NameKey, AKindByteThenTheNamesBytes) {
    struct Case {
        const char* name;
        // Chooses which of the two names is passed; the other goes in as null, and its column is
        // not used.
        bool wide;
        std::u16string units;
        std::string ansi;
        std::string key;  // "none": no key
    };
    // 3 + 256 = 259 units, whose key is 1 + 518 = 519 bytes. One unit more would take 521, no more
    // than the longest code-page key below, so that name is refused for its units and not for lack
    // of room.
    const std::u16string wide_259 = u"C:\\" + std::u16string(256, u'\x0416');
    // The zero bytes are added as single characters, since a literal added as a C string would end
    // at its first zero.
    std::string key_259 = std::string("W") + "C" + '\0' + ":" + '\0' + "\\" + '\0';
    for (int i = 0; i < 256; ++i) key_259 += "\x16\x04";
    // 3 + 517 = 520 bytes, so the key with its kind byte is 521 long.
    const std::string ansi_520 = "C:\\" + std::string(517, '\x82');
    const std::vector<Case> cases = {
        {"UTF-16, low byte first", true, u"C:\\\x0416", "", std::string("WC\0:\0\\\0\x16\x04", 9)},
        {"UTF-16 of 259 units", true, wide_259, "", key_259},
        {"UTF-16 of 260 units has none", true, wide_259 + u"x", "", "none"},
        {"UTF-16 empty has none", true, u"", "", "none"},
        {"a code-page path", false, u"", "C:\\a\xE9", "AC:\\a\xE9"},
        {"a code-page path of 520 bytes", false, u"", ansi_520, "A" + ansi_520},
        {"a code-page path of 521 bytes has none", false, u"", ansi_520 + "x", "none"},
        {"a code-page path empty has none", false, u"", "", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyOf(c.wide ? &c.units : nullptr, c.wide ? nullptr : &c.ansi), c.key);
    }
    // A UTF-16 name whose bytes are a code-page name's: the kind byte parts them.
    const std::u16string units = u"\x6261";
    // U+6261 with its low byte first is 61 62, the bytes of "ab", so without the kind byte both
    // names would share one key.
    const std::string ansi = "ab";
    EXPECT_EQ(KeyOf(&units, nullptr), "Wab");
    EXPECT_EQ(KeyOf(nullptr, &ansi), "Aab");
    EXPECT_EQ(KeyOf(nullptr, nullptr), "none");
}
