#!/usr/bin/python3
"""Track files tagged by real tools, and the caption each must get.

Writes into DIR a small MP3 (lame) tagged by Debian's tools: mutagen (its
mid3v2 command and the library), eyeD3, id3v2 and lame, in several tag
versions and text encodings; files of the other formats written and tagged
by flac and metaflac, oggenc and vorbiscomment, opusenc, ffmpeg (FLAC, Ogg,
Opus, M4A with AAC and ALAC, WMA, WAV, AIFF, WavPack), wavpack and the
mutagen library; and DIR/expected.txt: one line per file, its name, a TAB,
and the caption in code page 1252 as hex. The caption is what mutagen
reads of the file's own tags (the ID3v2 tag at the start, else the
format's: Vorbis comments, MP4 items, ASF's author and title, an ID3 chunk,
an APEv2 tag; the first value of the artist and the title), turned into
code page 1252 by the plug-in's rules; for WAV INFO and AIFF text chunks,
which mutagen does not read, what ffprobe reads; else the ID3v1 trailer's
fields; else nothing (the caption is then the title the player gives the
file, its name).

    make_real_tags.py DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import wave

import json

import mutagen
from mutagen.apev2 import APEv2, APENoHeaderError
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


def first(values):
    """The first value of a tag's field, as text; '' when there is none."""
    if values is None:
        return ''
    if isinstance(values, (list, tuple)):
        values = values[0] if values else ''
    if hasattr(values, 'text') and not isinstance(values, str):
        values = values.text[0] if isinstance(values.text, list) and values.text else values.text
    return str(values).split('\0', 1)[0]


def id3_fields(tag):
    artist = first(tag['TPE1'].text) if 'TPE1' in tag else ''
    title = first(tag['TIT2'].text) if 'TIT2' in tag else ''
    return artist, title


def ffprobe_fields(path, artist_key):
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format_tags', '-of', 'json', path],
                         check=True, stdout=subprocess.PIPE).stdout
    tags = {k.lower(): v for k, v in json.loads(out).get('format', {}).get('tags', {}).items()}
    return tags.get(artist_key, ''), tags.get('title', '')


def format_fields(path):
    """The artist and title of the file's own format, as mutagen (or, for
    WAV INFO and AIFF text chunks, ffprobe) reads them."""
    kind = mutagen.File(path)
    name = type(kind).__name__ if kind is not None else ''
    tags = kind.tags if kind is not None else None
    if name in ('FLAC', 'OggVorbis', 'OggOpus', 'OggFLAC') and tags is not None:
        return first(tags.get('artist')), first(tags.get('title'))
    if name == 'MP4' and tags is not None:
        return first(tags.get('\xa9ART')), first(tags.get('\xa9nam'))
    if name == 'ASF' and tags is not None:
        return first(tags.get('Author')), first(tags.get('Title'))
    if name in ('WAVE', 'AIFF'):
        if tags is not None and (id3_fields(tags)[0] or id3_fields(tags)[1]):
            return id3_fields(tags)
        return ffprobe_fields(path, 'artist' if name == 'WAVE' else 'author')
    return '', ''


def ape_fields(path):
    try:
        tag = APEv2(path)
    except APENoHeaderError:
        return '', ''
    lower = {k.lower(): v for k, v in tag.items()}
    def text(key):
        value = lower.get(key)
        return str(value).split('\0', 1)[0] if value is not None and value.kind == 0 else ''
    return text('artist'), text('title')


