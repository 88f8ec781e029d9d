#!/usr/bin/env python3
"""Writes the demo's sample music library and its playlist.

    scripts/demo-library.py FOLDER WINDOWS_FOLDER

FOLDER gets music/ (fifteen small track files: a few kilobytes of filler
with, for most, a 128-byte ID3v1 trailer after it, for three an ID3v2 tag
before it and no trailer, one with no tag at all) and playlist.txt, one
Windows path per line (WINDOWS_FOLDER is FOLDER as the player sees it, e.g.
Z:\\work\\main\\build\\demo). Prints one line per track, in code page
1252 as the plug-in gives its captions: number, the caption the playlist
menu shows with the shipped settings (Captions=1: "Artist - Title" from
the best tag, else the path), path.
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
        if artist is None:
            caption = windows_path
        elif number in ID3V2_TRACKS:
            caption = artist + " - " + title
        else:  # the trailer's fields hold at most 30 characters
            caption = artist[:30] + " - " + title[:30]
        lines.append(windows_path)
        sys.stdout.buffer.write(("%d\t%s\t%s\n" % (number, caption, windows_path)).encode("cp1252"))
    with open(os.path.join(folder, "playlist.txt"), "w", newline="\r\n") as playlist:
        playlist.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
