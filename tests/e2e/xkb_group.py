# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the keyboard group that is active on the X display, counted from 0.

xdotool has no command for it; Xlib's XkbGetState through ctypes needs no
extra package.
"""
import ctypes
import sys


class XkbStateRec(ctypes.Structure):
    _fields_ = [
        ("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte),
        ("base_group", ctypes.c_ushort), ("latched_group", ctypes.c_ushort),
        ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte),
        ("latched_mods", ctypes.c_ubyte), ("locked_mods", ctypes.c_ubyte),
        ("compat_state", ctypes.c_ubyte), ("grab_mods", ctypes.c_ubyte),
        ("compat_grab_mods", ctypes.c_ubyte), ("lookup_mods", ctypes.c_ubyte),
        ("compat_lookup_mods", ctypes.c_ubyte), ("ptr_buttons", ctypes.c_ushort),
    ]


XKB_USE_CORE_KBD = 0x100

xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(XkbStateRec)]
display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
state = XkbStateRec()
if xlib.XkbGetState(display, XKB_USE_CORE_KBD, ctypes.byref(state)) != 0:
    sys.exit("cannot read the keyboard state")
print(state.group)
