#!/usr/bin/env python3
"""Writes the small PNG files that the picture tests decode: one 3 x 2
picture stored in several colour types, and some broken files."""
import struct
import zlib

# 0xAARRGGBB, top row first.
PIXELS = [
    [0xFFFF0000, 0xFF00FF00, 0x800000FF],
    [0xFFFFFFFF, 0xFF000000, 0x00000000],
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, bit_depth, colour_type, rows, extra=b"", interlace=0):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, interlace)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def rgba_rows():
    return [b"".join(struct.pack(">BBBB", p >> 16 & 255, p >> 8 & 255, p & 255, p >> 24)
                     for p in row) for row in PIXELS]


def palette_file():
    colours = sorted({p for row in PIXELS for p in row})
    plte = b"".join(struct.pack(">BBB", c >> 16 & 255, c >> 8 & 255, c & 255) for c in colours)
    trns = bytes(c >> 24 for c in colours)
    rows = [bytes(colours.index(p) for p in row) for row in PIXELS]
    return png(3, 2, 8, 3, rows, chunk(b"PLTE", plte) + chunk(b"tRNS", trns))


def interlaced_file():
    # Adam7 with a 3 x 2 picture: pass 1 holds (0,0), pass 4 (2,0), pass 6
    # (1,0), pass 7 the second row; passes 2, 3 and 5 are empty.
    rgba = rgba_rows()
    pixel = lambda x, y: rgba[y][4 * x:4 * x + 4]
    passes = [pixel(0, 0), pixel(2, 0), pixel(1, 0), rgba[1]]
    raw = b"".join(b"\x00" + row for row in passes)
    header = struct.pack(">IIBBBBB", 3, 2, 8, 6, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


rgba = png(3, 2, 8, 6, rgba_rows())
write("rgba.png", rgba)
write("palette.png", palette_file())
write("interlaced.png", interlaced_file())
# Grey, 16 bits a sample, opaque: black, white, white / black.
write("gray16.png", png(2, 1, 16, 0, [struct.pack(">HH", 0, 0xFFFF)]))
# Claims 100000 x 100000 pixels of which it holds one row.
write("huge.png", png(100000, 100000, 8, 0, [bytes(100000)]))
write("truncated.png", rgba[:len(rgba) // 2])
bad_crc = bytearray(rgba)
bad_crc[30] ^= 0xFF  # inside the IHDR chunk
write("badCrc.png", bytes(bad_crc))
