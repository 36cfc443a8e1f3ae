#!/usr/bin/env python3
"""Time to the first window: the desktop program against a bare Qt 6 Widgets window.

Run by hand on an X display with a window manager, e.g.

    Xvfb :70 -screen 0 1600x1000x24 & DISPLAY=:70 openbox &
    DISPLAY=:70 bench/first_window.py build/release/src/tovelmark build/release/bench/bare_window

Each repetition starts the bare window and the program one after the other (their order
alternates), and times each from the start of the process to the moment its top-level window is
mapped on the screen (a MapNotify on the root window: the frame the window manager puts around
it, or the window itself without one); then the process is ended. The program gets empty XDG
folders of its own each time, so it starts as a first start does, with nothing to resume. Prints
the median of each and the median of the per-repetition ratios; on a shared machine the ratio of
one run is what to compare, not the absolute times.
"""
import argparse
import ctypes
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


class Screen:
    """The root window's map events, read from a connection of our own."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            sys.exit("first_window.py: no X display (set DISPLAY)")
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))

    def wait_for_map(self, deadline):
        """The time of the next map of a managed top-level window, or None at the deadline."""
        event = XEvent()
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                    return time.perf_counter()
            left = deadline - time.perf_counter()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)


def first_window(screen, command, timeout):
    home = tempfile.mkdtemp(prefix="first-window-")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    screen.drain()
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = screen.wait_for_map(start + timeout)
    process.send_signal(signal.SIGTERM)
    process.wait()
    shutil.rmtree(home, ignore_errors=True)
    if mapped is None:
        sys.exit(f"first_window.py: no window of {command[0]} within {timeout} s")
    return (mapped - start) * 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the desktop program, e.g. build/release/src/tovelmark")
    parser.add_argument("bare", help="the bare window, e.g. build/release/bench/bare_window")
    parser.add_argument("--runs", type=int, default=40, help="repetitions of each (default 40)")
    parser.add_argument("--warmup", type=int, default=3, help="repetitions first left out (default 3)")
    parser.add_argument("--pause", type=float, default=0.2, help="seconds between starts (default 0.2)")
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds to wait for a window")
    args = parser.parse_args()

    screen = Screen()
    programs = {"program": [os.path.abspath(args.program)], "bare": [os.path.abspath(args.bare)]}
    times = {"program": [], "bare": []}
    ratios = []
    for run in range(args.warmup + args.runs):
        order = ["bare", "program"] if run % 2 == 0 else ["program", "bare"]
        taken = {}
        for name in order:
            taken[name] = first_window(screen, programs[name], args.timeout)
            time.sleep(args.pause)
        if run < args.warmup:
            continue
        for name in taken:
            times[name].append(taken[name])
        ratios.append(taken["program"] / taken["bare"])

    for name in ("bare", "program"):
        t = times[name]
        print(f"{name:8} {os.path.basename(programs[name][0]):14} median {statistics.median(t):7.1f} ms  "
              f"quartiles {statistics.quantiles(t, n=4)[0]:7.1f} {statistics.quantiles(t, n=4)[2]:7.1f} ms  "
              f"min {min(t):7.1f} ms")
    print(f"runs {args.runs} (alternating order, {args.warmup} left out)  "
          f"median ratio {statistics.median(ratios):.3f}  "
          f"ratio of medians {statistics.median(times['program']) / statistics.median(times['bare']):.3f}")


if __name__ == "__main__":
    main()
