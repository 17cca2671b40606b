#!/usr/bin/env python3
"""Packs the PNG icons into win32_app.ico, every image kept as PNG.

ImageMagick stores only the 256-pixel entry of an .ico as PNG, so the file is written here instead.
Run from anywhere after changing an icon, then commit the result:
    python3 host/config/make_icon.py
"""

import struct
import sys
from pathlib import Path

SIZES = (16, 24, 32, 48, 64, 256)
HERE = Path(__file__).resolve().parent
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(size: int) -> bytes:
    path = HERE / "icons" / f"icon-{size}.png"
    data = path.read_bytes()
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"{path}: not a PNG file")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if (width, height) != (size, size):
        sys.exit(f"{path}: {width}x{height}, expected {size}x{size}")
    if (depth, colour_type) != (8, 6):
        sys.exit(f"{path}: not 32-bit RGBA (bit depth {depth}, colour type {colour_type})")
    return data


def pack_icon(images: list[tuple[int, bytes]]) -> bytes:
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, png in images:
        side = size % 256  # 256 is written as 0
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        blobs += png
        offset += len(png)
    return header + entries + blobs


def main() -> None:
    target = HERE / "win32_app.ico"
    target.write_bytes(pack_icon([(size, read_png(size)) for size in SIZES]))
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
