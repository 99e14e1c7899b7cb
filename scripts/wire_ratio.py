#!/usr/bin/env python3
"""Prints each transfer in a kv73sim log against its wire time: the time from
the accepted connect reply's last byte to the last reply's last byte, over the
time all bytes of the requests and replies in that span take on the line at
ten bits a byte.

Usage: wire_ratio.py LOG [BAUD]
"""
import sys

CMD_READ_BLOCK, CMD_CONNECT, RSP_CONNECT = 3, 7, 8


def fields(line):
    words = line.split()
    return int(words[0]), words[1], dict(w.split("=", 1) for w in words[2:] if "=" in w)


def transfers(lines):
    found = []
    for line in lines:
        time, event, values = fields(line)
        frame = bytes.fromhex(values.get("bytes", ""))
        if len(frame) < 2:
            continue
        command = frame[1]
        if event == "tx" and command == RSP_CONNECT and len(frame) > 5 and frame[5] == 1:
            found.append({"name": "?", "start": time, "end": time, "bytes": 0})
            continue
        if not found or command in (CMD_CONNECT, RSP_CONNECT):
            continue
        t = found[-1]
        if event == "rx":
            if t["name"] == "?":
                t["name"] = "upload" if command == CMD_READ_BLOCK else "download"
            t["bytes"] += int(values["len"])
        elif event in ("tx", "stray"):
            t["bytes"] += int(values["len"])
            t["end"] = time
    return found


def main(path, baud=38400):
    with open(path) as f:
        for t in transfers(f):
            total = (t["end"] - t["start"]) / 1e6
            wire = t["bytes"] * 10 / baud
            print(f"{t['name']:9} {total:7.3f} s, wire time {wire:7.3f} s, ratio {total / wire:5.3f} (target 1.05 or less)")


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    main(sys.argv[1], *(int(a) for a in sys.argv[2:]))
