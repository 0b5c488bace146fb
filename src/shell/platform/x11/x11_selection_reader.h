// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

// Reads the text of the X11 CLIPBOARD selection on an X connection of its
// own, with no Qt in between: Qt waits up to five seconds for each format
// it asks a silent owner for, one after the other, and cannot tell an owner
// that hangs or dies from an empty clipboard.
//
// The owner is asked for its formats (TARGETS), then for its best text
// format: UTF8_STRING, text/plain;charset=utf-8, STRING, TEXT, text/plain.
// A large text may come in chunks (INCR). The wait ends when the owner has
// been silent for `silence`; every answer and every chunk starts it again,
// so a slow owner that keeps sending is never cut off.
//
// Gives the text as UTF-8: the bytes of a UTF-8 format exactly as the owner
// sent them (a byte-order mark and invalid sequences included), STRING and
// TEXT converted from Latin-1. Empty when the selection has no owner or its
// owner offers no text. Throws setconv::Error("Cannot open clipboard") when
// the connection cannot be opened, or when the owner stays silent, vanishes
// in the middle, or offers text and then sends none.
std::string ReadX11ClipboardText(const char* displayName, std::chrono::milliseconds silence);
