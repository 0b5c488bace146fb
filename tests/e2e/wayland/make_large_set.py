#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes to stdout a set text as large as the editor holds (16,777,215
characters less a little): the marker, then "name=value" fields of
twenty-odd bytes, as the benchmarks' large set. Always the same bytes."""
import sys

EDITOR_LIMIT = 16_777_215


def main():
    size = EDITOR_LIMIT - 64
    fields = ["main_setting;"]
    length = len(fields[0])
    state = 12345
    while length < size:
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        field = "InpStep%u=%u.%02u;" % (state % 100000, (state >> 8) % 1000000, state % 100)
        fields.append(field)
        length += len(field)
    sys.stdout.write("".join(fields))


if __name__ == "__main__":
    main()
