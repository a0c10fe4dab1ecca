"""Reads daily log files as an outside viewer would and checks them line by line.

Usage: check_daily_log.py FILE EXPECTED_LINE [EXPECTED_LINE ...]
       check_daily_log.py --pattern FILE COUNT

The file must be UTF-16LE without a byte-order mark, every line "HH:MM:SS.mmm message" ended by
CR LF. With expected lines, the file must hold exactly those lines in that order. With
--pattern, it must hold COUNT well-formed lines, each of the form "HH:MM:SS.mmm writer T line N",
every (T, N) once. Prints what is wrong and exits 1, or exits 0.
"""
import re
import sys

LINE = re.compile(r"^([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3} (.*)$", re.S)


def read_lines(path):
    data = open(path, "rb").read()
    if data[:2] == b"\xff\xfe":
        sys.exit(f"{path}: starts with a byte-order mark")
    if len(data) % 2:
        sys.exit(f"{path}: odd number of bytes")
    text = data.decode("utf-16-le")
    if not text.endswith("\r\n"):
        sys.exit(f"{path}: does not end with CR LF")
    lines = text[:-2].split("\r\n")
    for line in lines:
        if not LINE.match(line) or "\r" in line or "\n" in line:
            sys.exit(f"{path}: malformed line {line!r}")
    return lines


def main(argv):
    if argv[1] == "--pattern":
        lines = read_lines(argv[2])
        count = int(argv[3])
        seen = set()
        for line in lines:
            m = re.fullmatch(r"\d\d:\d\d:\d\d\.\d{3} writer (\d+) line (\d+)", line)
            if not m or m.groups() in seen:
                sys.exit(f"bad or repeated line {line!r}")
            seen.add(m.groups())
        if len(seen) != count:
            sys.exit(f"{len(seen)} lines, expected {count}")
        return 0
    lines = read_lines(argv[1])
    expected = argv[2:]
    if lines != expected:
        sys.exit(f"lines {lines!r}\nexpected {expected!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
