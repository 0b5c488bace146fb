#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Answers the Wayland checks' questions about the Pellamar process with the
given pid through the accessibility bus.

  atspi_query.py lines PID          the set editor's lines: every non-blank
                                    line followed by CR LF, as a write puts
                                    them in a file, to compare with the
                                    expected set file
  atspi_query.py window PID REGEX   succeeds while a window of the program
                                    has a matching title
  atspi_query.py focused PID        the text of the focused text field
  atspi_query.py size PID REGEX     "width height" of the first window of
                                    the program with a matching title
  atspi_query.py press PID NAME     presses the enabled button of that name
"""
import re
import sys

import pyatspi


def find_editor(node):
    if (node.getRole() == pyatspi.ROLE_TEXT
            and node.getState().contains(pyatspi.STATE_MULTI_LINE)):
        return node
    if node.getRole() in SKIPPED_ROLES:
        return None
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


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def lines(app):
    editor = find_editor(app)
    if editor is None:
        return 1
    sys.stdout.buffer.write(set_lines(editor.queryText().getText(0, -1)))
    return 0


def window(app, pattern):
    for frame in app:
        if (frame is not None and re.search(pattern, frame.name or "")
                and frame.getState().contains(pyatspi.STATE_SHOWING)):
            return 0
    return 1


# Lists and tables of the file chooser hold one object per cell: no text
# field is inside them.
SKIPPED_ROLES = {pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
                 pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST_BOX}


def find_focused_text(node):
    if node.getState().contains(pyatspi.STATE_FOCUSED):
        try:
            return node.queryText()
        except NotImplementedError:
            pass
    if node.getRole() in SKIPPED_ROLES:
        return None
    for child in node:
        if child is not None:
            found = find_focused_text(child)
            if found is not None:
                return found
    return None


def focused(app):
    for frame in app:
        if frame is not None and frame.getState().contains(pyatspi.STATE_ACTIVE):
            text = find_focused_text(frame)
            if text is not None:
                print(text.getText(0, -1))
                return 0
    return 1


def size(app, pattern):
    for frame in app:
        if frame is not None and re.search(pattern, frame.name or ""):
            extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(extents.width, extents.height)
            return 0
    return 1


def find_button(node, name):
    # The caption's blanks, which only space the picture, may or may not be
    # in the name.
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name.strip() == name.strip():
        return node
    if node.getRole() in SKIPPED_ROLES:
        return None
    for child in node:
        if child is not None:
            found = find_button(child, name)
            if found is not None:
                return found
    return None


def press(app, name):
    for frame in app:
        button = find_button(frame, name) if frame is not None else None
        if button is not None and button.getState().contains(pyatspi.STATE_ENABLED):
            return 0 if button.queryAction().doAction(0) else 1
    print(f"no enabled button {name!r}", file=sys.stderr)
    return 1


def main():
    command, pid, *args = sys.argv[1:]
    app = application(int(pid))
    if app is None:
        print(f"process {pid} is not on the accessibility bus", file=sys.stderr)
        return 1
    return {"lines": lines, "window": window, "focused": focused,
            "size": size, "press": press}[command](app, *args)


if __name__ == "__main__":
    sys.exit(main())
