"""Small picture files written byte by byte, so the test needs no imaging library:
PNG (every colour type, interlaced), GIF (frames with every disposal), BMP and TIFF.
Pixels are lists of rows of (r, g, b, a) tuples."""

import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def png(pixels, colour_type, interlaced=False, deep=False):
    """colour_type 0 grey, 2 RGB, 3 palette (tRNS from alpha), 4 grey + alpha, 6 RGBA.
    deep: 16 bits a sample, each 8-bit level widened with a low byte of its own
    (pixels then hold 16-bit levels)."""
    height, width = len(pixels), len(pixels[0])
    palette = []
    if colour_type == 3:
        for row in pixels:
            for p in row:
                if p not in palette:
                    palette.append(p)
        assert len(palette) <= 256

    def sample(p):
        if deep:
            return b"".join(struct.pack(">H", v) for v in sample_values(p))
        r, g, b, a = p
        if colour_type == 0:
            return bytes([r])
        if colour_type == 2:
            return bytes([r, g, b])
        if colour_type == 3:
            return bytes([palette.index(p)])
        if colour_type == 4:
            return bytes([r, a])
        return bytes([r, g, b, a])

    def sample_values(p):
        r, g, b, a = p
        return {0: (r,), 2: (r, g, b), 4: (r, a), 6: (r, g, b, a)}[colour_type]

    def rows(xs, ys):
        out = b""
        for y in ys:
            out += b"\0" + b"".join(sample(pixels[y][x]) for x in xs)
        return out

    if interlaced:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if len(xs) and len(ys):
                raw += rows(xs, ys)
    else:
        raw = rows(range(width), range(height))
    out = b"\x89PNG\r\n\x1a\n"
    out += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16 if deep else 8, colour_type, 0, 0,
                                       1 if interlaced else 0))
    if colour_type == 3:
        out += _chunk(b"PLTE", b"".join(bytes(p[:3]) for p in palette))
        out += _chunk(b"tRNS", bytes(p[3] for p in palette))
    out += _chunk(b"IDAT", zlib.compress(raw, 9))
    out += _chunk(b"IEND", b"")
    return out


def _lzw_uncompressed(indices):
    """Image data in 9-bit codes with a clear code before the table would widen them:
    valid LZW that any decoder reads, though nothing is compressed."""
    clear, end = 256, 257
    codes = [clear]
    run = 0
    for index in indices:
        if run == 250:
            codes.append(clear)
            run = 0
        codes.append(index)
        run += 1
    codes.append(end)
    bits, count, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    blocks = b""
    for i in range(0, len(data), 255):
        part = bytes(data[i:i + 255])
        blocks += bytes([len(part)]) + part
    return bytes([8]) + blocks + b"\0"


def _colour_table(colours):
    size = 2
    while size < len(colours):
        size *= 2
    bits = size.bit_length() - 2
    table = b"".join(bytes(c) for c in colours) + b"\0\0\0" * (size - len(colours))
    return bits, table


def gif(width, height, screen_colours, frames):
    """frames: dicts with left, top, width, height, indices (rows of colour indices),
    and optionally disposal, delay, transparent (index), colours (a local table),
    interlaced, control (False: no graphics control extension)."""
    bits, table = _colour_table(screen_colours)
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | 0x70 | bits, 0, 0) + table
    for f in frames:
        if f.get("control", True):
            transparent = f.get("transparent")
            packed = (f.get("disposal", 0) << 2) | (1 if transparent is not None else 0)
            out += b"\x21\xF9\x04" + struct.pack("<BHB", packed, f.get("delay", 0),
                                                 transparent or 0) + b"\0"
        flags = 0
        local = b""
        if "colours" in f:
            local_bits, local = _colour_table(f["colours"])
            flags |= 0x80 | local_bits
        rows = f["indices"]
        if f.get("interlaced"):
            flags |= 0x40
            order = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2))
                     for y in range(start, len(rows), step)]
            rows = [rows[y] for y in order]
        out += b"\x2C" + struct.pack("<HHHHB", f["left"], f["top"], f["width"], f["height"],
                                     flags) + local
        out += _lzw_uncompressed([i for row in rows for i in row])
    return out + b"\x3B"


def bmp(pixels):
    """24-bit, bottom-up, uncompressed."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    data = b""
    for row in reversed(pixels):
        line = b"".join(bytes([b, g, r]) for r, g, b, _ in row)
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0,
                         0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0,
                               14 + len(header)) + header + data


def tiff(pixels):
    """8-bit RGB, one uncompressed strip, little-endian."""
    height, width = len(pixels), len(pixels[0])
    data = b"".join(bytes([r, g, b]) for row in pixels for r, g, b, _ in row)
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, None), (259, 3, 1, 1),
               (262, 3, 1, 2), (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, height),
               (279, 4, 1, len(data)), (284, 3, 1, 1)]
    directory_at = 8
    directory_size = 2 + 12 * len(entries) + 4
    bits_at = directory_at + directory_size
    data_at = bits_at + 6
    out = b"II*\0" + struct.pack("<I", directory_at) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_at
        elif tag == 273:
            value = data_at
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8) + data
    return out


def with_exif_orientation(jpeg, orientation):
    """The JPEG with an APP1 EXIF block holding only the orientation tag."""
    tiff_block = b"MM\0*" + struct.pack(">I", 8) + struct.pack(">H", 1) + struct.pack(
        ">HHIHH", 274, 3, 1, orientation, 0) + struct.pack(">I", 0)
    body = b"Exif\0\0" + tiff_block
    return jpeg[:2] + b"\xFF\xE1" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]
