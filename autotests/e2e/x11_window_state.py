"""Maximises and restores an X11 window as a window manager's title bar does: asks the window
manager, through a _NET_WM_STATE client message to the root window, to add or remove
_NET_WM_STATE_MAXIMIZED_VERT and _NET_WM_STATE_MAXIMIZED_HORZ."""

import ctypes
import ctypes.util
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testlib"))
# The client message and its errors, as the window manager's close sends them.
from x11_close_window import CLIENT_MESSAGE, X11Error, _XEvent  # noqa: E402,F401

SUBSTRUCTURE_NOTIFY = 1 << 19
SUBSTRUCTURE_REDIRECT = 1 << 20
REMOVE, ADD = 0, 1


def set_maximised(display, window, maximised):
    """Asks the window manager on display (such as ":99") to maximise window, or to restore it."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise X11Error("cannot open display %s" % display)
    try:
        event = _XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(connection, b"_NET_WM_STATE", False)
        event.xclient.format = 32
        event.xclient.l[0] = ADD if maximised else REMOVE
        event.xclient.l[1] = xlib.XInternAtom(connection, b"_NET_WM_STATE_MAXIMIZED_VERT", False)
        event.xclient.l[2] = xlib.XInternAtom(connection, b"_NET_WM_STATE_MAXIMIZED_HORZ", False)
        event.xclient.l[3] = 1  # from an application, as a pager or title bar asks
        if not xlib.XSendEvent(connection, xlib.XDefaultRootWindow(connection), False,
                               SUBSTRUCTURE_NOTIFY | SUBSTRUCTURE_REDIRECT, ctypes.byref(event)):
            raise X11Error("XSendEvent failed")
        xlib.XSync(connection, False)
    finally:
        xlib.XCloseDisplay(connection)
