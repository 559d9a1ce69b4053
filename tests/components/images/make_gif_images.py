#!/usr/bin/env python3
"""Writes the GIF pictures of the decoder tests and, beside each, the pixels they show (".rgba":
width * height * 4 bytes, top row first; uncovered and transparent pixels are 0 0 0 0).

    (cd tests/components/images && python3 make_gif_images.py)
"""
import random
import struct


def lzw(indices, min_code_size, clear_when_full):
    """LZW codes of the indices packed into data sub-blocks."""
    clear, stop = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, held = bytearray(), 0, 0

    def emit(code, width):
        nonlocal bits, held
        bits |= code << held
        held += width
        while held >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            held -= 8

    def reset():
        return {(i,): i for i in range(clear)}, stop + 1, min_code_size + 1

    table, nxt, width = reset()
    emit(clear, width)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w], width)
        if nxt < 4096:
            table[wk] = nxt
            nxt += 1
            if nxt == (1 << width) + 1 and width < 12:
                width += 1
        if nxt == 4096 and clear_when_full:
            emit(clear, width)
            table, nxt, width = reset()
        w = (k,)
    emit(table[w], width)
    emit(stop, width)
    if held:
        out.append(bits & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")


def table_bytes(colours):
    size = 2
    while size < len(colours):
        size *= 2
    padded = colours + [(0, 0, 0)] * (size - len(colours))
    return b"".join(bytes(c) for c in padded), size.bit_length() - 2


def write(name, screen, global_colours, frames, version=b"89a"):
    """frames: dicts with left, top, w, h, indices (row by row), and optionally colours (a local
    table), interlace, transparent, clear_when_full, min_code_size."""
    sw, sh = screen
    data = bytearray(b"GIF" + version + struct.pack("<HH", sw, sh))
    if global_colours:
        gt, gsize = table_bytes(global_colours)
        data += bytes([0x80 | gsize, 0, 0]) + gt
    else:
        data += bytes([0, 0, 0])
    pixels = bytearray(sw * sh * 4)
    for n, f in enumerate(frames):
        if f.get("transparent") is not None:
            data += b"\x21\xF9\x04" + bytes([1]) + b"\0\0" + bytes([f["transparent"], 0])
        data += b"\x21\xFE\x05hello\x00"  # a comment, skipped
        flags = 0
        colours = global_colours
        local = b""
        if f.get("colours"):
            local, lsize = table_bytes(f["colours"])
            flags |= 0x80 | lsize
            colours = f["colours"]
        rows = list(range(f["h"]))
        if f.get("interlace"):
            flags |= 0x40
            rows = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, f["h"], step)]
        data += b"\x2C" + struct.pack("<HHHH", f["left"], f["top"], f["w"], f["h"]) + bytes([flags]) + local
        stored = [f["indices"][y * f["w"] + x] for y in rows for x in range(f["w"])]
        data += lzw(stored, f.get("min_code_size", 8), f.get("clear_when_full", True))
        if n == 0:
            for y in range(f["h"]):
                for x in range(f["w"]):
                    i = f["indices"][y * f["w"] + x]
                    if i == f.get("transparent"):
                        continue
                    at = ((f["top"] + y) * sw + f["left"] + x) * 4
                    pixels[at:at + 4] = bytes(colours[i]) + b"\xFF"
    data += b"\x3B"
    open(name + ".gif", "wb").write(data)
    open(name + ".rgba", "wb").write(pixels)


def main():
    rnd = random.Random(7)
    four = [(0, 0, 0), (255, 255, 255), (200, 30, 40), (20, 90, 220)]
    w, h = 20, 13
    write("gif_global", (w, h), four, [dict(left=0, top=0, w=w, h=h, min_code_size=2,
                                            indices=[(x // 3 + y // 2) % 4 for y in range(h) for x in range(w)])],
          version=b"87a")
    sixteen = [(i * 16, 255 - i * 16, (i * 53) % 256) for i in range(16)]
    w, h = 19, 17
    write("gif_interlaced_local", (w, h), four,
          [dict(left=0, top=0, w=w, h=h, colours=sixteen, interlace=True, transparent=3, min_code_size=4,
                indices=[(x * y + x) % 16 for y in range(h) for x in range(w)])])
    write("gif_offset", (16, 12), four,
          [dict(left=5, top=4, w=8, h=5, min_code_size=2, indices=[(x + y) % 4 for y in range(5) for x in range(8)])])
    palette = [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(256)]
    w, h = 90, 90
    noise = [rnd.randrange(256) for _ in range(w * h)]
    # Enough codes to fill the table: once with a clear code each time, once going on with it full;
    # a second image follows, which is not shown.
    write("gif_noise_clear", (w, h), palette, [dict(left=0, top=0, w=w, h=h, indices=noise),
                                               dict(left=0, top=0, w=2, h=2, indices=[0, 1, 2, 3])])
    write("gif_noise_full", (w, h), palette, [dict(left=0, top=0, w=w, h=h, indices=noise, clear_when_full=False)])


main()
