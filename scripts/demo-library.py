#!/usr/bin/env python3
"""Writes the demo's sample music library and its playlist.

    scripts/demo-library.py FOLDER WINDOWS_FOLDER

FOLDER gets music/ (a dozen small track files: a few kilobytes of filler,
then, for most, a 128-byte ID3v1 trailer) and playlist.txt, one Windows
path per line (WINDOWS_FOLDER is FOLDER as the player sees it, e.g.
Z:\\work\\main\\build\\demo). Prints one line per track: number, caption
the playlist menu should show, path.

The artist field ends in " - ": the menu's caption is the artist text
directly followed by the title text.
"""
import os
import sys

# (file path under music/, artist, title, album, year, genre); artist None: no tag.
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
]


def field(text, width):
    data = text.encode("latin-1")[:width]
    return data + b"\0" * (width - len(data))


def trailer(artist, title, album, year, genre):
    tag = (b"TAG" + field(title, 30) + field(artist + " - ", 30) + field(album, 30)
           + field(year, 4) + field("Trackpick demo", 30) + bytes([genre]))
    assert len(tag) == 128
    return tag


def main():
    folder, windows_folder = sys.argv[1], sys.argv[2].rstrip("\\")
    lines = []
    for number, (name, artist, title, album, year, genre) in enumerate(TRACKS, start=1):
        path = os.path.join(folder, "music", *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Filler that does not end in "TAG" by chance: stands in for audio.
        body = bytes((number * 37 + i) % 251 for i in range(4096))
        with open(path, "wb") as track:
            track.write(body)
            if artist is not None:
                track.write(trailer(artist, title, album, year, genre))
        windows_path = windows_folder + "\\music\\" + name.replace("/", "\\")
        caption = windows_path if artist is None else (artist + " - ")[:30] + title[:30]
        lines.append(windows_path)
        print("%d\t%s\t%s" % (number, caption, windows_path))
    with open(os.path.join(folder, "playlist.txt"), "w", newline="\r\n") as playlist:
        playlist.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
