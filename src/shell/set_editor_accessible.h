// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Gives every TSetEditor, from the first one on, an accessible text of its
// own (installed once): a screen reader reads the set's lines as the
// document holds them, a stand-in as the character it stands for and a
// line kept in pieces as one line. Qt's own interface of a plain text
// editor reads the raw document: object characters and the pieces' edges.
void InstallSetEditorAccessibility();
