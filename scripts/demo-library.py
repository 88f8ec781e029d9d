#!/usr/bin/env python3
"""Writes the demo's sample music library and its playlist.

    scripts/demo-library.py FOLDER WINDOWS_FOLDER

FOLDER gets music/ (fifteen small track files: a few kilobytes of filler
with, for most, a 128-byte ID3v1 trailer after it, for three an ID3v2 tag
before it and no trailer, one with no tag at all; then one file of each
other tag format: FLAC, Ogg Vorbis, Opus, M4A, WMA, WAV, AIFF, WavPack with
an APEv2 tag) and playlist.txt, one Windows path per line, and last an
internet stream with the "#EXTINF:" line that names it (WINDOWS_FOLDER is
FOLDER as the player sees it, e.g. Z:\\work\\main\\build\\demo). Prints
one line per entry, in code page 1252 as the plug-in gives its captions:
number, the caption the playlist menu shows with the shipped settings
(Captions=1: "Artist - Title" from the best tag, else the title the player
gives the entry, its file name for an untagged file), path.
"""
import os
import sys

# (file path under music/, artist, title, album, year, genre); artist None: no tag.
# The last three have an ID3v2 tag only (ID3V2_TRACKS), as today's taggers write.
TRACKS = [
    ("Nova Lantern/Glass Harbor.mp3", "Nova Lantern", "Glass Harbor", "Tidewater", "2001", 17),
    ("Nova Lantern/Paper Satellites.mp3", "Nova Lantern", "Paper Satellites", "Tidewater", "2001", 17),
    ("The Quiet Engines/Copper Rain.mp3", "The Quiet Engines", "Copper Rain", "Low Gear", "1998", 13),
    ("Mira Solvang/Lighthouse Keeper.mp3", "Mira Solvang", "Lighthouse Keeper", "North Shore", "2003", 8),
    ("Mira Solvang/Salt and Cedar.mp3", "Mira Solvang", "Salt and Cedar", "North Shore", "2003", 8),
    ("Dust Parade/Fourteen Bicycles.mp3", "Dust Parade", "Fourteen Bicycles", "Rust Belt", "1996", 17),
    ("Ondrej Kalina Trio/Night Tram.mp3", "Ondrej Kalina Trio", "Night Tram", "Blue Hours", "1999", 8),
    ("untagged-field-recording.mp3", None, None, None, None, 0),
    ("Velvet Orchard/Slow Comet.mp3", "Velvet Orchard", "Slow Comet", "Orbit Songs", "2002", 24),
    ("Compilations/Songs from the Harbour Festival, Live Recordings 1994-2004/"
     "Disc 2 - Evening Stage/07 - Harbour Lights (Extended Live Version).mp3",
     "Ash and Willow", "Harbour Lights (Live)", "Harbour Festival", "2004", 12),
    ("Kite Theory/Static Bloom.mp3", "Kite Theory", "Static Bloom", "Signals", "2004", 52),
    ("Ruth Ammerlaan/Winter Orchard Waltz.mp3", "Ruth Ammerlaan", "Winter Orchard Waltz", "Quiet Rooms", "2000", 32),
    ("Sol Ensemble/Ljos i myrkri.mp3", "S\u00f3l Ensemble", "Lj\u00f3s \u00ed myrkri", "Vetur", "2019", 8),
    ("Cafe Muller/Creme Brulee.mp3", "Caf\u00e9 M\u00fcller", "Cr\u00e8me Br\u00fbl\u00e9e \u201cLive\u201d",
     "Dessert", "2021", 8),
    ("Lumen Drift/Northbound Light.mp3", "Lumen Drift", "Northbound Light (Single Edit, 2024 Remaster)",
     "Northbound", "2024", 52),
]
ID3V2_TRACKS = {13: 4, 14: 3, 15: 4}  # track number: ID3v2 version (2.4 in UTF-8, 2.3 in UTF-16)


def field(text, width):
    data = text.encode("latin-1")[:width]
    return data + b"\0" * (width - len(data))


def trailer(artist, title, album, year, genre):
    tag = (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30)
           + field(year, 4) + field("Trackpick demo", 30) + bytes([genre]))
    assert len(tag) == 128
    return tag


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v2(version, artist, title, album):
    """An ID3v2.3 tag in UTF-16 or an ID3v2.4 tag in UTF-8, with padding."""
    def frame(name, text):
        data = b"\x03" + text.encode("utf-8") if version == 4 else b"\x01" + text.encode("utf-16")
        size = syncsafe(len(data)) if version == 4 else len(data).to_bytes(4, "big")
        return name + size + b"\0\0" + data
    frames = frame(b"TPE1", artist) + frame(b"TIT2", title) + frame(b"TALB", album) + bytes(256)
    return b"ID3" + bytes([version, 0, 0]) + syncsafe(len(frames)) + frames


