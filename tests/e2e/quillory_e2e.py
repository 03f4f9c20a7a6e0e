#!/usr/bin/python3
"""End-to-end tests of the real Quillory executable.

Each case runs a copy of the program in a program folder of its own (its settings and notes live
beside the executable), with a private runtime folder, on a private Xvfb display with a window
manager and, where the case needs one, a tray. The program is driven like a user would: keys and
clicks through xdotool, windows found by their captions. The notes folder is then read byte by
byte.

Usage: quillory_e2e.py PATH_TO_QUILLORY CASE   (CASE "list" prints the cases)
Exit codes: 0 passed, 1 failed (also when a tool is missing or the tray host gives no tray).
"""

import ctypes
import ctypes.util
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BOM = b"\xef\xbb\xbf"
MAIN_CAPTION = r"^Quillory v1\.3$"
EDITOR_CAPTION = r"^Edit - Quillory$"
QUESTION_CAPTION = r"^Confirm$"
COVER_CAPTION = r"^Cover$"
PREFERENCES_CAPTION = r"^Preferences - Quillory$"
PROGRESS_CAPTION = r"^Moving notes - Quillory$"
# A move long enough for its progress window, which shows after 2 s: bodies are hard-linked
# into the target, some 50 microseconds a note, so it takes that many notes.
LONG_MOVE_NOTES = 150000
SCREEN = (1280, 1024)

# Every tool with the Debian package that brings it: a missing one fails the run loudly.
TOOLS = {
    "Xvfb": "xvfb",
    "xdotool": "xdotool",
    "xprop": "x11-utils",
    "xwininfo": "x11-utils",
    "xmessage": "x11-utils",
    "openbox": "openbox",
    "trayer": "trayer",
    "xclip": "xclip",
}

# The tray menu's entries by keys: Show Window, separator, Add Note, Add from Clipboard,
# separator, Exit.
TRAY_ADD_NOTE = ("Down", "Down", "Return")
TRAY_ADD_FROM_CLIPBOARD = ("Down", "Down", "Down", "Return")
TRAY_EXIT = ("Down", "Down", "Down", "Down", "Return")
QUIT_BUTTON = 6  # Add, View, Delete, Groups, +Group, -Group, Quit
DELETE_BUTTON = 2

AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# Run with the private session bus in its environment: prints the accessible objects of the
# running Quillory, depth first, as a screen reader finds them.
ACCESSIBLE_TREE = r"""
import json, pyatspi
def walk(node, depth, found):
    labels = [relation.getTarget(i).name for relation in node.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for i in range(relation.getNTargets())]
    found.append({"depth": depth, "role": node.getRoleName(), "name": node.name,
                  "labelled_by": labels,
                  "focused": node.getState().contains(pyatspi.STATE_FOCUSED)})
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, found)
found = []
for application in pyatspi.Registry.getDesktop(0):
    if application is not None and application.name == "Quillory":
        walk(application, 0, found)
print(json.dumps(found))
"""

TRAYER = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
          "--height", "24", "--SetDockType", "true", "--transparent", "false"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, predicate, timeout=15.0):
    """Polls predicate until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(0.05)


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def die_with_parent():
    # Should the driver itself be killed (a CTest timeout), nothing it started outlives it.
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def stop(process, grace=3.0):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XImage(ctypes.Structure):
    """The leading fields of libX11's XImage, as far as reading pixels needs them."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Xlib:
    """Who owns a selection and what a window shows: questions no X tool here answers, asked of
    libX11 directly."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetSelectionOwner.restype = ctypes.c_ulong
        self.lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XGetImage.restype = ctypes.POINTER(XImage)
        self.lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.XFree.argtypes = [ctypes.c_void_p]

    def grey_rows(self, display, window, width, height):
        """The window's top left width x height pixels as rows of grey levels (0-255)."""
        connection = self.lib.XOpenDisplay(display.encode())
        check(connection, f"cannot open display {display}")
        try:
            all_planes, z_pixmap = 0xFFFFFFFF, 2
            image = self.lib.XGetImage(connection, window, 0, 0, width, height, all_planes,
                                       z_pixmap)
            check(image, f"cannot read the pixels of window {window}")
            picture = image.contents
            check(picture.bits_per_pixel == 32, f"{picture.bits_per_pixel} bits a pixel")
            data = ctypes.string_at(picture.data, picture.bytes_per_line * height)
            self.lib.XFree(picture.data)
            self.lib.XFree(image)
        finally:
            self.lib.XCloseDisplay(connection)
        rows = []
        for y in range(height):
            row = data[y * picture.bytes_per_line:]
            rows.append([(row[4 * x] + row[4 * x + 1] + row[4 * x + 2]) // 3
                         for x in range(width)])
        return rows

    def selection_owner(self, display, selection):
        connection = self.lib.XOpenDisplay(display.encode())
        if not connection:
            return 0
        try:
            atom = self.lib.XInternAtom(connection, selection.encode(), 0)
            return self.lib.XGetSelectionOwner(connection, atom)
        finally:
            self.lib.XCloseDisplay(connection)


class SessionManager:
    """The tests' own session manager for one client (sessionmanager.cpp): the desktop session
    ends when the test says so. Ended with the desktop."""

    def __init__(self, desktop, executable):
        path = os.environ.get("QUILLORY_E2E_SESSION_MANAGER") or os.path.join(
            os.path.dirname(executable), "..", "tests", "e2e", "sessionmanager")
        check(os.access(path, os.X_OK), f"no session manager at {path}: build the target "
              "sessionmanager, or name it in QUILLORY_E2E_SESSION_MANAGER")
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=desktop.environment(), preexec_fn=die_with_parent)
        desktop.helpers.append(self.process)
        self.pending = b""
        self.address = self.next_line("the session manager's address")

    def next_line(self, what):
        deadline = time.monotonic() + 15
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            check(left > 0, f"timed out waiting for {what}")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            chunk = os.read(self.process.stdout.fileno(), 4096) if ready else b""
            check(not ready or chunk, f"the session manager ended before {what}")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def expect(self, expected, what):
        line = self.next_line(what)
        check(line == expected, f"the session manager said {line!r}, not {expected!r} ({what})")

    def end_session(self):
        self.process.stdin.write(b"end\n")
        self.process.stdin.flush()


