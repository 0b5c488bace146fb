#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the set editor's lines of the Pellamar process with the given pid,
as the accessibility bus reports them: every non-blank line followed by
CR LF, as a write puts them in a file, so that they compare with the
expected set file.

  editor.py PID"""
import sys

import pyatspi


def find_editor(node):
    states = node.getState()
    if (node.getRole() == pyatspi.ROLE_TEXT
            and states.contains(pyatspi.STATE_EDITABLE)
            and states.contains(pyatspi.STATE_MULTI_LINE)):
        return node
    for child in node:
        if child is not None:
            found = find_editor(child)
            if found is not None:
                return found
    return None


def set_lines(text):
    # The editor keeps a paragraph separator inside a line as a picture of
    # its own, which the bus reports as an object replacement character.
    text = text.replace("\ufffc", "\u2029")
    lines = [line.encode() for line in text.split("\n")]
    # Blank: nothing left once every byte of 32 or less is trimmed.
    return b"".join(line + b"\r\n" for line in lines
                    if line.strip(bytes(range(33))))


def main():
    pid = int(sys.argv[1])
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            editor = find_editor(app)
            if editor is not None:
                sys.stdout.buffer.write(set_lines(editor.queryText().getText(0, -1)))
                return 0
    print(f"no set editor of process {pid} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
