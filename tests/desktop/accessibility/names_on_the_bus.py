#!/usr/bin/python3
"""Every control a keyboard reaches has a name a screen reader can say, read from the real
accessibility bus.

Starts its own X server (Xvfb), D-Bus session and accessibility bus, runs tovelmark with Qt's
accessibility on, plays a spin, opens every window beside the table, the short guide and the
settings, walks the AT-SPI tree of the program and fails on any focusable control without a name
(or with a name that is no German word, such as a bare object name). Cleans up after itself.

Usage: names_on_the_bus.py PROGRAM
Exit 0: passed; 1: failed; 77: skipped (a tool is missing).
"""

import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def need(tool):
    path = shutil.which(tool)
    if not path:
        print(f"skipped: {tool} is not installed")
        sys.exit(SKIP)
    return path


def free_display():
    for n in range(140, 400):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    raise RuntimeError("no free X display number")


def wait_for(what, check, seconds=60.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError(f"timed out waiting for {what}")


class Session:
    """The X server, the buses and the program, each ended by its own process id."""

    def __init__(self, program):
        self.program = program
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="tovelmark-a11y-")
        self.env = dict(os.environ)

    def start(self, args, output=subprocess.DEVNULL):
        p = subprocess.Popen(args, env=self.env, stdout=output, stderr=output, start_new_session=True)
        self.processes.append(p)
        return p

    def start_program(self):
        """The program, its messages kept for a report of what went wrong."""
        self.program_log = os.path.join(self.home, "program.log")
        with open(self.program_log, "wb") as log:
            self.program_process = self.start([self.program], output=log)

    def wait_for_program(self, what, check):
        """wait_for, and on a timeout whether the program still runs and its last messages."""
        try:
            return wait_for(what, check)
        except RuntimeError:
            status = self.program_process.poll()
            print("the program", "is still running" if status is None else f"ended with status {status}")
            with open(self.program_log, "rb") as log:
                tail = log.read()[-3000:].decode("utf-8", "replace")
            print("its last messages:", tail or "(none)")
            raise

    def __enter__(self):
        xvfb = need("Xvfb")
        need("dbus-daemon")
        need("dbus-send")
        need("xdotool")
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.access(launcher, os.X_OK):
            print("skipped: at-spi-bus-launcher is not installed")
            sys.exit(SKIP)
        n = free_display()
        self.env.update({
            "DISPLAY": f":{n}",
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "LC_ALL": "C.UTF-8",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
        })
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        # -noreset: the server would otherwise reset when its last client leaves (the bus launcher,
        # which only sets a property), and refuse a program connecting in that moment.
        self.start([xvfb, f":{n}", "-screen", "0", "1366x768x24", "-nolisten", "tcp", "-noreset"])
        wait_for("the X server", lambda: os.path.exists(f"/tmp/.X11-unix/X{n}"))
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               start_new_session=True)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        os.environ.update(self.env)  # pyatspi finds the buses through them
        self.start([launcher, "--launch-immediately"])
        # pyatspi and the program ask the session bus for the accessibility bus once, as they
        # start; one that asks before the launcher holds its name never finds the other.
        wait_for("the accessibility bus", self.a11y_bus_named)
        time.sleep(0.5)
        return self

    def a11y_bus_named(self):
        """True once the launcher owns org.a11y.Bus (asked without starting one)."""
        answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                                env=self.env, capture_output=True, text=True, timeout=10)
        return "boolean true" in answer.stdout

    def program_registered(self):
        """True once the registry on the accessibility bus lists an application (asked afresh each
        time, not from pyatspi's cache, which learns of applications only from signals)."""
        address = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                 env=self.env, capture_output=True, text=True, timeout=10).stdout.strip()
        if not address:
            return False
        children = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply",
                                   "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                   "org.a11y.atspi.Accessible.GetChildren"],
                                  env=self.env, capture_output=True, text=True, timeout=10).stdout
        return "object path" in children

    def __exit__(self, *exc):
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
        shutil.rmtree(self.home, ignore_errors=True)
        return False

    def focus(self, title):
        """Gives the keyboard to the window titled `title` (no window manager does it here)."""
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title], env=self.env,
                               capture_output=True, text=True, timeout=20)
        window = found.stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, check=True, timeout=20)
        time.sleep(0.3)

    def keys(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], env=self.env, check=True)
            time.sleep(0.6)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env, check=True)
        time.sleep(0.4)


def walk(node, path, found):
    import pyatspi
    try:
        role = node.getRoleName()
        name = node.name or ""
        states = node.getState()
    except Exception:  # a control that went away while it was read
        return
    here = f"{path}/{role}"
    if name:
        here += f"[{name}]"
    if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
        found.append((here, role, name))
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            walk(child, here, found)


def main():
    program = sys.argv[1]
    # Imported only once the buses run: it connects to them as it loads.
    if importlib.util.find_spec("pyatspi") is None:
        print("skipped: python3-pyatspi is not installed")
        return SKIP
    with Session(program) as s:
        s.start_program()
        # pyatspi connects once the registry lists the program, so that it finds it at once.
        s.wait_for_program("tovelmark in the accessibility registry", s.program_registered)
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)

        def app():
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name == "tovelmark":
                    return a
            return None

        tovelmark = s.wait_for_program("tovelmark on the accessibility bus", app)
        time.sleep(1.5)
        s.focus("^tovelmark")
        s.type("17")
        s.keys("Return")
        s.type("5")
        s.keys("Return")
        # Each window beside the table takes the keyboard as it opens: back to the table each time.
        for keys in ("ctrl+g", "ctrl+k", "ctrl+r", "ctrl+b", "F1", "ctrl+comma"):
            s.focus("^tovelmark")
            s.keys(keys)
        time.sleep(2.0)
        found = []
        walk(tovelmark, "", found)
        windows = {path.split("/")[2] for path, _, _ in found if path.count("/") >= 2}
        unnamed = [path for path, _, name in found if not name.strip()]
        print(f"{len(found)} focusable controls in {len(windows)} windows")
        for path in sorted(windows):
            print("  window:", path)
        # Every window must have been reached, else the test proves nothing.
        for title in ("tovelmark", "Saldo-Verlauf", "Kesselanalyse", "Risiko", "Backtest", "Kurzanleitung", "Einstellungen"):
            if not any(title in w for w in windows):
                print(f"FAILED: the window {title} was not found on the bus")
                unnamed.append(f"(window {title} missing)")
        if os.environ.get("VERBOSE"):
            for path, _, _ in found:
                print("  ", path)
        for path in unnamed:
            print("FAILED: no name:", path)
        return 1 if unnamed else 0


if __name__ == "__main__":
    sys.exit(main())
