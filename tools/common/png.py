"""PNG files for the asset scripts: 8-bit RGBA (or RGB), no filtering, zlib level 9. The
options never change, so the same pixels always give the same bytes and a regenerated
asset only shows in git when its picture did."""
import struct
import zlib


def _chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def save_rows(path, w, h, rows, alpha=True):
    """`rows`: h byte strings of w pixels each, 4 bytes a pixel (3 without alpha)."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0))
    png += _chunk(b"IDAT", zlib.compress(raw, 9))
    png += _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_png(path, size, pixel):
    """A square RGBA picture; pixel(x, y) is asked at each pixel's centre."""
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            row += bytes(pixel(x + 0.5, y + 0.5))
        rows.append(row)
    save_rows(path, size, size, rows)


def size(path):
    """(width, height) from the header alone."""
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def read_rgba(path):
    """(width, height, rows) of a picture as save_rows writes it with alpha: each row its
    RGBA bytes, the filter byte dropped (nothing here writes filtered rows)."""
    with open(path, "rb") as f:
        data = f.read()
    i, idat, w, h = 8, b"", 0, 0
    while i < len(data):
        n = struct.unpack(">I", data[i:i + 4])[0]
        kind = data[i + 4:i + 8]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", data[i + 8:i + 16])
        elif kind == b"IDAT":
            idat += data[i + 8:i + 8 + n]
        i += 12 + n
    raw = zlib.decompress(idat)
    stride = w * 4 + 1
    return w, h, [raw[r * stride + 1:(r + 1) * stride] for r in range(h)]
