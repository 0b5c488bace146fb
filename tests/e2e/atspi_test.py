# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole job done the way a screen reader does it, over AT-SPI.

Started by tests/e2e/atspi.sh once the program runs on the accessibility
bus. Finds the window and its controls by role and name, presses the
buttons through their actions, types the file name into the chooser's
text field, and reads the editor's lines and the progress back.

Usage: atspi_test.py SET_TEXT_FILE EXPECTED_SET_FILE TARGET_FILE
"""
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 10.0


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # the tree changes under us while windows come and go
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: timed out waiting for {what}")
        time.sleep(0.1)


failures = []


def check(condition, message, go_on=False):
    """Stops at a failure, or with go_on notes it and goes on to the end."""
    if condition:
        print(f"ok: {message}")
        return
    print(f"FAIL: {message}")
    failures.append(message)
    if not go_on:
        sys.exit(1)


def descendants(accessible):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name=None):
    for accessible in descendants(root):
        if accessible.getRole() == role and (name is None or accessible.name == name):
            return accessible
    return None


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "pellamar":
            return app
    return None


def top_window(app, name):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == name:
            return window
    return None


def sensitive(accessible):
    accessible.clear_cache()
    return accessible.getState().contains(pyatspi.STATE_SENSITIVE)


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, f"'{accessible.name}' offers the press action")
    action.doAction(names.index("Press"))


def progress(bar):
    value = bar.queryValue()
    return value.currentValue, value.minimumValue, value.maximumValue


def editor_lines(editor):
    editor.clear_cache()
    text = editor.queryText()
    lines = text.getText(0, text.characterCount).split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def main(set_text, expected_set, target):
    app = wait_for("the program on the accessibility bus", program)
    frame = wait_for("the window", lambda: top_window(app, "Pellamar"))
    check(frame.getRole() == pyatspi.ROLE_FRAME, "the window is a frame named Pellamar")

    paste = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Вставить сет из буфера")
    write = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Записать *.set файл")
    leave = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Выход")
    bar = find(frame, pyatspi.ROLE_PROGRESS_BAR, "Ход записи")
    check(None not in (paste, write, leave), "three push buttons named by their captions")
    check(bar is not None, "a progress bar named Ход записи")
    editor = find(frame, pyatspi.ROLE_TEXT)
    check(editor is not None and editor.getState().contains(pyatspi.STATE_EDITABLE),
          "an editable text")
    check(editor.name != "", f"the editor is named ('{editor.name}')", go_on=True)
    current, lowest, _ = progress(bar)
    check(current == lowest, "the progress bar starts empty")
    check(not sensitive(write), "the write button is unavailable before a paste")

    subprocess.run(["xclip", "-selection", "clipboard", "-i", set_text], check=True)
    press(paste)
    wait_for("the write button to become available", lambda: sensitive(write))
    expected_lines = open(expected_set, "rb").read().decode("utf-8").split("\r\n")[:-1]
    lines = editor_lines(editor)
    check(lines == expected_lines,
          f"the editor reads back the set's {len(expected_lines)} lines"
          + ("" if lines == expected_lines else
             f", not {len(lines)}: {[line[:40] for line in lines]!r}"),
          go_on=True)

    press(write)
    chooser = wait_for("the file chooser",
                       lambda: top_window(app, "Выбор имени *.set файла"))
    field = wait_for("the chooser's file-name field",
                     lambda: find(chooser, pyatspi.ROLE_TEXT, "File name:"))
    field.queryEditableText().setTextContents(target)
    press(find(chooser, pyatspi.ROLE_PUSH_BUTTON, "Open"))

    message = wait_for("the completion message", lambda: top_window(app, "Information"))
    shown = [a.name for a in descendants(message)]
    expected_text = "Сет записан в файл \n" + target
    check(any(expected_text in name for name in shown),
          "the message names the written file")
    current, _, highest = progress(bar)
    check(current == highest, "the progress bar is full while the message shows")
    press(find(message, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    wait_for("the message to close", lambda: top_window(app, "Information") is None)
    wait_for("the progress bar to be reset", lambda: progress(bar)[0] == progress(bar)[1])

    written = open(target, "rb").read()
    check(written == open(expected_set, "rb").read(),
          f"the file holds the set ({len(written)} bytes)")

    press(leave)
    if failures:
        sys.exit(f"{len(failures)} AT-SPI checks failed")
    print("AT-SPI checks passed")


if __name__ == "__main__":
    main(*sys.argv[1:])