def le(n, width):
    return n.to_bytes(width, "little")


def be(n, width):
    return n.to_bytes(width, "big")


def vorbis_comments(artist, title):
    comments = [("ARTIST=" + artist).encode("utf-8"), ("TITLE=" + title).encode("utf-8")]
    vendor = b"Trackpick demo"
    return (le(len(vendor), 4) + vendor + le(len(comments), 4)
            + b"".join(le(len(c), 4) + c for c in comments))


def ogg_pages(packets, serial=0x7D):
    """Ogg pages of one stream, one packet per page (small packets)."""
    pages = b""
    for sequence, packet in enumerate(packets):
        lacing = bytes([255] * (len(packet) // 255) + [len(packet) % 255])
        pages += (b"OggS\0" + bytes([2 if sequence == 0 else 0]) + bytes(8) + le(serial, 4) + le(sequence, 4)
                  + bytes(4) + bytes([len(lacing)]) + lacing + packet)
    return pages


def box(kind, payload):
    return be(8 + len(payload), 4) + kind + payload


def chunk(kind, data, big_endian=False):
    size = be(len(data), 4) if big_endian else le(len(data), 4)
    return kind + size + data + (b"\0" if len(data) % 2 else b"")


def utf16le(text):
    return text.encode("utf-16-le") + b"\0\0"


def other_format(kind, artist, title, body):
    """A track file of another tag format, with `body` standing in for its audio."""
    if kind == "flac":
        return (b"fLaC" + b"\0" + be(34, 3) + bytes(34)
                + b"\x84" + be(len(vorbis_comments(artist, title)), 3) + vorbis_comments(artist, title) + body)
    if kind == "ogg":
        return ogg_pages([b"\x01vorbis" + bytes(23), b"\x03vorbis" + vorbis_comments(artist, title) + b"\x01", body])
    if kind == "opus":
        return ogg_pages([b"OpusHead\x01\x02" + bytes(9), b"OpusTags" + vorbis_comments(artist, title), body])
    if kind == "m4a":
        def item(name, text):
            return box(name, box(b"data", be(1, 4) + bytes(4) + text.encode("utf-8")))
        meta = bytes(4) + box(b"hdlr", bytes(25)) + box(b"ilst", item(b"\xa9ART", artist) + item(b"\xa9nam", title))
        return (box(b"ftyp", b"M4A " + bytes(4) + b"M4A mp42isom") + box(b"mdat", body)
                + box(b"moov", box(b"udta", box(b"meta", meta))))
    if kind == "wma":
        header_guid = bytes.fromhex("3026b2758e66cf11a6d900aa0062ce6c")
        content_guid = bytes.fromhex("3326b2758e66cf11a6d900aa0062ce6c")
        strings = utf16le(title) + utf16le(artist)
        data = le(len(utf16le(title)), 2) + le(len(utf16le(artist)), 2) + bytes(6) + strings
        content = content_guid + le(24 + len(data), 8) + data
        return header_guid + le(30 + len(content), 8) + le(1, 4) + b"\x01\x02" + content + body
    if kind == "wav":
        info = b"INFO" + chunk(b"IART", artist.encode("cp1252") + b"\0") + chunk(b"INAM", title.encode("cp1252") + b"\0")
        chunks = chunk(b"fmt ", bytes(16)) + chunk(b"data", body) + chunk(b"LIST", info)
        return b"RIFF" + le(4 + len(chunks), 4) + b"WAVE" + chunks
    if kind == "aiff":
        chunks = (chunk(b"COMM", bytes(18), True) + chunk(b"NAME", title.encode("utf-8"), True)
                  + chunk(b"AUTH", artist.encode("utf-8"), True) + chunk(b"SSND", body, True))
        return b"FORM" + be(4 + len(chunks), 4) + b"AIFF" + chunks
    if kind == "wv":
        def item(key, text):
            value = text.encode("utf-8")
            return le(len(value), 4) + le(0, 4) + key + b"\0" + value
        items = item(b"Artist", artist) + item(b"Title", title)
        footer = b"APETAGEX" + le(2000, 4) + le(len(items) + 32, 4) + le(2, 4) + bytes(12)
        return b"wvpk" + body + items + footer
    raise ValueError(kind)


# (file path under music/, format, artist, title): one track of each other format.
OTHER_FORMATS = [
    ("Glass Harbor Live/Tidewater Suite.flac", "flac", "Nova Lantern", "Tidewater Suite (Live)"),
    ("Field Notes/Morning Ferry.ogg", "ogg", "Isla Marr", "Morning Ferry"),
    ("Field Notes/Evening Ferry.opus", "opus", "Isla Marr", "Evening Ferry"),
    ("Signals/Relay.m4a", "m4a", "Kite Theory", "Relay"),
    ("Old Rips/Paper Lanterns.wma", "wma", "Dust Parade", "Paper Lanterns"),
    ("Studio Takes/Ceilidh Take 3.wav", "wav", "Ruth Ammerlaan", "Ceilidh (Take 3)"),
    ("Studio Takes/Harmonium Drone.aiff", "aiff", "Mira Solvang", "Harmonium Drone"),
    ("Lossless/Copper Rain (Hi-Res).wv", "wv", "The Quiet Engines", "Copper Rain (Hi-Res)"),
]
# (file path under music/, artist, title): names the code page 1252 cannot
# hold (another script; full-width punctuation in place of the characters
# a file name may not have), tagged in ID3v2.4 with texts it can show. The
# player's winamp.m3u names no file for them; its winamp.m3u8 does.
UNICODE_NAMES = [
    ("\u0417\u0432\u0451\u0437\u0434\u043d\u044b\u0439 \u043f\u0443\u0442\u044c/"
     "\u041d\u043e\u0447\u043d\u043e\u0439 \u043f\u0430\u0440\u043e\u043c.mp3", "Zvezdny Put", "Nochnoy Parom"),
    ("Night Owls \uff5c Harbour Lights\uff1a Live\uff1f.mp3", "Night Owls", "Harbour Lights: Live?"),
]
STREAM = ("http://radio.example.org:8000/harbour", "Harbour Radio - Live Folk Hour")


def main():
    folder, windows_folder = sys.argv[1], sys.argv[2].rstrip("\\")
    lines = []
    for number, (name, artist, title, album, year, genre) in enumerate(TRACKS, start=1):
        path = os.path.join(folder, "music", *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Filler that does not end in "TAG" by chance: stands in for audio.
        body = bytes((number * 37 + i) % 251 for i in range(4096))
        with open(path, "wb") as track:
            if number in ID3V2_TRACKS:
                track.write(id3v2(ID3V2_TRACKS[number], artist, title, album) + body)
            else:
                track.write(body)
                if artist is not None:
                    track.write(trailer(artist, title, album, year, genre))
        windows_path = windows_folder + "\\music\\" + name.replace("/", "\\")
        if artist is None:  # the title the player gives it: its file name
            caption = os.path.splitext(os.path.basename(path))[0]
        elif number in ID3V2_TRACKS:
            caption = artist + " - " + title
        else:  # the trailer's fields hold at most 30 characters
            caption = artist[:30] + " - " + title[:30]
        lines.append(windows_path)
        sys.stdout.buffer.write(("%d\t%s\t%s\n" % (number, caption, windows_path)).encode("cp1252"))
    for number, (name, kind, artist, title) in enumerate(OTHER_FORMATS, start=len(TRACKS) + 1):
        path = os.path.join(folder, "music", *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        body = bytes((number * 37 + i) % 251 for i in range(4096))
        with open(path, "wb") as track:
            track.write(other_format(kind, artist, title, body))
        windows_path = windows_folder + "\\music\\" + name.replace("/", "\\")
        lines.append(windows_path)
        sys.stdout.buffer.write(("%d\t%s - %s\t%s\n" % (number, artist, title, windows_path)).encode("cp1252"))
    for number, (name, artist, title) in enumerate(UNICODE_NAMES, start=len(TRACKS) + len(OTHER_FORMATS) + 1):
        path = os.path.join(folder, "music", *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        body = bytes((number * 37 + i) % 251 for i in range(4096))
        with open(path, "wb") as track:
            track.write(id3v2(4, artist, title, "Far Away") + body)
        windows_path = windows_folder + "\\music\\" + name.replace("/", "\\")
        lines.append(windows_path)
        sys.stdout.buffer.write(("%d\t%s - %s\t%s\n" % (number, artist, title, windows_path)).encode("cp1252", "replace"))
    url, stream_title = STREAM
    lines.append("#EXTINF:-1," + stream_title)
    lines.append(url)
    number = len(TRACKS) + len(OTHER_FORMATS) + len(UNICODE_NAMES) + 1
    sys.stdout.buffer.write(("%d\t%s\t%s\n" % (number, stream_title, url)).encode("cp1252"))
    # UTF-8: the player runs as a Unicode build.
    with open(os.path.join(folder, "playlist.txt"), "w", newline="\r\n", encoding="utf-8") as playlist:
        playlist.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
