#!/usr/bin/env python3
"""Writes resources/trackpick.ico: one 32x32 32-bit image, a playlist with a note."""
import struct
import sys

SIZE = 32


def pixel(x, y):
    """Colour (b, g, r, a) at x, y, with y counted from the top."""
    # Rounded dark square as background.
    inside = 1 <= x <= 30 and 1 <= y <= 30
    corner = (x in (1, 30)) and (y in (1, 30))
    if not inside or corner:
        return (0, 0, 0, 0)
    colour = (60, 40, 30, 255)
    # Three playlist lines on the left, the middle one highlighted.
    for row, highlighted in ((7, False), (13, True), (19, False)):
        if row <= y <= row + 2 and 5 <= x <= 16:
            colour = (40, 200, 250, 255) if highlighted else (220, 220, 220, 255)
    # A note on the right: stem and head.
    if 23 <= x <= 24 and 6 <= y <= 22:
        colour = (250, 250, 250, 255)
    if 24 <= x <= 27 and 6 <= y <= 8:
        colour = (250, 250, 250, 255)
    if (x - 21) ** 2 + (y - 23) ** 2 <= 8:
        colour = (250, 250, 250, 255)
    return colour


def main(path):
    rows = []
    for y in reversed(range(SIZE)):  # bitmap rows run bottom to top
        rows.append(b"".join(bytes(pixel(x, y)) for x in range(SIZE)))
    xor_bits = b"".join(rows)
    and_mask = bytes(SIZE * 4)  # alpha channel carries transparency
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(xor_bits) + len(and_mask), 0, 0, 0, 0)
    image = header + xor_bits + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + image)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/trackpick.ico")
