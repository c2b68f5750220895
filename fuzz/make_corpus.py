#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus: valid response frames, alone, in
pairs, behind garbage and at the extreme lengths, each behind one byte that
picks the chunk sizes."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def frame(kind, length):
    payload = bytes((i * 37 + 11) & 0xFF for i in range(length + 4))
    return bytes([0xAA, 0x55, 0xFF, 0xFF, 0xFF, length, kind]) + payload


status = frame(27, 42)
parameters = bytes.fromhex("aa55ffffff0418 0064 0096 0096 044c")
seeds = {
    "status": b"\x07" + status,
    "parameters": b"\x03" + parameters,
    "two_frames": b"\x50" + status + parameters,
    "garbage_before": b"\x02" + bytes.fromhex("00aa55ffffff0102aa") + status,
    "zero_length": b"\x05" + bytes.fromhex("aa55ffffff00") + parameters,
    "longest": b"\x4f" + frame(0x42, 255),
    "shortest_unknown_type": b"\x01" + frame(0x05, 1),
}
os.makedirs(HERE, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