def expected_caption(path):
    artist = title = b''
    sources = []
    try:
        sources.append(id3_fields(ID3(path, load_v1=False)))
    except ID3NoHeaderError:
        pass
    sources.append(format_fields(path))
    sources.append(ape_fields(path))
    for source_artist, source_title in sources:
        artist, title = field_text(source_artist), field_text(source_title)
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

    # No tag at all: the title the player gives it.
    copy('untagged.mp3')

    # The other formats, by their own tools.
    def other(name):
        made.append(name)
        return os.path.join(out, name)

    run('flac', '--silent', '-f', '--tag=ARTIST=Nova Lantern', '--tag=TITLE=Tidewater \u00c9t\u00e9', '-o',
        other('flac-tool.flac'), wav)
    run('flac', '--silent', '-f', '--picture=' + png, '--tag=ARTIST=Picture Band', '--tag=TITLE=Behind the Cover',
        '-o', other('flac-picture.flac'), wav)
    shutil.copyfile(os.path.join(out, 'flac-tool.flac'), other('metaflac.flac'))
    run('metaflac', '--remove-all-tags', '--import-picture-from=' + png, '--set-tag=artist=Mira Solvang',
        '--set-tag=title=\u6771\u4eac Harbour', os.path.join(out, 'metaflac.flac'))
    run('oggenc', '-Q', '-a', 'Isla Marr', '-t', 'Morning Ferry \u2013 Live', '-o', other('oggenc.ogg'), wav)
    shutil.copyfile(os.path.join(out, 'oggenc.ogg'), other('vorbiscomment.ogg'))
    run('vorbiscomment', '-w', '-t', 'TITLE=Rewritten \u00fcber', '-t', 'ARTIST=Dust Parade',
        os.path.join(out, 'vorbiscomment.ogg'))
    run('opusenc', '--quiet', '--artist', 'Kite Theory', '--title', 'Relay \u00c5', wav, other('opusenc.opus'))
    run('wavpack', '-q', '-y', '-w', 'Artist=The Quiet Engines', '-w', 'Title=Copper Rain \u00bd', wav, '-o',
        other('wavpack.wv'))
    for name, codec in (('ffmpeg.flac', []), ('ffmpeg.ogg', []), ('ffmpeg.opus', []), ('ffmpeg-aac.m4a', ['-c:a', 'aac']),
                        ('ffmpeg-alac.m4a', ['-c:a', 'alac']), ('ffmpeg.wma', []), ('ffmpeg.wav', []),
                        ('ffmpeg.aiff', []), ('ffmpeg.wv', [])):
        key = 'author' if name.endswith('.aiff') else 'artist'
        run('ffmpeg', '-v', 'error', '-y', '-i', wav, *codec, '-metadata', key + '=Ruth \u00c5mmerlaan',
            '-metadata', 'title=' + name + ' \u201cTake\u201d', other(name))

    # The mutagen library on the same formats: a FLAC, an Ogg Vorbis, an M4A,
    # a WMA; an ID3 chunk in WAV and in AIFF; an APEv2 tag on an MP3.
    from mutagen.asf import ASF
    from mutagen.flac import FLAC
    from mutagen.mp4 import MP4
    from mutagen.oggvorbis import OggVorbis
    shutil.copyfile(os.path.join(out, 'flac-tool.flac'), other('mutagen.flac'))
    f = FLAC(os.path.join(out, 'mutagen.flac'))
    f['ARTIST'] = ['First Flac', 'Second Flac']
    f['TITLE'] = ['  Padded \u03a9 Title  ']
    f.save()
    shutil.copyfile(os.path.join(out, 'oggenc.ogg'), other('mutagen.ogg'))
    f = OggVorbis(os.path.join(out, 'mutagen.ogg'))
    f['artist'] = ['Lumen Drift']
    f['title'] = ['Northbound ' * 20]
    f.save()
    shutil.copyfile(os.path.join(out, 'ffmpeg-aac.m4a'), other('mutagen.m4a'))
    f = MP4(os.path.join(out, 'mutagen.m4a'))
    f['\xa9ART'] = ['Caf\u00e9 M\u00fcller']
    f['\xa9nam'] = ['Cr\u00e8me Br\u00fbl\u00e9e']
    f.save()
    shutil.copyfile(os.path.join(out, 'ffmpeg.wma'), other('mutagen.wma'))
    f = ASF(os.path.join(out, 'mutagen.wma'))
    f['Author'] = ['S\u00f3l Ensemble']
    f['Title'] = ['Lj\u00f3s \u00ed myrkri']
    f.save()
    for name, module in (('mutagen-id3.wav', 'wave'), ('mutagen-id3.aiff', 'aiff')):
        source = 'ffmpeg.wav' if name.endswith('.wav') else 'ffmpeg.aiff'
        shutil.copyfile(os.path.join(out, source), other(name))
        f = mutagen.File(os.path.join(out, name))
        if f.tags is None:
            f.add_tags()
        f.tags.add(TPE1(encoding=3, text=['Chunk Band']))
        f.tags.add(TIT2(encoding=3, text=['Chunk Song ' + module]))
        f.save()
    path = copy('mutagen-apev2.mp3')
    ape = APEv2()
    ape['Artist'] = 'Ape Artist'
    ape['TITLE'] = 'Ape \u00e6 Title'
    ape.save(path)

    # A long value in every format, written by mutagen: 600 blanks before
    # the artist, and a title over 512 bytes of UTF-8 with a character of
    # two bytes at every place, so that the field is the value's first 128
    # characters after its blanks, not those of a fixed prefix.
    from mutagen.oggopus import OggOpus
    from mutagen.wavpack import WavPack
    long_artist = ' ' * 600 + 'L\u00e4nger Artist'
    long_title = '\u00e9' * 300 + ' Title'
    for name, source, kind in (('long.flac', 'flac-tool.flac', FLAC), ('long.ogg', 'oggenc.ogg', OggVorbis),
                               ('long.opus', 'opusenc.opus', OggOpus), ('long.wv', 'wavpack.wv', WavPack)):
        shutil.copyfile(os.path.join(out, source), other(name))
        f = kind(os.path.join(out, name))
        f['ARTIST'] = [long_artist]
        f['TITLE'] = [long_title]
        f.save()
    shutil.copyfile(os.path.join(out, 'ffmpeg-aac.m4a'), other('long.m4a'))
    f = MP4(os.path.join(out, 'long.m4a'))
    f['\xa9ART'] = [long_artist]
    f['\xa9nam'] = [long_title]
    f.save()
    shutil.copyfile(os.path.join(out, 'ffmpeg.wma'), other('long.wma'))
    f = ASF(os.path.join(out, 'long.wma'))
    f['Author'] = [long_artist]
    f['Title'] = [long_title]
    f.save()
    for name, source in (('long.wav', 'ffmpeg.wav'), ('long.aiff', 'ffmpeg.aiff')):
        shutil.copyfile(os.path.join(out, source), other(name))
        f = mutagen.File(os.path.join(out, name))
        if f.tags is None:
            f.add_tags()
        f.tags.add(TPE1(encoding=3, text=[long_artist]))
        f.tags.add(TIT2(encoding=1, text=[long_title]))
        f.save()
    path = copy('long-apev2.mp3')
    ape = APEv2()
    ape['Artist'] = long_artist
    ape['Title'] = long_title
    ape.save(path)

    with open(os.path.join(out, 'expected.txt'), 'w') as f:
        for name in made:
            f.write('%s\t%s\n' % (name, expected_caption(os.path.join(out, name)).hex()))


if __name__ == '__main__':
    main()
