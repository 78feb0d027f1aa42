#!/usr/bin/python3
"""Decodes an RPC III time-history file from its published layout, without
the library, and prints what it holds.

    /usr/bin/python3 tests/data/exchange/check_rpc.py FILE

Layout: a header of 128-byte entries (keyword in 32 bytes, value in 96, each
NUL-terminated) in NUM_HEADER_BLOCKS blocks of 512 bytes, then the data: for
each group of PTS_PER_GROUP points, for each channel, PTS_PER_GROUP signed
16-bit little-endian integers; a value is the integer times SCALE.CHAN_k.

Output, one item a line:
    key <keyword> <value>           every header entry
    points <n>                      FRAMES * PTS_PER_FRAME
    value <channel> <point> <v>     every value (%.9g), channels from 1
Faults go to standard error and the exit status is 1.
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    keys = {}
    at = 0
    blocks = None
    while True:
        if at + 128 > len(data):
            sys.exit("header runs past the end")
        k = data[at:at + 32].split(b"\0")[0].decode("latin-1")
        v = data[at + 32:at + 128].split(b"\0")[0].decode("latin-1")
        at += 128
        if k:
            keys[k] = v
        if k == "NUM_HEADER_BLOCKS":
            blocks = int(v)
        if blocks is not None and at >= blocks * 512:
            break
        if not k and blocks is not None:
            at = blocks * 512
            break
    for k in sorted(keys):
        print("key", k, keys[k])
    if keys.get("FORMAT") not in ("BINARY", "BINARY_IEEE_LITTLE_END"):
        sys.exit("not little-endian binary data")
    channels = int(keys["CHANNELS"])
    points = int(keys["FRAMES"]) * int(keys["PTS_PER_FRAME"])
    group = int(keys["PTS_PER_GROUP"])
    print("points", points)
    scales = [float(keys["SCALE.CHAN_%d" % c]) for c in range(1, channels + 1)]
    start = blocks * 512
    groups = (points + group - 1) // group
    need = start + groups * channels * group * 2
    if len(data) < need:
        sys.exit("data runs past the end: %d < %d" % (len(data), need))
    for c in range(channels):
        for i in range(points):
            g, j = divmod(i, group)
            offset = start + ((g * channels + c) * group + j) * 2
            (n,) = struct.unpack("<h", data[offset:offset + 2])
            print("value", c + 1, i, "%.9g" % (n * scales[c]))


if __name__ == "__main__":
    main(sys.argv[1])
