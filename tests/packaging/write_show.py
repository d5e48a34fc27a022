#!/usr/bin/env python3
"""Writes a small show file (three cues, one comment with an umlaut) for the
packaging tests: python3 write_show.py OUT.LMR"""
import struct
import sys

SIGNATURE = b"LUMORA Data!\r\r\n\x1a" + bytes(16)


def cue(kind, time, target, param, level, flags, comment):
    text = comment.encode("cp850").ljust(20, b" ")
    return struct.pack("<BiHBBB20sH", kind, time, target, param, level, flags, text, 0)


with open(sys.argv[1], "wb") as f:
    f.write(SIGNATURE + bytes(7 * 32))
    f.write(cue(2, 20, 0x0003, 0, 0, 0, "Start"))    # DISS AB
    f.write(cue(3, 45, 0x0004, 0, 5, 0, "M\u00fcde"))  # FADE C
    f.write(cue(2, 160, 0x0003, 0, 0, 0, "Ende"))
