#!/usr/bin/python3
"""Track files tagged by real tools, and the caption each must get.

Writes into DIR a small MP3 (lame) tagged by Debian's tools: mutagen (its
mid3v2 command and the library), eyeD3, id3v2 and lame, in several tag
versions and text encodings, and DIR/expected.txt: one line per file, its
name, a TAB, and the caption in code page 1252 as hex. The caption is what
mutagen reads of the file's ID3v2 tag (ID3(path, load_v1=False), the first
value of TPE1 and TIT2), turned into code page 1252 by the plug-in's rules;
else the ID3v1 trailer's fields; else nothing (the caption is the path).

    make_real_tags.py DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import wave

from mutagen.id3 import APIC, ID3, ID3NoHeaderError, TIT2, TPE1

FIELD_LIMIT = 128


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def field_text(value):
    """One field by the plug-in's rules: control characters as blanks,
    blanks dropped at both ends, each character in code page 1252 or "?",
    cut to 128 bytes, trailing blanks dropped."""
    text = ''.join(' ' if ord(c) < 32 else c for c in value).strip(' ')
    out = b''
    for c in text:
        try:
            b = c.encode('cp1252') if ord(c) <= 0xFFFF else b'?'
        except UnicodeEncodeError:
            b = b'?'
        if len(out) + len(b) > FIELD_LIMIT:
            break
        out += b
    return out.rstrip(b' ')


def join(artist, title):
    return artist + b' - ' + title if artist and title else artist or title


def expected_caption(path):
    artist = title = b''
    try:
        tag = ID3(path, load_v1=False)
        if 'TPE1' in tag and tag['TPE1'].text:
            artist = field_text(str(tag['TPE1'].text[0]))
        if 'TIT2' in tag and tag['TIT2'].text:
            title = field_text(str(tag['TIT2'].text[0]))
    except ID3NoHeaderError:
        pass
    if artist or title:
        return join(artist, title)
    with open(path, 'rb') as f:
        data = f.read()
    trailer = data[-128:] if len(data) >= 128 else b''
    if trailer[:3] != b'TAG':
        return b''
    def v1(field):
        return field.split(b'\0', 1)[0].rstrip(b' ')
    return join(v1(trailer[33:63]), v1(trailer[3:33]))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    wav = os.path.join(out, 'silence.wav')
    with wave.open(wav, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b'\0\0' * 4000)
    base = os.path.join(out, 'base.mp3')
    run('lame', '--quiet', '-b', '32', wav, base)
    png = os.path.join(out, 'cover.png')
    with open(png, 'wb') as f:  # a PNG signature and header, then filler: lame checks only the start
        f.write(b'\x89PNG\r\n\x1a\n' + struct.pack('>I', 13) + b'IHDR' + bytes(17) + bytes(150 * 1024))

    made = []

    def copy(name):
        path = os.path.join(out, name)
        shutil.copyfile(base, path)
        made.append(name)
        return path

    # lame: ID3v1 and ID3v2.3 together, v2 only, v1 only, UTF-16, a cover.
    made.append('lame-both.mp3')
    run('lame', '--quiet', '--add-id3v2', '--tt', 'Glass Harbor', '--ta', 'Nova Lantern', wav,
        os.path.join(out, 'lame-both.mp3'))
    made.append('lame-v2-only-latin1.mp3')
    run('lame', '--quiet', '--id3v2-only', '--id3v2-latin1', '--tt', 'Caf\u00e9 Noir', '--ta', 'Bj\u00f8rn', wav,
        os.path.join(out, 'lame-v2-only-latin1.mp3'))
    made.append('lame-v2-utf16.mp3')
    run('lame', '--quiet', '--id3v2-only', '--id3v2-utf16', '--tt', '\u6771\u4eac \u201cNight\u201d',
        '--ta', '\u00c6lfric \u20ac', wav, os.path.join(out, 'lame-v2-utf16.mp3'))
    made.append('lame-v1-only.mp3')
    run('lame', '--quiet', '--id3v1-only', '--tt', 'Copper Rain', '--ta', 'The Quiet Engines', wav,
        os.path.join(out, 'lame-v1-only.mp3'))
    made.append('lame-cover.mp3')
    run('lame', '--quiet', '--id3v2-only', '--ti', png, '--tt', 'Behind the Cover', '--ta', 'Picture Band', wav,
        os.path.join(out, 'lame-cover.mp3'))
    made.append('lame-long-title.mp3')
    run('lame', '--quiet', '--add-id3v2', '--tt', 'A Very Long Title ' * 12, '--ta', 'Long Artist', wav,
        os.path.join(out, 'lame-long-title.mp3'))

    # mid3v2: its own defaults (ID3v2.4, UTF-8), then ISO-8859-1 text.
    run('mid3v2', '-a', 'Mira Solvang', '-t', 'Lighthouse \u00c5keeper \U0001f3b5', copy('mid3v2-default.mp3'))
    run('mid3v2', '-a', 'Dust Parade', '-t', 'Fourteen Bicycles', copy('mid3v2-plain.mp3'))

    # The mutagen library: both versions, every encoding, several values,
    # a picture written before the text frames.
    for version in (3, 4):
        for encoding in (0, 1, 2, 3):
            if version == 3 and encoding in (2, 3):
                continue  # 2.3 has no UTF-16BE or UTF-8
            path = copy('mutagen-v2.%d-enc%d.mp3' % (version, encoding))
            tag = ID3()
            text = 'Caf\u00e9' if encoding == 0 else 'Caf\u00e9 \u03a9 \u0101'
            tag.add(TPE1(encoding=encoding, text=[text]))
            tag.add(TIT2(encoding=encoding, text=['Title %d.%d' % (version, encoding)]))
            tag.save(path, v2_version=version, v1=0)
    path = copy('mutagen-values.mp3')
    tag = ID3()
    tag.add(TPE1(encoding=3, text=['First Artist', 'Second Artist']))
    tag.add(TIT2(encoding=3, text=['  Padded Title  ']))
    tag.save(path, v2_version=4, v1=0)
    path = copy('mutagen-picture.mp3')
    tag = ID3()
    tag.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=b'\x89PNG' + bytes(200 * 1024)))
    tag.add(TPE1(encoding=1, text=['Kite Theory']))
    tag.add(TIT2(encoding=1, text=['Static Bloom']))
    tag.save(path, v2_version=3, v1=0)
    path = copy('mutagen-v1-too.mp3')
    tag = ID3()
    tag.add(TPE1(encoding=3, text=['Ruth Ammerlaan']))
    tag.add(TIT2(encoding=3, text=['Winter Orchard Waltz']))
    tag.save(path, v2_version=4, v1=2)

    # eyeD3: ID3v2.3 and 2.4 in each encoding it writes.
    for version, encoding in (('2.3', 'latin1'), ('2.3', 'utf16'), ('2.4', 'utf8'), ('2.4', 'utf16-be'),
                              ('2.4', 'utf16')):
        path = copy('eyed3-v%s-%s.mp3' % (version, encoding))
        artist = 'Ondrej Kalina Trio' if encoding == 'latin1' else 'Ond\u0159ej Kalina Trio'
        run('eyeD3', '--quiet', '--no-color', '--to-v' + version, '--encoding', encoding, '-a', artist,
            '-t', 'Night Tram %s' % encoding, path)

    # id3v2 (id3lib): ID3v2.3 with ISO-8859-1 text, with and without ID3v1.
    run('id3v2', '-a', 'Velvet Orchard', '-t', 'Slow Comet', copy('id3v2-both.mp3'))
    run('id3v2', '-2', '-a', 'Ash and Willow', '-t', 'Harbour Lights (Live)', copy('id3v2-v2-only.mp3'))

    # No tag at all: the path.
    copy('untagged.mp3')

    with open(os.path.join(out, 'expected.txt'), 'w') as f:
        for name in made:
            f.write('%s\t%s\n' % (name, expected_caption(os.path.join(out, name)).hex()))


if __name__ == '__main__':
    main()
