#!/usr/bin/env python3
"""Prints what the X server shows at screen points, as RRGGBB hex, one point a
line (libX11 through ctypes: XGetImage of the root window).

usage: screen_pixels.py X,Y [X,Y ...]   (DISPLAY names the server)
"""
import ctypes
import sys

Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


def main():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("screen_pixels.py: no X display")
    root = x11.XDefaultRootWindow(display)
    for point in sys.argv[1:]:
        x, y = (int(v) for v in point.split(","))
        image = x11.XGetImage(display, root, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
        if not image:
            sys.exit(f"screen_pixels.py: no image at {point}")
        print(f"{x11.XGetPixel(image, 0, 0) & 0xFFFFFF:06X}")
        x11.XDestroyImage(image)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
