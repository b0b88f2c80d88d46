#!/usr/bin/env python3
"""Closes an X11 window as a window manager's close button does: sends it the WM_PROTOCOLS client
message WM_DELETE_WINDOW. A window manager kills a window that does not list WM_DELETE_WINDOW among
its protocols instead, so such a window is reported as an error rather than sent the message.

As a module: close_like_window_manager(display, window), raising X11Error.
As a program: x11_close_window.py WINDOW_ID, on $DISPLAY; exits non-zero on an error.
"""

import ctypes
import ctypes.util
import os
import sys

CLIENT_MESSAGE = 33
CURRENT_TIME = 0


class X11Error(Exception):
    pass


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                     ctypes.POINTER(ctypes.c_int)]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def close_like_window_manager(display, window):
    """Sends WM_DELETE_WINDOW to window on display (a name such as ":99"; None for $DISPLAY)."""
    xlib = _xlib()
    connection = xlib.XOpenDisplay(display.encode() if display else None)
    if not connection:
        raise X11Error("cannot open display %s" % (display or os.environ.get("DISPLAY")))
    try:
        protocols_atom = xlib.XInternAtom(connection, b"WM_PROTOCOLS", False)
        delete_atom = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", False)
        protocols = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_int(0)
        listed = []
        if xlib.XGetWMProtocols(connection, window, ctypes.byref(protocols), ctypes.byref(count)):
            listed = [protocols[i] for i in range(count.value)]
            xlib.XFree(protocols)
        if delete_atom not in listed:
            raise X11Error("the window does not take part in WM_DELETE_WINDOW")

        event = _XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = protocols_atom
        event.xclient.format = 32
        event.xclient.l[0] = delete_atom
        event.xclient.l[1] = CURRENT_TIME
        if not xlib.XSendEvent(connection, window, False, 0, ctypes.byref(event)):
            raise X11Error("XSendEvent failed")
        xlib.XSync(connection, False)
    finally:
        xlib.XCloseDisplay(connection)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: x11_close_window.py WINDOW_ID")
    try:
        close_like_window_manager(None, int(sys.argv[1], 0))
    except X11Error as error:
        sys.exit("x11_close_window.py: %s" % error)


if __name__ == "__main__":
    main()