class Desktop:
    """A private X display with a window manager and, when asked for, a tray host."""

    def __init__(self, root, with_tray):
        self.root = root
        self.with_tray = with_tray
        self.helpers = []
        self.logs = {}
        self.display = None
        self.last_click = None
        self.home = os.path.join(root, "home")
        self.runtime = os.path.join(root, "runtime")
        os.makedirs(self.home)
        os.makedirs(self.runtime)
        os.chmod(self.runtime, 0o700)

    def __enter__(self):
        try:
            self._start_display()
            self._start_window_manager()
            if self.with_tray:
                self._start_tray()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self.helpers):
            stop(process)
        self.helpers.clear()

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "WAYLAND_DISPLAY",
                            "XAUTHORITY", "QT_QPA_PLATFORM")}
        env.update(DISPLAY=self.display, HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                   LC_ALL="C.UTF-8", LANG="C.UTF-8")
        return env

    def spawn(self, name, command, env=None):
        log = open(os.path.join(self.root, name + ".log"), "wb")
        self.logs[name] = log.name
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, env=env or self.environment(),
                                   preexec_fn=die_with_parent)
        log.close()
        return process

    def _start_display(self):
        # Xvfb picks a free display number itself and tells it through the pipe. Without
        # -noreset it starts afresh whenever its last client leaves, such as a query made
        # before the window manager has connected, and a client connecting then fails.
        reader, writer = os.pipe()
        log = open(os.path.join(self.root, "xvfb.log"), "wb")
        self.logs["Xvfb"] = log.name
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, pass_fds=[writer],
            preexec_fn=die_with_parent)
        log.close()
        os.close(writer)
        self.helpers.append(xvfb)
        number = b""
        deadline = time.monotonic() + 15
        os.set_blocking(reader, False)
        while not number.endswith(b"\n"):
            check(xvfb.poll() is None, "Xvfb ended at start:\n" + self.log_text("Xvfb"))
            check(time.monotonic() < deadline, "Xvfb gave no display number")
            try:
                chunk = os.read(reader, 16)
            except BlockingIOError:
                chunk = None
            if chunk == b"":
                break
            number += chunk or b""
            if chunk is None:
                time.sleep(0.05)
        os.close(reader)
        check(number.strip().isdigit(), "Xvfb gave no display number:\n" + self.log_text("Xvfb"))
        self.display = ":" + number.strip().decode()

    def _start_window_manager(self):
        openbox = self.spawn("openbox", ["openbox"])
        self.helpers.append(openbox)
        def ready():
            check(openbox.poll() is None,
                  f"openbox ended with {openbox.returncode}:\n" + self.log_text("openbox"))
            return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])
        try:
            wait_until("the window manager", ready)
        except Failure as failure:
            raise Failure(f"{failure}\n--- openbox ---\n{self.log_text('openbox')}"
                          f"\n--- Xvfb ---\n{self.log_text('Xvfb')}")

    def _start_tray(self):
        trayer = self.spawn("trayer", TRAYER)
        self.helpers.append(trayer)
        selection = "_NET_SYSTEM_TRAY_S0"
        deadline = time.monotonic() + 10
        while not Xlib().selection_owner(self.display, selection):
            if trayer.poll() is not None or time.monotonic() > deadline:
                raise Failure("trayer gives this display no tray (no owner of "
                              f"{selection}); trayer said:\n" + self.log_text("trayer"))
            time.sleep(0.05)

    def describe(self):
        """What is on screen, for a failure report."""
        lines = [f"active window: {self.active_window()}"]
        for window in self.windows(caption="."):
            name = self.run(["xdotool", "getwindowname", str(window)]).strip()
            if name:
                lines.append(f"on screen: {window} {name!r} pid {self.window_pid(window)}")
        lines.append(f"stacking, bottom to top: {self.stacking()}")
        shots = os.environ.get("QUILLORY_E2E_SCREENSHOTS")
        if shots and shutil.which("import"):
            os.makedirs(shots, exist_ok=True)
            path = os.path.join(shots, f"failure-{os.getpid()}.png")
            self.run(["import", "-window", "root", path])
            lines.append(f"screenshot: {path}")
        return "\n".join(lines)

    def log_text(self, name):
        text = read_bytes(self.logs.get(name, "")) or b""
        return text.decode(errors="replace")[-4000:]

    # X queries and input.

    def run(self, command, check_status=False):
        try:
            result = subprocess.run(command, env=self.environment(), stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(command)} did not end within 30 s")
        if check_status and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    def windows(self, caption=None, window_class=None, visible=True):
        command = ["xdotool", "search"]
        if visible:
            command.append("--onlyvisible")
        if caption is not None:
            command += ["--name", caption]
        if window_class is not None:
            command += ["--class", window_class]
        return [int(w) for w in self.run(command).split()]

    def window(self, caption):
        found = self.windows(caption)
        return found[0] if len(found) == 1 else None

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"]).strip()
        return int(out) if out.isdigit() else None

    def wait_active(self, caption, what):
        """Waits until exactly one window with the caption is on screen and has the focus."""
        def ready():
            w = self.window(caption)
            return w if w is not None and self.active_window() == w else None
        return wait_until(what, ready)

    def wait_gone(self, caption, what):
        wait_until(what, lambda: not self.windows(caption))

    def focus_returns(self, caption, what):
        """Waits until the window with the caption is on screen and has the focus again.

        Openbox loses the focus now and then when a window and its dialog close at once (its
        fallback picks the closing dialog's parent, already gone); Xvfb has no user to click.
        Then the driver clicks the title bar, as the user would, and says so."""
        window = wait_until(what, lambda: self.window(caption))
        try:
            return wait_until(what, lambda: self.active_window() == window and window,
                              timeout=3)
        except Failure:
            print(f"note: the window manager focused no window for {what}; "
                  "clicking its title bar")
        self.click_title_bar(window)
        return self.wait_active(caption, what)

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", *keys], check_status=True)

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "15", text], check_status=True)

    def window_pid(self, window):
        out = self.run(["xdotool", "getwindowpid", str(window)]).strip()
        return int(out) if out.isdigit() else None

    def property(self, window, name):
        return self.run(["xprop", "-id", str(window), name])

    def wm_state(self, window):
        """Normal, Iconic, or Withdrawn for a window that is not managed (hidden)."""
        found = re.search(r"window state: (\w+)", self.property(window, "WM_STATE"))
        return found.group(1) if found else "Withdrawn"

    def is_maximized(self, window):
        state = self.property(window, "_NET_WM_STATE")
        return ("_NET_WM_STATE_MAXIMIZED_VERT" in state
                and "_NET_WM_STATE_MAXIMIZED_HORZ" in state)

    def geometry(self, window):
        """The window's absolute position and size, as xwininfo gives them."""
        info = self.run(["xwininfo", "-id", str(window)], check_status=True)
        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame_extents(self, window):
        """The frame's left, right, top and bottom widths, as the window manager gives them."""
        extents = re.findall(r"\d+", self.property(window, "_NET_FRAME_EXTENTS"))
        check(len(extents) == 4, f"the window manager gave no frame extents for {window}")
        return tuple(int(e) for e in extents)

    def settled_outer_geometry(self, window):
        """The outer geometry once the window has taken its place (it stays for a moment)."""
        last = [None]
        def settled():
            now = self.outer_geometry(window)
            same, last[0] = now == last[0], now
            return same and now
        return wait_until("the window to take its place", lambda: time.sleep(0.2) or settled())

    def work_area(self):
        """The part of the screen that windows may take, as the window manager gives it."""
        numbers = wait_until("the window manager to give the work area", lambda: re.findall(
            r"\d+", self.run(["xprop", "-root", "_NET_WORKAREA"]))[:4])
        return tuple(int(n) for n in numbers)

    def frame_top(self, window):
        return self.frame_extents(window)[2]

    def outer_geometry(self, window):
        """The window's position and size with its frame."""
        x, y, width, height = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def toggle_maximized(self, window):
        # A double click on the title bar, as a user maximizes or restores a window.
        x, y, width, _ = self.geometry(window)
        self.last_click = (x + width // 2, y - max(self.frame_top(window) // 2, 1))
        self.run(["xdotool", "mousemove", str(self.last_click[0]), str(self.last_click[1]),
                  "click", "--repeat", "2", "--delay", "80", "1"], check_status=True)

    def parent(self, window):
        found = re.search(r"Parent window id: (0x[0-9a-f]+)",
                          self.run(["xwininfo", "-children", "-id", str(window)]))
        return int(found.group(1), 16) if found else 0

    def tray_icons(self):
        """The program's windows on screen that the tray host has taken in (Qt's tray icon)."""
        hosts = set(self.windows(window_class="^trayer$", visible=False))
        icons = []
        for window in self.windows(window_class="^Quillory$"):
            ancestor = window
            for _ in range(4):
                ancestor = self.parent(ancestor)
                if not ancestor:
                    break
                if ancestor in hosts:
                    icons.append(window)
                    break
        return icons

    def click_one_of(self, points, button=1):
        # Qt (and the window manager) make a press soon after another one and near it a double
        # click, even on another window, such as the next tray icon in the same spot. Each
        # click goes to the given point farthest from the last one, so that it counts as a
        # click of its own.
        last = self.last_click or (-1000, -1000)
        point = max(points, key=lambda p: abs(p[0] - last[0]) + abs(p[1] - last[1]))
        self.last_click = point
        self.run(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", str(button)],
                 check_status=True)

    def click(self, window, button=1):
        x, y, width, height = self.geometry(window)
        self.click_one_of([(x + width // 4, y + height // 4),
                           (x + width * 3 // 4, y + height * 3 // 4)], button)

    def click_at(self, window, x, y):
        """Clicks the point (x, y) of the window's inside."""
        left, top, _, _ = self.geometry(window)
        self.last_click = (left + x, top + y)
        self.run(["xdotool", "mousemove", str(left + x), str(top + y), "click", "1"],
                 check_status=True)

    def toolbar_buttons(self, window, count):
        """The centres of the first count buttons of the row at the top of the window, left to
        right. Qt draws its widgets into the window itself, so no X tool can name them; a row
        holding count dark lines of button width, parted by background, is the buttons' top
        edges."""
        width = min(self.geometry(window)[2], SCREEN[0])
        height = 120
        rows = Xlib().grey_rows(self.display, window, width, height)
        for y, row in enumerate(rows):
            runs, start = [], None
            for x, grey in enumerate(row + [255]):
                if grey < 215 and start is None:
                    start = x
                elif grey >= 215 and start is not None:
                    if 30 <= x - start <= 200:
                        runs.append((start, x))
                    start = None
            if len(runs) >= count:
                button_height = 39
                return [((a + b) // 2, y + button_height // 2) for a, b in runs[:count]]
        raise Failure(f"no row of {count} toolbar buttons in the top {height} pixels")

    def open_tray_menu(self, icon):
        # The keys wait for the menu: pressed before it is on screen and has grabbed the
        # keyboard, they would go nowhere. A click on an icon that has only just docked can
        # go nowhere as well: the click is repeated while no menu has come up.
        shown = set(self.windows(window_class="^Quillory$"))
        for attempt in range(1, 4):
            self.click(icon, button=3)
            try:
                wait_until("the tray menu to open",
                           lambda: set(self.windows(window_class="^Quillory$")) - shown,
                           timeout=5)
                break
            except Failure:
                if attempt == 3:
                    raise
        time.sleep(0.3)

    def click_title_bar(self, window):
        x, y, width, _ = self.geometry(window)
        title_y = y - max(self.frame_top(window) // 2, 1)
        self.click_one_of([(x + width // 3, title_y), (x + width * 2 // 3, title_y)])

    def stacking(self):
        """The managed windows from bottom to top, as the window manager stacks them."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def cover(self):
        """Another program's window over the whole screen, holding the focus: the user has
        gone on with something else. Ended with the desktop or by stop()."""
        process = self.spawn("cover", ["xmessage", "-name", "CoverWindow", "-title", "Cover",
                                       "-geometry", f"{SCREEN[0]}x{SCREEN[1]}+0+0",
                                       "another program"])
        self.helpers.append(process)
        return process, self.wait_active(COVER_CAPTION, "another program's window to take "
                                         "the focus")

    def offer_clipboard(self, data, target):
        """Another program copies: it owns the clipboard and offers data as target (and
        nothing else) until it is stopped; then the clipboard has no owner, as when the program
        that copied has ended and no clipboard manager kept a copy."""
        process = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-target",
                                    target, "-in"], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=self.environment(), preexec_fn=die_with_parent)
        self.helpers.append(process)
        process.stdin.write(data)
        process.stdin.close()
        wait_until("xclip to own the clipboard",
                   lambda: Xlib().selection_owner(self.display, "CLIPBOARD"))
        return process

    def end_clipboard_owner(self, process):
        stop(process)
        self.helpers.remove(process)
        wait_until("the clipboard to have no owner",
                   lambda: not Xlib().selection_owner(self.display, "CLIPBOARD"))

    def start_accessibility_bus(self):
        """A private session bus with the accessibility bus on it, as a desktop session has
        for screen readers. Gives the environment that reaches them."""
        check(os.access(AT_SPI_BUS_LAUNCHER, os.X_OK) and shutil.which("dbus-daemon"),
              "reading widgets needs dbus-daemon and at-spi-bus-launcher (Debian packages "
              "dbus-daemon and at-spi2-core): bash scripts/deps.sh installs them")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=self.environment(),
                               preexec_fn=die_with_parent)
        self.helpers.append(bus)
        address = bus.stdout.readline().decode().strip()
        check(address, "the session bus gave no address")
        env = dict(self.environment(), DBUS_SESSION_BUS_ADDRESS=address)
        self.helpers.append(self.spawn("at-spi-bus-launcher",
                                       [AT_SPI_BUS_LAUNCHER, "--launch-immediately"], env))
        return {"DBUS_SESSION_BUS_ADDRESS": address}

    def accessible_tree(self, bus):
        """The running Quillory's accessible objects, read as a screen reader reads them."""
        result = subprocess.run(["/usr/bin/python3", "-c", ACCESSIBLE_TREE],
                                env=dict(self.environment(), **bus), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
        check(result.returncode == 0, "reading the accessible objects failed: "
              + result.stderr.decode(errors="replace")[-2000:])
        return json.loads(result.stdout)

    def wait_in_front(self, caption, cover, what):
        """Waits until the window with the caption has the focus and is stacked above cover."""
        def ready():
            window = self.window(caption)
            stack = self.stacking()
            return (window if window is not None and self.active_window() == window
                    and window in stack and cover in stack
                    and stack.index(window) > stack.index(cover) else None)
        return wait_until(what, ready)


class Program:
    """A copy of Quillory in a program folder of its own, with a private runtime folder."""

    def __init__(self, root, executable, desktop):
        self.desktop = desktop
        self.folder = os.path.join(root, "program")
        os.makedirs(self.folder)
        self.built = executable
        self.exe = os.path.join(self.folder, "Quillory")
        shutil.copy2(executable, self.exe)
        self.started = []
        self.environment = {}

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def write(self, relative, data):
        path = self.path(*relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def start(self, session_manager=None):
        env = self.desktop.environment()
        env["QT_QPA_PLATFORM"] = "xcb"
        env.update(self.environment)
        if session_manager:
            env["SESSION_MANAGER"] = session_manager.address
        process = self.desktop.spawn(f"quillory-{len(self.started) + 1}", [self.exe], env)
        self.started.append(process)
        return process

    def start_shown(self, session_manager=None):
        """Starts the program and waits until its main window is on screen with the focus."""
        process = self.start(session_manager)
        window = self.desktop.wait_active(MAIN_CAPTION, "the main window after the start")
        check(self.desktop.window_pid(window) == process.pid,
              "the main window on screen belongs to another process")
        return process, window

    def instances(self):
        """The running processes of this copy (a process that has ended is not counted)."""
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") == self.exe:
                        found.append(int(entry))
                except OSError:
                    pass
        return sorted(found)

    def snapshot(self):
        """Every file and folder of the program folder, with the files' bytes."""
        found = {}
        for folder, folders, files in os.walk(self.folder):
            for name in folders + files:
                path = os.path.join(folder, name)
                found[os.path.relpath(path, self.folder)] = (read_bytes(path) if name in files
                                                             else "folder")
        return found

    def second_start(self, first):
        """A later start hands over to the running instance: it ends by itself, with 0, and
        changes nothing in the program folder."""
        before = self.snapshot()
        later = self.start()
        try:
            code = later.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure("a second start did not end while the first instance was running")
        check(code == 0, f"a second start ended with {code}, not 0")
        check(first.poll() is None, "the first instance ended when a second start handed over")
        check(self.instances() == [first.pid],
              f"running instances after a second start: {self.instances()}, "
              f"expected only the first ({first.pid})")
        after = self.snapshot()
        changed = sorted(k for k in before.keys() | after.keys() if before.get(k) != after.get(k))
        check(not changed, f"files changed by a second start: {changed}")

    def wait_file(self, relative, expected, what):
        path = self.path(*relative.split("/"))
        try:
            wait_until(what, lambda: read_bytes(path) == expected, timeout=10)
        except Failure:
            raise Failure(f"{what}: {relative} holds {read_bytes(path)!r}, expected {expected!r}")

    def ended(self, process, what):
        """Waits for the process to end by itself and gives its exit code."""
        try:
            return process.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs after {what}")

    def output(self, process):
        """What the process wrote to standard output and standard error."""
        return self.desktop.log_text(f"quillory-{self.started.index(process) + 1}")

    def reset(self, settings):
        """An empty store, no draft, and a settings file holding only the given lines."""
        shutil.rmtree(self.path("Notes"), ignore_errors=True)
        draft = self.path("Quillory.draft")
        if os.path.isdir(draft):
            shutil.rmtree(draft)
        elif os.path.lexists(draft):
            os.remove(draft)
        self.write("Quillory.ini", "".join(line + "\r\n" for line in settings).encode())

    def stop_all(self):
        for process in self.started:
            if process.poll() is None:
                process.kill()
                process.wait()


# The cases. Each gets a fresh desktop and a fresh copy of the program.

def case_first_start(desktop, program):
    """A first start creates the root index holding the group Default and its folder."""
    program.start_shown()
    program.wait_file("Notes/Index.txt", b"Default\r\n", "the root index of a first start")
    check(os.path.isdir(program.path("Notes", "Default")), "no folder Notes/Default")


def add_note_keys(desktop, title, body_lines):
    desktop.key("ctrl+n")
    desktop.wait_active(EDITOR_CAPTION, "the editor after Ctrl+N")
    # The caret starts in the body; Shift+Tab reaches the title box, Tab goes back.
    desktop.key("shift+Tab")
    desktop.type(title)
    desktop.key("Tab")
    for i, line in enumerate(body_lines):
        if i:
            desktop.key("Return")
        if line:
            desktop.type(line)


def case_add_note(desktop, program):
    """Ctrl+N, title, Tab, body, Ctrl+S, Esc: the group index and the body file, byte for byte."""
    program.start_shown()
    # Typed text is ASCII: xdotool types other characters by remapping a key for a moment, and
    # the program may read the keyboard map after it has been put back. Text beyond ASCII comes
    # from files in the other cases.
    title, body = "Shopping: 2 kinds", ["milk, bread & tea (50% off)", "", "  call Al"]
    add_note_keys(desktop, title, body)
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/Index.txt", b"1:" + title.encode() + b"\r\n",
                      "the group index after Ctrl+S")
    program.wait_file("Notes/Default/1", BOM + "\r\n".join(body).encode(),
                      "the body file after Ctrl+S")
    # Saved: Esc closes without a question.
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close on Esc")
    check(not desktop.windows(QUESTION_CAPTION), "Esc after saving asked a question")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor closed")
    check(sorted(os.listdir(program.path("Notes", "Default"))) == ["1", "Index.txt"],
          f"files of the group: {sorted(os.listdir(program.path('Notes', 'Default')))}")


def seed_notes(program, notes):
    """A notes folder with the group Default holding (id, title, body) notes, oldest first."""
    program.write("Notes/Index.txt", b"Default\r\n")
    program.write("Notes/Default/Index.txt",
                  b"".join(f"{i}:{title}\r\n".encode() for i, title, _ in notes))
    for i, _, body in notes:
        program.write(f"Notes/Default/{i}", BOM + body.encode().replace(b"\n", b"\r\n"))


def select_top_row(desktop):
    # Home makes the top row current; Space selects it also when it was current already.
    desktop.key("Home", "space")


def case_edit_note(desktop, program):
    """Enter on the top row opens the note; an edit is written by Ctrl+S or by the close query."""
    seed_notes(program, [(1, "older", "older body"), (2, "Grüße € ×", "milk\nBrötchen €2")])
    program.start_shown()
    body = "milk\r\nBrötchen €2".encode()
    # (how the edit ends, whether it reaches the file)
    for ending, saved in [("ctrl+s", True), ("close query Yes", True), ("close query No", False)]:
        select_top_row(desktop)
        desktop.key("Return")
        desktop.wait_active(EDITOR_CAPTION, f"the editor after Enter ({ending})")
        line = f"added by {ending}"
        desktop.key("ctrl+End", "Return")
        desktop.type(line)
        if saved:
            body += b"\r\n" + line.encode()
        if ending == "ctrl+s":
            desktop.key("ctrl+s")
            program.wait_file("Notes/Default/2", BOM + body, "the body after Ctrl+S")
            desktop.key("Escape")
        else:
            desktop.key("Escape")
            desktop.wait_active(QUESTION_CAPTION, f"the question on Esc with changes ({ending})")
            desktop.key("alt+y" if saved else "alt+n")
        desktop.wait_gone(EDITOR_CAPTION, f"the editor to close ({ending})")
        desktop.focus_returns(MAIN_CAPTION, f"the main window after the editor ({ending})")
        program.wait_file("Notes/Default/2", BOM + body, f"the body after {ending}")
    check(read_bytes(program.path("Notes", "Default", "Index.txt"))
          == "1:older\r\n2:Grüße € ×\r\n".encode(),
          "the group index changed by editing a body")
    check(read_bytes(program.path("Notes", "Default", "1")) == BOM + b"older body",
          "the other note's body changed")


def case_delete_note(desktop, program):
    """Delete asks first (No is the default); only Yes removes the top row's note, whose file
    goes into the trash beside a record of its group, id and title."""
    seed_notes(program, [(1, "keep me", "kept"), (2, "delete me", "gone")])
    program.start_shown()
    both = b"1:keep me\r\n2:delete me\r\n"
    # (answer to the question, whether the note goes)
    for answer, deleted in [("Return", False), ("alt+n", False), ("alt+y", True)]:
        select_top_row(desktop)
        desktop.key("Delete")
        desktop.wait_active(QUESTION_CAPTION, f"the question on Delete (answer {answer})")
        desktop.key(answer)
        desktop.wait_gone(QUESTION_CAPTION, f"the question to close (answer {answer})")
        desktop.wait_active(MAIN_CAPTION, f"the main window after answering {answer}")
        index = b"1:keep me\r\n" if deleted else both
        program.wait_file("Notes/Default/Index.txt", index, f"the group index after {answer}")
        body_left = os.path.exists(program.path("Notes", "Default", "2"))
        check(body_left != deleted, f"after answering {answer} the body file of the note is "
              f"{'still there' if body_left else 'gone'}")
        trashed = trashed_bodies(program)
        check(trashed == ([(b"group=Default", b"id=2", b"title=delete me", BOM + b"gone")]
                          if deleted else []),
              f"after answering {answer} the trash holds {trashed}")
    check(read_bytes(program.path("Notes", "Default", "1")) == BOM + b"kept",
          "the other note's body changed")


def trashed_bodies(program):
    """The trash's entries as (group, id and title lines of the record, body), oldest name
    first."""
    folder = program.path("Notes", " trash")
    if not os.path.isdir(folder):
        return []
    entries = []
    for name in sorted(n for n in os.listdir(folder) if not n.endswith(".txt")):
        record = read_bytes(os.path.join(folder, name + ".txt")).split(b"\r\n")
        fields = tuple(line for key in (b"group=", b"id=", b"title=")
                       for line in record if line.startswith(key))
        entries.append(fields + (read_bytes(os.path.join(folder, name)),))
    return entries


def minimize_to_tray(desktop, program, window):
    desktop.run(["xdotool", "windowminimize", str(window)], check_status=True)
    return hidden_in_tray(desktop, window, "on minimize")


def close_to_tray(desktop, program, window):
    """The window manager's close (Alt+F4 in openbox), on a program with MinimizeST."""
    desktop.key("alt+F4")
    return hidden_in_tray(desktop, window, "on close")


def hidden_in_tray(desktop, window, how):
    wait_until(f"the main window to leave the screen {how}",
               lambda: not desktop.windows(MAIN_CAPTION))
    # Hidden, not merely minimized: the tray icon is the way back.
    wait_until(f"the main window to be hidden {how}",
               lambda: desktop.wm_state(window) == "Withdrawn")
    icons = wait_until(f"the tray icon {how}", desktop.tray_icons)
    check(len(icons) == 1, f"{len(icons)} tray icons")
    return icons[0]


def through_the_tray(desktop, program, window, maximized, bring_back, how,
                     send_away=minimize_to_tray):
    """Maximizes or restores the window, sends it to the tray by send_away and brings it back
    by bring_back(icon); it must come back in front, in the same state and size, and stay."""
    if desktop.is_maximized(window) != maximized:
        desktop.toggle_maximized(window)
        wait_until(f"the window manager to {'maximize' if maximized else 'restore'} "
                   "the window", lambda: desktop.is_maximized(window) == maximized)
    before = desktop.geometry(window)
    bring_back(send_away(desktop, program, window))
    state = "maximized" if maximized else "normal"
    check(desktop.wait_active(MAIN_CAPTION, f"the main window to come back {how}") == window,
          f"another main window came back {how}")
    wait_until(f"the tray icon to go when the window came back {how}",
               lambda: not desktop.tray_icons())
    wait_until(f"the window to come back {state} {how}",
               lambda: desktop.is_maximized(window) == maximized)
    after = wait_until(f"the window to come back {how} with its {state} size",
                       lambda: desktop.geometry(window)[2:] == before[2:]
                       and desktop.geometry(window))
    if maximized:
        check(after[2] == SCREEN[0], f"a maximized window {after[2]} wide")
    # A window handed back minimized goes to the tray again at once; a short look catches it.
    deadline = time.monotonic() + 0.4
    while time.monotonic() < deadline:
        check(desktop.windows(MAIN_CAPTION) == [window] and desktop.wm_state(window) == "Normal"
              and desktop.is_maximized(window) == maximized,
              f"the window came back {state} {how} and left the screen again "
              f"(window state {desktop.wm_state(window)})")
        time.sleep(0.05)


# Where each window keeps its geometry: the section, the options that remember its size and
# its position, and the keys of its outer left, top, width and height.
REMEMBERED = {
    "main": ("General", ("RememberMWS", "RememberMWP"), ("MLeft", "MTop", "MWidth", "MHeight")),
    "editor": ("Editor", ("RememberEWS", "RememberEWP"), ("ELeft", "ETop", "EWidth", "EHeight")),
}


def stored_settings(program):
    """The settings file's values by (section, key)."""
    text = (read_bytes(program.path("Quillory.ini")) or b"").decode("utf-8-sig")
    values, section = {}, None
    for line in text.splitlines():
        header = re.fullmatch(r"\[(.*)\]", line.strip())
        if header:
            section = header.group(1)
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            values[(section, key.strip())] = value.strip()
    return values


def remembered_geometry(program, kind):
    """The window's stored outer geometry and maximized state, as numbers (None: missing)."""
    section, _, keys = REMEMBERED[kind]
    values = stored_settings(program)
    return tuple(int(values[(section, k)]) if (section, k) in values else None
                 for k in keys + ("WindowState",))


def geometry_settings(kind, geometry, maximized, size=True, position=True):
    """A settings file in which the window has the geometry and remembers its size and state,
    its position, or both."""
    section, options, keys = REMEMBERED[kind]
    lines = ["[General]"] + [f"{option}={int(on)}" for option, on in zip(options, (size, position))]
    if section != "General":
        lines.append(f"[{section}]")
    return lines + [f"{k}={v}" for k, v in zip(keys, geometry)] + [f"WindowState={int(maximized)}"]


class WindowOfKind:
    """Opens and closes the main window (a start and a close, which ends the program) or the
    editor (Ctrl+N and Esc in one running program)."""

    def __init__(self, desktop, program, kind):
        self.desktop, self.program, self.kind = desktop, program, kind
        self.process = None

    def open(self):
        if self.kind == "main":
            self.process, window = self.program.start_shown()
            return window
        if self.process is None:
            self.process, _ = self.program.start_shown()
        self.desktop.key("ctrl+n")
        return self.desktop.wait_active(EDITOR_CAPTION, "the editor after Ctrl+N")

    def close(self):
        if self.kind == "main":
            self.desktop.key("alt+F4")
            self.program.ended(self.process, "a close of the main window")
            return
        self.desktop.key("Escape")
        self.desktop.wait_gone(EDITOR_CAPTION, "the editor to close on Esc")
        self.desktop.focus_returns(MAIN_CAPTION, "the main window after the editor closed")

    def end(self):
        if self.kind == "editor" and self.process is not None:
            self.desktop.key("alt+F4")
            self.program.ended(self.process, "a close of the main window")


def case_remembered_geometry(desktop, program):
    """A window is shown with the outer geometry it remembers, and starts and closes that leave
    it alone keep that geometry exactly. A maximized window stores its maximized geometry with
    WindowState 1; restored by the user, it keeps the geometry it was given."""
    # (the window, its outer left, top, width and height, maximized)
    rows = [("main", (100, 80, 800, 600), False), ("main", (150, 120, 760, 540), True),
            ("editor", (200, 100, 640, 480), False), ("editor", (60, 40, 700, 500), True)]
    for kind, geometry, maximized in rows:
        what = f"the {kind} window remembered at {geometry}{' maximized' * maximized}"
        program.reset(geometry_settings(kind, geometry, maximized))
        windows = WindowOfKind(desktop, program, kind)
        expected = geometry
        for cycle in range(1, 21):
            window = windows.open()
            if maximized:
                wait_until(f"{what} to be maximized", lambda: desktop.is_maximized(window))
                shown = desktop.settled_outer_geometry(window)
                check(cycle == 1 or shown == expected,
                      f"{what} is shown maximized at {shown}, not at {expected} (cycle {cycle})")
                expected = shown
            else:
                try:
                    wait_until(f"{what} to be shown so", timeout=5,
                               predicate=lambda: desktop.outer_geometry(window) == geometry)
                except Failure:
                    raise Failure(f"{what} is shown at {desktop.outer_geometry(window)} "
                                  f"(cycle {cycle})")
            windows.close()
            stored = remembered_geometry(program, kind)
            check(stored == expected + (int(maximized),),
                  f"{what} stored {stored} after {cycle} closes, not {expected}")
        if maximized:
            # Restored by the user, it keeps the geometry it opened with: the maximized one.
            window = windows.open()
            wait_until(f"{what} to be maximized", lambda: desktop.is_maximized(window))
            desktop.toggle_maximized(window)
            wait_until(f"{what} to be restored", lambda: not desktop.is_maximized(window))
            restored = desktop.settled_outer_geometry(window)
            check(restored == expected, f"{what} was restored to {restored}, not {expected}")
            windows.close()
            stored = remembered_geometry(program, kind)
            check(stored == expected + (0,), f"{what} stored {stored} after it was restored")
        windows.end()


def case_scaled_screen_fit(desktop, program):
    """At 150% no window opens larger than the work area or with its title bar outside it:
    centred at its design size, or remembered too large, off screen, or maximized. What is
    written back is what was shown, so the next start shows the same."""
    scale = 1.5
    program.environment["QT_SCALE_FACTOR"] = str(scale)
    left, top, width, height = desktop.work_area()
    huge = 2147483647
    # (the window, whether it remembers its size and its position, the remembered outer
    #  geometry in the program's pixels, maximized)
    rows = [("main", False, False, (0, 0, 0, 0), False),
            ("editor", False, False, (0, 0, 0, 0), False),
            ("editor", False, True, (-60, -30, 0, 0), False),
            ("main", True, True, (0, 0, huge, huge), False),
            ("editor", True, True, (0, 0, huge, huge), False),
            ("main", True, True, (-97, -40, 984, 662), False),
            ("main", True, True, (600, 500, 700, 400), False),
            ("editor", True, False, (0, 0, 900, 800), False),
            ("editor", True, True, (huge, -huge - 1, huge, huge), False),
            ("main", True, True, (100, 100, huge, huge), True),
            ("editor", True, True, (-5000, 300, 600, 400), True)]
    for kind, size, position, geometry, maximized in rows:
        what = (f"the {kind} window{' remembered at' if size or position else ''}"
                f"{' size' * size}{' position' * position} {geometry}{' maximized' * maximized}")
        program.reset(geometry_settings(kind, geometry, maximized, size, position))
        # The main window writes its whole geometry, the editor only what it remembers.
        written = [i for i, kept in enumerate([position, position, size, size])
                   if kind == "main" or kept]
        shown = []
        for start in (1, 2):
            windows = WindowOfKind(desktop, program, kind)
            window = windows.open()
            if maximized:
                wait_until(f"{what} to be maximized", lambda: desktop.is_maximized(window))
            else:
                x, y, w, h = desktop.settled_outer_geometry(window)
                check(left <= x and top <= y and x + w <= left + width and y + h <= top + height,
                      f"{what} is shown at {(x, y, w, h)} (start {start}), outside the work "
                      f"area {(left, top, width, height)}")
                shown.append((x, y, w, h))
            windows.close()
            windows.end()
            stored = remembered_geometry(program, kind)[:4]
            native = [round(v * scale) for v in stored]
            # Qt rounds the frame to whole pixels of its own: a pixel or two apart at 150%.
            near = shown[-1] if not maximized else (
                max(left, min(native[0], left + width - native[2])),
                max(top, min(native[1], top + height - native[3])),
                min(native[2], width), min(native[3], height))
            check(all(abs(native[i] - near[i]) <= 2 for i in written),
                  f"{what} stored {stored} ({tuple(native)} at {scale:g}), not "
                  f"{'what was shown' if not maximized else 'a geometry in the work area'}: "
                  f"{near} (start {start})")
        check(len(set(shown)) <= 1, f"{what} was shown at {' and then at '.join(map(str, shown))}")


def case_preferences_over_main(desktop, program):
    """The preferences open centred over the main window, normal or maximized; near an edge of
    the screen they are moved onto the work area."""
    left, top, width, height = desktop.work_area()
    # (the main window's remembered outer geometry, maximized, the scale)
    rows = [((300, 200, 900, 700), False, 1), ((80, 500, 760, 500), False, 1),
            ((0, 0, 1280, 1024), True, 1), ((0, 0, 700, 300), False, 1),
            ((580, 724, 700, 300), False, 1), ((500, 100, 600, 400), False, 1.5)]
    for geometry, maximized, scale in rows:
        what = f"the preferences over the main window at {geometry}" + (
            " maximized" * maximized) + f" at {scale:g}"
        program.environment["QT_SCALE_FACTOR"] = str(scale)
        program.reset(geometry_settings("main", geometry, maximized))
        process, window = program.start_shown()
        if maximized:
            wait_until("the main window to be maximized", lambda: desktop.is_maximized(window))
        main = desktop.settled_outer_geometry(window)
        desktop.key("alt+s")
        time.sleep(0.3)
        desktop.key("p")
        dialog = desktop.wait_active(PREFERENCES_CAPTION, f"{what} to open")
        x, y, w, h = desktop.settled_outer_geometry(dialog)
        centred = (main[0] + (main[2] - w) // 2, main[1] + (main[3] - h) // 2)
        expected = (max(left, min(centred[0], left + width - w)),
                    max(top, min(centred[1], top + height - h)))
        check(abs(x - expected[0]) <= 2 and abs(y - expected[1]) <= 2,
              f"{what} opened at {(x, y, w, h)}, not at {expected}")
        desktop.key("alt+F4")
        desktop.wait_gone(PREFERENCES_CAPTION, f"{what} to close")
        desktop.focus_returns(MAIN_CAPTION, f"the main window after {what}")
        desktop.key("alt+F4")
        program.ended(process, "a close of the main window")


def case_handover(desktop, program):
    """A second start ends with 0 and brings the running instance's main window in front of
    another program's window, or its open editor when there is one."""
    first, window = program.start_shown()
    program.wait_file("Notes/Index.txt", b"Default\r\n", "the first start's root index")
    _, cover = desktop.cover()
    program.second_start(first)
    check(desktop.wait_in_front(MAIN_CAPTION, cover, "the main window in front after a "
                                "second start") == window, "another main window came up")

    desktop.key("ctrl+n")
    editor = desktop.wait_active(EDITOR_CAPTION, "the editor after Ctrl+N")
    # The user goes back to the other program, the editor still open behind it.
    desktop.run(["xdotool", "windowactivate", str(cover)], check_status=True)
    desktop.wait_active(COVER_CAPTION, "the other program's window to take the focus back")
    program.second_start(first)
    check(desktop.wait_in_front(EDITOR_CAPTION, cover, "the open editor in front after a "
                                "second start") == editor, "another editor came up")
    # It is the same editor, still taking keys.
    desktop.type("after hand-over")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/1", BOM + b"after hand-over",
                      "the editor to save after the hand-over")


def case_handover_tray(desktop, program):
    """A second start brings the window back from the tray as it was, or leaves the main window
    hidden and brings an open editor forward."""
    first, window = program.start_shown()
    for maximized in (True, False):
        through_the_tray(desktop, program, window, maximized,
                         lambda icon: program.second_start(first), "on a second start")

    icon = minimize_to_tray(desktop, program, window)
    desktop.open_tray_menu(icon)
    desktop.key(*TRAY_ADD_NOTE)
    editor = desktop.wait_active(EDITOR_CAPTION, "the editor from the tray's Add Note")
    check(not desktop.windows(MAIN_CAPTION), "the main window came up with the tray's Add Note")
    _, cover = desktop.cover()
    program.second_start(first)
    check(desktop.wait_in_front(EDITOR_CAPTION, cover, "the open editor in front after a "
                                "second start") == editor, "another editor came up")
    check(not desktop.windows(MAIN_CAPTION), "the hidden main window came up on a second start")
    check(len(desktop.tray_icons()) == 1, "the tray icon went while the main window is hidden")
    desktop.type("after hand-over")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/1", BOM + b"after hand-over",
                      "the editor to save after the hand-over")
    check(desktop.windows(EDITOR_CAPTION) == [editor], "the editor left the screen")
    check(not desktop.windows(MAIN_CAPTION), "the hidden main window came up on saving")


def case_tray_restore(desktop, program):
    """Minimizing goes to the tray; a click on the icon brings the window back as it was."""
    _, window = program.start_shown()
    check(desktop.tray_icons() == [], "a tray icon is shown while the window is on screen")
    for maximized in (False, True, False):
        through_the_tray(desktop, program, window, maximized, desktop.click,
                         "on a click on the tray icon")


def case_tray_close_cycles(desktop, program):
    """With MinimizeST a close hides the window in the tray and a click on the icon brings it
    back, in its state, cycle after cycle; the tray's Exit then stores the state it had."""
    for maximized in (False, True):
        program.reset(["[General]", "MinimizeST=1"])
        process, window = program.start_shown()
        for cycle in range(1, 21):
            through_the_tray(desktop, program, window, maximized, desktop.click,
                             f"on a click on the tray icon (cycle {cycle})", close_to_tray)
        desktop.open_tray_menu(close_to_tray(desktop, program, window))
        desktop.key(*TRAY_EXIT)
        program.ended(process, "the tray's Exit")
        stored = read_bytes(program.path("Quillory.ini")) or b""
        check(f"WindowState={int(maximized)}\r\n".encode() in stored,
              f"a window closed to the tray {'maximized' if maximized else 'normal'} "
              f"stored {stored!r}")


def case_minimize_without_tray(desktop, program):
    """Without a tray a minimized window is never hidden: it stays an ordinary minimized one."""
    _, window = program.start_shown()
    desktop.run(["xdotool", "windowminimize", str(window)], check_status=True)
    wait_until("the main window to be minimized", lambda: desktop.wm_state(window) == "Iconic")
    desktop.run(["xdotool", "windowactivate", str(window)], check_status=True)
    wait_until("the minimized main window to come back through the window manager",
               lambda: desktop.windows(MAIN_CAPTION) == [window]
               and desktop.wm_state(window) == "Normal")


def answers_second_start(desktop, program, instance, cover, what):
    """The instance is the running one: with another program's window in front, a second start
    hands over to it and its main window comes in front."""
    desktop.run(["xdotool", "windowactivate", str(cover)], check_status=True)
    desktop.wait_active(COVER_CAPTION, f"the other program's window to take the focus ({what})")
    program.second_start(instance)
    window = desktop.wait_in_front(MAIN_CAPTION, cover, f"the main window in front after a "
                                   f"second start ({what})")
    check(desktop.window_pid(window) == instance.pid,
          f"{what}: the main window in front is not the running instance's")


def case_start_pairs(desktop, program):
    """Pairs of simultaneous starts leave one running instance, which a later start reaches; a
    killed instance never blocks the next start."""
    _, cover = desktop.cover()
    for pair in range(1, 51):
        one, other = program.start(), program.start()
        ended = wait_until(f"one of pair {pair} to end",
                           lambda: [p for p in (one, other) if p.poll() is not None])
        check(len(ended) == 1, f"both starts of pair {pair} ended")
        loser = ended[0]
        survivor = other if loser is one else one
        check(loser.returncode == 0, f"the start that handed over in pair {pair} "
              f"ended with {loser.returncode}")
        window = desktop.wait_active(MAIN_CAPTION, f"the main window of pair {pair}")
        check(desktop.window_pid(window) == survivor.pid,
              f"pair {pair}: the window on screen is not the surviving instance's")
        check(survivor.poll() is None and program.instances() == [survivor.pid],
              f"pair {pair}: running instances {program.instances()}, expected {survivor.pid}")
        answers_second_start(desktop, program, survivor, cover, f"pair {pair}")
        # A hard kill leaves the channel and its lock file behind for the next pair.
        survivor.send_signal(signal.SIGKILL)
        survivor.wait()
        wait_until(f"the window of pair {pair} to go", lambda: not desktop.windows(MAIN_CAPTION))

    # And a single start after the last kill.
    first, _ = program.start_shown()
    answers_second_start(desktop, program, first, cover, "a start after a kill")


def settings_written(program, what):
    """The settings file holds what only a write by the program puts there."""
    written = read_bytes(program.path("Quillory.ini")) or b""
    check(b"MWidth=" in written, f"the settings were not written {what}: {written!r}")


# The exit commands, given the main window on screen.
def toolbar_quit(desktop, program, window):
    desktop.click_at(window, *desktop.toolbar_buttons(window, QUIT_BUTTON + 1)[QUIT_BUTTON])


def file_exit(desktop, program, window):
    desktop.key("alt+f")
    time.sleep(0.3)
    desktop.key("x")


def tray_exit(desktop, program, window):
    desktop.open_tray_menu(minimize_to_tray(desktop, program, window))
    desktop.key(*TRAY_EXIT)


def case_exit_commands(desktop, program):
    """With MinimizeST the toolbar's Quit, File > Exit and the tray's Exit end the program and
    write the settings; the tray menu opens and its Exit ends the program while an editor is
    open, without a question and without saving."""
    def tray_exit_from_editor(desktop, program, window):
        icon = minimize_to_tray(desktop, program, window)
        desktop.open_tray_menu(icon)
        desktop.key(*TRAY_ADD_NOTE)
        desktop.wait_active(EDITOR_CAPTION, "the editor from the tray's Add Note")
        desktop.type("never saved")
        desktop.open_tray_menu(icon)
        desktop.key(*TRAY_EXIT)

    # (the command, AutoSave)
    for command, auto_save in [(toolbar_quit, 0), (file_exit, 0), (tray_exit, 0),
                               (tray_exit_from_editor, 0), (tray_exit_from_editor, 1)]:
        what = f"{command.__name__} with AutoSave={auto_save}"
        program.reset(["[General]", "MinimizeST=1", "[Editor]", f"AutoSave={auto_save}"])
        process, window = program.start_shown()
        command(desktop, program, window)
        code = program.ended(process, what)
        check(code == 0, f"{what} ended the program with {code}")
        settings_written(program, f"by {what}")
        check(not read_bytes(program.path("Notes", "Default", "Index.txt")),
              f"{what} saved a note")


def case_clipboard_states(desktop, program):
    """Ctrl+V in the body puts the clipboard's plain text in place of the selection, the empty
    text when there is none: with an owner offering text, a huge text, only HTML or only an
    image, and with no owner at all, which once crashed the program. The title's Ctrl+V and
    the tray's Add from Clipboard read the ownerless clipboard without harm."""
    program.reset(["[General]", "MinimizeST=1"])
    process, window = program.start_shown()
    huge = b"".join(b"%062d\n" % line for line in range(40000))
    # (what is offered, its target, whether its owner ends before the paste, the pasted text)
    rows = [(b"copied text", "UTF8_STRING", False, b"copied text"),
            (b"copied text", "UTF8_STRING", True, b""),
            (huge, "UTF8_STRING", False, huge),
            (b"<b>bold</b>", "text/html", False, b""),
            (b"\x89PNG\r\n\x1a\n not really a picture", "image/png", False, b"")]
    for number, (data, target, ended, pasted) in enumerate(rows, 1):
        what = f"{len(data)} bytes of {target}{' from an ended owner' if ended else ''}"
        owner = desktop.offer_clipboard(data, target)
        if ended:
            desktop.end_clipboard_owner(owner)
        desktop.key("ctrl+n")
        desktop.wait_active(EDITOR_CAPTION, f"the editor after Ctrl+N ({what})")
        if ended:
            desktop.key("shift+Tab", "ctrl+v", "Tab")
        desktop.type("typed")
        desktop.key("ctrl+a", "ctrl+v")
        desktop.type("!")
        desktop.key("ctrl+s")
        expected = BOM + (pasted + b"!").replace(b"\n", b"\r\n")
        try:
            program.wait_file(f"Notes/Default/{number}", expected,
                              f"the body after pasting {what}")
        finally:
            check(process.poll() is None,
                  f"the program ended with {process.returncode} on pasting {what}")
        desktop.key("Escape")
        desktop.wait_gone(EDITOR_CAPTION, f"the editor to close ({what})")
        desktop.focus_returns(MAIN_CAPTION, f"the main window after pasting {what}")
        if not ended:
            desktop.end_clipboard_owner(owner)

    icon = minimize_to_tray(desktop, program, window)
    desktop.open_tray_menu(icon)
    desktop.key(*TRAY_ADD_FROM_CLIPBOARD)
    desktop.wait_active(EDITOR_CAPTION, "the editor from Add from Clipboard without an owner")
    desktop.type("from the tray")
    desktop.key("ctrl+s")
    program.wait_file(f"Notes/Default/{len(rows) + 1}", BOM + b"from the tray",
                      "the note of Add from Clipboard without an owner")
    check(process.poll() is None, f"the program ended with {process.returncode}")


def case_screen_reader(desktop, program):
    """A screen reader reads what the windows show: the status line's own text, each list row
    with its title, columns named Number and Title, a named clear button, and the font size
    list labelled by its label."""
    program.write("Notes/Index.txt", "Default\r\n50%1\r\n".encode())
    program.write("Notes/50%1/Index.txt", "1:older\r\n2:Straße plan\r\n".encode())
    program.write("Quillory.ini", b"[General]\r\nActiveGroup=1\r\n")
    bus = desktop.start_accessibility_bus()
    program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program.start_shown()

    def named(tree, role):
        return [node["name"] for node in tree if node["role"] == role]

    tree = wait_until("the main window's accessible objects",
                      lambda: [node for node in desktop.accessible_tree(bus)
                               if node["role"] == "table cell"] and desktop.accessible_tree(bus),
                      timeout=30)
    check("  50%1 [2/2]" in named(tree, "label"),
          f"the status line is read as {named(tree, 'label')}")
    check(named(tree, "table column header") == ["Number", "Title"],
          f"the list's columns are read as {named(tree, 'table column header')}")
    check(named(tree, "table cell") == ["2 Straße plan", "Straße plan", "1 older", "older"],
          f"the list's cells are read as {named(tree, 'table cell')}")
    check("Search" in named(tree, "push button"),
          f"no magnifier of the empty search box among the buttons {named(tree, 'push button')}")

    desktop.key("alt+s")
    time.sleep(0.3)
    desktop.key("Return")
    desktop.wait_active(r"^Preferences - Quillory$", "the preferences")

    def font_size_list():
        boxes = [node for node in desktop.accessible_tree(bus) if node["role"] == "combo box"]
        return boxes[0] if boxes else None
    sizes = wait_until("the preferences' accessible objects", font_size_list, timeout=30)
    labels = sizes["labelled_by"]
    check("Font Size: " in labels, f"the font size list is labelled by {labels}")


def case_sigterm_editor_saves(desktop, program):
    """SIGTERM, SIGHUP and SIGINT end the program as its Exit does, with the settings written
    and the exit code 0; an open editor's unsaved note is saved first, whatever AutoSave says,
    without a question. A save that fails is reported on standard error and the program still
    ends."""
    title, body = "kept at logout", ["first line", "second line"]
    new_index, new_body = b"1:" + title.encode() + b"\r\n", BOM + "\r\n".join(body).encode()

    def new_note_typed():
        add_note_keys(desktop, title, body)

    def close_question_shown():
        new_note_typed()
        desktop.key("Escape")
        desktop.wait_active(QUESTION_CAPTION, "the question on Esc with a typed note")

    def new_note_empty():
        desktop.key("ctrl+n")
        desktop.wait_active(EDITOR_CAPTION, "the editor after Ctrl+N")

    def viewed_note_edited():
        select_top_row(desktop)
        desktop.key("Return")
        desktop.wait_active(EDITOR_CAPTION, "the editor after Enter")
        desktop.key("ctrl+End", "Return")
        desktop.type("added")

    def no_editor():
        pass

    def group_folder_replaced():
        new_note_typed()
        shutil.rmtree(program.path("Notes", "Default"))
        program.write("Notes/Default", b"a file where the group folder was")

    seeded = [(1, "older", "older body")]
    # (the signal, AutoSave, MinimizeST, notes before, what the user does before the signal,
    #  the group index and note 1's body afterwards (None: no file), an error expected)
    rows = [
        (signal.SIGTERM, 0, 0, [], new_note_typed, new_index, new_body, False),
        (signal.SIGHUP, 1, 1, [], new_note_typed, new_index, new_body, False),
        (signal.SIGTERM, 0, 1, [], close_question_shown, new_index, new_body, False),
        (signal.SIGINT, 0, 0, seeded, viewed_note_edited,
         b"1:older\r\n", BOM + b"older body\r\nadded", False),
        (signal.SIGTERM, 1, 0, [], new_note_empty, None, None, False),
        (signal.SIGTERM, 0, 1, seeded, no_editor, b"1:older\r\n", BOM + b"older body", False),
        (signal.SIGTERM, 0, 0, [], group_folder_replaced, None, None, True),
    ]
    for sig, auto_save, tray, notes, step, index, note, error in rows:
        what = f"{sig.name} with AutoSave={auto_save} after {step.__name__}"
        program.reset(["[General]", f"MinimizeST={tray}", "[Editor]", f"AutoSave={auto_save}"])
        if notes:
            seed_notes(program, notes)
        process, _ = program.start_shown()
        step()
        # The typed keys are on their way to the program; the signal must come after them.
        time.sleep(1)
        process.send_signal(sig)
        code = program.ended(process, what)
        check(code == 0, f"{what}: the program ended with {code}")
        settings_written(program, f"on {what}")
        for relative, expected in [("Notes/Default/Index.txt", index), ("Notes/Default/1", note)]:
            found = read_bytes(program.path(*relative.split("/")))
            check(found == expected, f"{what}: {relative} holds {found!r}, expected {expected!r}")
        output = program.output(process)
        check(("Notes/Default" in output) == error,
              f"{what}: standard error {'lacks' if error else 'holds'} an error: {output!r}")

def case_session_end_saves(desktop, program):
    """The end of the desktop session, announced by the session manager, ends the program as
    its Exit does: an open editor's typed note is saved first without a question, whatever
    AutoSave says, the settings are written and the exit code is 0, also with MinimizeST."""
    title, body = "kept at logout", ["typed before the session ended"]
    for auto_save in (0, 1):
        what = f"the session's end with AutoSave={auto_save}"
        program.reset(["[General]", "MinimizeST=1", "[Editor]", f"AutoSave={auto_save}"])
        manager = SessionManager(desktop, program.built)
        process, _ = program.start_shown(manager)
        manager.expect("registered", "the program to register with the session manager")
        add_note_keys(desktop, title, body)
        # The typed keys are on their way to the program; the session must end after them.
        time.sleep(1)
        manager.end_session()
        manager.expect("saved", f"the program to save for {what}")
        code = program.ended(process, what)
        check(code == 0, f"{what}: the program ended with {code}")
        manager.expect("gone", f"the program to leave the session on {what}")
        settings_written(program, f"on {what}")
        program.wait_file("Notes/Default/Index.txt", b"1:" + title.encode() + b"\r\n",
                          f"the group index after {what}")
        program.wait_file("Notes/Default/1", BOM + "\r\n".join(body).encode(),
                          f"the body after {what}")


def case_long_move(desktop, program):
    """Moving 150,000 notes shows the progress dialog; meanwhile the main window takes no input,
    the dialog cannot be closed, and a SIGTERM waits for the move. Every note arrives with its
    body byte for byte, and none is left behind."""
    count = LONG_MOVE_NOTES
    notes = [(i, f"note {i} Grüße", f"body of {i}\nsecond line €") for i in range(1, count + 1)]
    bodies = {title: BOM + body.encode().replace(b"\n", b"\r\n") for _, title, body in notes}

    def shows_text(dialog):
        _, _, width, height = desktop.geometry(dialog)
        rows = Xlib().grey_rows(desktop.display, dialog, width, height)
        return any(level < 64 for row in rows for level in row)

    def try_input(process, window):
        desktop.key("Escape")
        desktop.click_at(window, *buttons[DELETE_BUTTON])

    def terminate(process, window):
        try_input(process, window)
        process.send_signal(signal.SIGTERM)

    # (what happens while the dialog shows, whether the program ends when the move is done)
    for during, ends in [(try_input, False), (terminate, True)]:
        program.reset([])
        seed_notes(program, notes)
        program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
        program.write("Notes/Work/Index.txt", b"")
        process, window = program.start_shown()
        buttons = desktop.toolbar_buttons(window, DELETE_BUTTON + 1)
        desktop.key("ctrl+a")
        x, y, width, height = desktop.geometry(window)
        shown = set(desktop.windows(window_class="^Quillory$"))
        desktop.click_one_of([(x + width // 2, y + height // 2)], button=3)
        wait_until("the list's menu to open",
                   lambda: set(desktop.windows(window_class="^Quillory$")) - shown)
        time.sleep(0.3)
        # View is disabled with many notes selected: Delete, Move to Group, its first group
        # that is not the active one.
        desktop.key("Down", "Down", "Right", "Return")
        dialog = wait_until("the progress dialog of the move",
                            lambda: desktop.window(PROGRESS_CAPTION), timeout=60)
        # Painted once it is on screen, although the move goes on without a pause (a sync
        # right after the dialog came up left it blank for seconds).
        wait_until("the progress dialog to show its text", lambda: shows_text(dialog),
                   timeout=2)
        during(process, window)
        time.sleep(1)
        check(desktop.windows(PROGRESS_CAPTION) == [dialog],
              f"the progress dialog went halfway through the move ({during.__name__})")
        wait_until("the move to end", lambda: not desktop.windows(PROGRESS_CAPTION),
                   timeout=240)
        if ends:
            code = program.ended(process, "a SIGTERM during the move")
            check(code == 0, f"a SIGTERM during the move ended the program with {code}")
        else:
            time.sleep(1)
            check(not desktop.windows(QUESTION_CAPTION),
                  "a click on the main window's Delete during the move asked to delete")
            check(process.poll() is None, "the program ended by itself after the move")
        check(read_bytes(program.path("Notes", "Default", "Index.txt")) == b"",
              f"{during.__name__}: notes were left in the group's index")
        check(os.listdir(program.path("Notes", "Default")) == ["Index.txt"],
              f"{during.__name__}: files were left in the group's folder")
        rows = read_bytes(program.path("Notes", "Work", "Index.txt")).decode().split("\r\n")
        check(rows[-1] == "" and len(rows) == count + 1,
              f"{during.__name__}: the target lists {len(rows) - 1} notes, not {count}")
        moved = {}
        for row in rows[:-1]:
            number, title = row.split(":", 1)
            moved[title] = read_bytes(program.path("Notes", "Work", number))
        check(moved == bodies, f"{during.__name__}: the moved notes differ from the originals")
        stop(process)


CASES = {
    "first_start": (case_first_start, False),
    "add_note": (case_add_note, False),
    "edit_note": (case_edit_note, False),
    "delete_note": (case_delete_note, False),
    "handover": (case_handover, False),
    "handover_tray": (case_handover_tray, True),
    "tray_restore": (case_tray_restore, True),
    "tray_close_cycles": (case_tray_close_cycles, True),
    "minimize_without_tray": (case_minimize_without_tray, False),
    "remembered_geometry": (case_remembered_geometry, False),
    "scaled_screen_fit": (case_scaled_screen_fit, False),
    "preferences_over_main": (case_preferences_over_main, False),
    "start_pairs": (case_start_pairs, False),
    "exit_commands": (case_exit_commands, True),
    "clipboard_states": (case_clipboard_states, True),
    "screen_reader": (case_screen_reader, False),
    "sigterm_editor_saves": (case_sigterm_editor_saves, True),
    "session_end_saves": (case_session_end_saves, True),
    "long_move": (case_long_move, False),
}


def load_case_modules():
    """Adds the cases of every cases_*.py beside this file. Each such module imports its helpers
    from this one (`from quillory_e2e import *`) and defines a dict CASES of its own."""
    sys.modules.setdefault("quillory_e2e", sys.modules[__name__])
    folder = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, folder)
    for file in sorted(os.listdir(folder)):
        if file.startswith("cases_") and file.endswith(".py"):
            module = __import__(file[:-3])
            for name, entry in module.CASES.items():
                check(name not in CASES, f"the case {name} is defined twice")
                CASES[name] = entry


def missing_tools():
    return [f"{tool} (Debian package {package})" for tool, package in TOOLS.items()
            if shutil.which(tool) is None]


def main(argv):
    load_case_modules()
    if len(argv) in (2, 3) and argv[-1] == "list":
        print("\n".join(CASES))
        return 0
    if len(argv) != 3 or argv[2] not in CASES:
        print(f"usage: {argv[0]} PATH_TO_QUILLORY {{{'|'.join(CASES)}|list}}", file=sys.stderr)
        return 2
    executable, name = argv[1], argv[2]
    missing = missing_tools()
    if missing:
        print("FAIL: the end-to-end tests need " + ", ".join(missing) +
              "; bash scripts/deps.sh installs them", file=sys.stderr)
        return 1
    if not os.access(executable, os.X_OK):
        print(f"FAIL: no program at {executable}", file=sys.stderr)
        return 1
    case, with_tray = CASES[name]
    root = tempfile.mkdtemp(prefix="quillory-e2e-")
    started = time.monotonic()
    try:
        with Desktop(root, with_tray) as desktop:
            program = Program(root, executable, desktop)
            try:
                case(desktop, program)
            except Failure as failure:
                report = [f"FAIL: {name}: {failure}"]
                try:
                    report.append(desktop.describe())
                except Failure:
                    pass
                program.stop_all()
                for log in sorted(desktop.logs):
                    text = desktop.log_text(log).strip()
                    if text:
                        report.append(f"--- {log} ---\n{text}")
                print("\n".join(report), file=sys.stderr)
                return 1
            finally:
                program.stop_all()
        print(f"PASS: {name} ({time.monotonic() - started:.1f} s)")
        return 0
    except Failure as failure:
        print(f"FAIL: {name}: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
