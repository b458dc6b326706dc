#!/usr/bin/env python3
"""Reads a picture file without the drawing layer and prints pixels, to check what the layer wrote.

Usage: probe_image.py FILE X Y [X Y ...]
Prints "WIDTH HEIGHT" and then one line "A R G B" (decimal) per probe. PNG and BMP are decoded here with the
standard library only; JPEG through djpeg (libjpeg-turbo-progs), which is not part of the layer.
"""
import struct
import subprocess
import sys
import zlib


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", None
    palette, trns = None, None
    while pos < len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in " + ctype.decode())
        if ctype == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0:
                raise ValueError("only 8-bit, non-interlaced pictures are probed")
        elif ctype == b"PLTE":
            palette = body
        elif ctype == b"tRNS":
            trns = body
        elif ctype == b"IDAT":
            idat += body
        elif ctype == b"IEND":
            break
        pos += 12 + length
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ftype, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 0xFF
            elif ftype == 2:
                line[x] = (line[x] + b) & 0xFF
            elif ftype == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 0xFF
        rows.append(line)
        prev = line

    def pixel(x, y):
        px = rows[y][x * channels:(x + 1) * channels]
        if color == 6:
            return px[3], px[0], px[1], px[2]
        if color == 2:
            return 255, px[0], px[1], px[2]
        if color == 4:
            return px[1], px[0], px[0], px[0]
        if color == 0:
            return 255, px[0], px[0], px[0]
        idx = px[0]
        alpha = trns[idx] if trns and idx < len(trns) else 255
        return alpha, palette[3 * idx], palette[3 * idx + 1], palette[3 * idx + 2]

    return width, height, pixel


def read_bmp(data):
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    off, = struct.unpack("<I", data[10:14])
    hsize, width, height, planes, bpp, comp = struct.unpack("<IiiHHI", data[14:34])
    masks = None
    if comp == 3:
        masks = struct.unpack("<IIII", data[54:70]) if hsize >= 56 else struct.unpack("<III", data[54:66]) + (0,)
    top_down = height < 0
    height = abs(height)
    stride = ((width * bpp + 31) // 32) * 4

    def channel(value, mask):
        if not mask:
            return None
        shift = (mask & -mask).bit_length() - 1
        bits = bin(mask).count("1")
        return ((value & mask) >> shift) * 255 // ((1 << bits) - 1)

    def pixel(x, y):
        row = y if top_down else height - 1 - y
        at = off + row * stride
        if bpp == 24:
            b, g, r = data[at + 3 * x:at + 3 * x + 3]
            return 255, r, g, b
        if bpp == 32:
            value, = struct.unpack("<I", data[at + 4 * x:at + 4 * x + 4])
            if masks:
                a = channel(value, masks[3])
                return (255 if a is None else a), channel(value, masks[0]), channel(value, masks[1]), channel(value, masks[2])
            return 255, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
        raise ValueError("depth %d is not probed" % bpp)

    return width, height, pixel


def read_jpeg(path):
    ppm = subprocess.run(["djpeg", "-pnm", path], check=True, stdout=subprocess.PIPE).stdout
    parts = ppm.split(maxsplit=4)
    if parts[0] != b"P6":
        raise ValueError("djpeg gave no colour picture")
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4]

    def pixel(x, y):
        at = 3 * (y * width + x)
        return 255, pixels[at], pixels[at + 1], pixels[at + 2]

    return width, height, pixel


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        width, height, pixel = read_png(data)
    elif data[:2] == b"BM":
        width, height, pixel = read_bmp(data)
    elif data[:3] == b"\xff\xd8\xff":
        width, height, pixel = read_jpeg(path)
    else:
        raise SystemExit("unknown format")
    print(width, height)
    coords = [int(v) for v in sys.argv[2:]]
    for x, y in zip(coords[0::2], coords[1::2]):
        print(*pixel(x, y))


if __name__ == "__main__":
    main()
