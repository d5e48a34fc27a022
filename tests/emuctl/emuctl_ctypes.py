#!/usr/bin/env python3
"""Calls libemuctl.so from Python through its C ABI and checks the frames.

Usage: emuctl_ctypes.py PATH/TO/libemuctl.so

The expected frame words below were worked out by hand from the command
rules; the 25-byte frames are built here from the data-track rules (one
asynchronous character per byte, each logical bit as the nibble 0x3 or 0x5),
independently of the library's own symbol table.

A library built with AddressSanitizer needs the ASan runtime loaded first;
the script then restarts itself with it preloaded.
"""
import ctypes
import os
import re
import subprocess
import sys


def asan_runtime_needed(lib):
    try:
        out = subprocess.run(["ldd", lib], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    m = re.search(r"libasan\.so[.\d]*\s*=>\s*(\S+)", out)
    return m.group(1) if m else None


def ensure_asan_preloaded(lib):
    runtime = asan_runtime_needed(lib)
    if runtime is None or "libasan" in os.environ.get("LD_PRELOAD", ""):
        return
    env = dict(os.environ)
    env["LD_PRELOAD"] = runtime + (":" + env["LD_PRELOAD"] if env.get("LD_PRELOAD") else "")
    # The interpreter itself is not built for leak checking.
    env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    os.execve(sys.executable, [sys.executable] + sys.argv, env)


def character_nibbles(value):
    """One byte as an asynchronous character: start 0, data LSB first, stop 1."""
    bits = [0] + [(value >> k) & 1 for k in range(8)] + [1]
    return [0x5 if b else 0x3 for b in bits]


def frame_of(word):
    nibbles = character_nibbles(0xFF)  # the preamble
    for shift in (24, 16, 8, 0):
        nibbles += character_nibbles((word >> shift) & 0xFF)
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, 50, 2))


failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    lib_path = os.path.abspath(sys.argv[1])
    ensure_asan_preloaded(lib_path)

    lib = ctypes.CDLL(lib_path)
    lib.EMUCTL_INIT.argtypes = []
    lib.EMUCTL_INIT.restype = None
    lib.EMUCTL_CMD.argtypes = [ctypes.c_char_p]
    lib.EMUCTL_CMD.restype = None
    lib.EMUCTL_VERSION.argtypes = []
    lib.EMUCTL_VERSION.restype = ctypes.c_uint16
    lib.EMUCTL_GET25.argtypes = [ctypes.POINTER(ctypes.c_uint8)]
    lib.EMUCTL_GET25.restype = None

    def get25():
        buf = (ctypes.c_uint8 * 25)()
        lib.EMUCTL_GET25(buf)
        return bytes(buf)

    # The frame of the documented example, byte for byte.
    r0001 = bytes.fromhex("35 55 55 55 55 35 33 35 33 55 33 33 33 33 35 33 33 35 33 55 33 33 35 35 55")
    check("encoder self-check", frame_of(0x910090D0), r0001)

    check("version", lib.EMUCTL_VERSION(), 97)

    # Freshly loaded, no INIT: the first idle frame, pair A/B at tray 0.
    # 0xE2010100: bytes sum 0xE4, nibbles 4 + 14 = 18, checksum -18 mod 16 = 0xE.
    check("idle frame at load", get25(), frame_of(0xE20101E0))

    lib.EMUCTL_INIT()
    steps = [
        # R0001: A lit, 0x91009000; sum 0x21, 2 + 1 = 3, checksum 0xD.
        ("R0001", 0x910090D0),
        # N05: free rate 5, rate code 3 in bits 12..15, 0xF0003000; sum 0x20 -> 0xE.
        ("N05", 0xF00030E0),
        # P150: B at 0x50 = 80, pair A/B sends 1 and 81: 0xE2015100; sum 0x34 -> 0x9.
        ("P150", 0xE2015190),
        # K0001 without digits: dark and light 10, 0x41A0A000; sum 0x81 -> 0x7.
        ("K0001", 0x41A0A070),
        # M000F: relays in frame order 0x7, rate code 3 stays: 0xF7003000; sum 0x27 -> 0x7.
        ("M000F", 0xF7003070),
        # H00015 with A lit: A goes dark, rate digit 5 gives nibble 3: 0x10003000;
        # sum 0x40 -> 0xC.
        ("H00015", 0x100030C0),
    ]
    for cmd, word in steps:
        lib.EMUCTL_CMD(cmd.encode("ascii"))
        check(cmd, get25(), frame_of(word))

    # Q queues nothing: the idle sequence goes on from where it was after INIT,
    # at pair A/B, now with B at 80: 0xE2015100 as above.
    lib.EMUCTL_CMD(b"Q")
    check("idle after Q", get25(), frame_of(0xE2015190))
    # Next idle frame: pair C/D at 0, 0xE3010100; sum 0xE5, 5 + 14 = 19 -> 0xD.
    check("idle C/D", get25(), frame_of(0xE30101D0))

    # Several commands wait in order.
    lib.EMUCTL_INIT()
    lib.EMUCTL_CMD(b"R8000")  # 0x90009008: sum 0x28 -> 0x6
    lib.EMUCTL_CMD(b"S0001")  # 0xC1E0C000: sum 0x261 -> 0x61, 6 + 1 = 7 -> 0x9
    check("first of two", get25(), frame_of(0x90009068))
    check("second of two", get25(), frame_of(0xC1E0C090))

    if failures:
        for f in failures:
            print("FAIL", f)
        return 1
    print("libemuctl C ABI: all frames as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
