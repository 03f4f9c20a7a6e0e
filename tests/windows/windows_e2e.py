#!/usr/bin/python3
"""End-to-end tests of the Windows program as a user gets it: the release archive unpacked into
a folder whose path holds a space and a non-ASCII letter, started under Wine from another
working folder, in a fresh Wine prefix on a private Xvfb display with a window manager. Keys go
in through xdotool; what the program wrote is read byte by byte.

Usage: windows_e2e.py ZIP CASE   (CASE "list" prints the cases)
Exit codes: 0 passed, 1 failed.
"""

import os
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from quillory_e2e import (BOM, EDITOR_CAPTION, MAIN_CAPTION, QUESTION_CAPTION, Desktop,  # noqa: E402
                          Failure, check, read_bytes, stop, wait_until)

# A Wine program's first window in a fresh prefix takes seconds more than a native one.
START_SECONDS = 60
GROUP_ADD_CAPTION = r"^Group\+$"
GROUP_REMOVE_CAPTION = r"^Group-$"


def windows_path(path):
    """The path as the program sees it: Wine's drive Z: is the root folder."""
    return "Z:" + path.replace("/", "\\")


class WindowsProgram:
    """The unpacked portable folder, started under Wine from a working folder of its own."""

    def __init__(self, desktop, archive):
        self.desktop = desktop
        self.prefix = os.path.join(desktop.root, "wine prefix")
        self.stick = os.path.join(desktop.root, "USB Stick Ü")
        with zipfile.ZipFile(archive) as opened:
            tops = {name.split("/")[0] for name in opened.namelist()}
            check(len(tops) == 1, f"the archive holds {sorted(tops)}, not one folder")
            opened.extractall(self.stick)
        self.folder = os.path.join(self.stick, tops.pop())
        self.exe = os.path.join(self.folder, "Quillory.exe")
        self.processes = []
        boot = subprocess.run(["wineboot", "-i"], env=self.environment(), capture_output=True,
                              timeout=120)
        check(boot.returncode == 0, "wineboot failed: " + boot.stderr.decode(errors="replace"))

    def environment(self):
        env = self.desktop.environment()
        env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        return env

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def on_drive(self, letter):
        """The program's path through another drive letter that shows the stick, as Windows
        gives a stick a new letter in another computer."""
        os.symlink(self.stick, os.path.join(self.prefix, "dosdevices", letter.lower() + ":"))
        return f"{letter}:\\{os.path.basename(self.folder)}\\Quillory.exe"

    def start(self, working_folder, exe=None):
        os.makedirs(working_folder, exist_ok=True)
        log = open(os.path.join(self.desktop.root, f"quillory-{len(self.processes)}.log"), "wb")
        process = subprocess.Popen(["wine", exe or windows_path(self.exe)], cwd=working_folder,
                                   env=self.environment(), stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        log.close()
        self.processes.append(process)
        return process

    def start_shown(self, working_folder):
        process = self.start(working_folder)
        wait_until("the main window", lambda: self.main_windows(), timeout=START_SECONDS)
        wait_ready(self.desktop, MAIN_CAPTION, "the main window to take the focus")
        return process

    def main_windows(self):
        return self.desktop.windows(MAIN_CAPTION)

    def wait_file(self, relative, expected, what):
        path = self.path(*relative.split("/"))
        try:
            wait_until(what, lambda: read_bytes(path) == expected)
        except Failure:
            raise Failure(f"{what}: {relative} holds {read_bytes(path)!r}, not {expected!r}")

    def stop_all(self):
        for process in self.processes:
            stop(process)
        subprocess.run(["wineserver", "-k"], env=self.environment(), capture_output=True)


def popup_opens(desktop, keys, what):
    """Presses the keys and waits for a menu of the program to come up; gives its window."""
    shown = set(desktop.windows(window_class="."))
    desktop.key(*keys)
    new = wait_until(what, lambda: set(desktop.windows(window_class=".")) - shown, timeout=10)
    time.sleep(0.5)
    return new.pop()


def click_entry(desktop, menu, index, count):
    """Clicks the entry of a menu of count entries of one height. Under Wine a menu's keys go
    to the window it belongs to, which xdotool cannot tell from a key for that window."""
    _, _, width, height = desktop.geometry(menu)
    desktop.click_at(menu, width // 2, height * (2 * index + 1) // (2 * count))


def terminate(program, process):
    """Ends the program at once, as Windows' TerminateProcess does: no handler runs."""
    subprocess.run(["wine", "taskkill", "/F", "/IM", "Quillory.exe"], env=program.environment(),
                   capture_output=True, timeout=30)
    wait_until("the program to end after TerminateProcess", lambda: process.poll() is not None,
               timeout=20)


def group_command(desktop, access_key, caption, name):
    """File > Add new group or Remove group, the name typed into its box."""
    desktop.key("alt+f")
    time.sleep(0.3)
    desktop.key(access_key)
    wait_ready(desktop, caption, f"the box of {caption.strip('^$')}")
    desktop.type(name)
    desktop.key("Return")


def exit_by_menu(desktop, program, process):
    popup_opens(desktop, ["alt+f"], "the File menu")
    desktop.key("x")
    wait_until("the program to end after File > Exit", lambda: process.poll() is not None,
               timeout=20)
    check(process.returncode == 0, f"File > Exit ended with {process.returncode}")


def wait_ready(desktop, caption, what):
    """Waits for the window to be active and a moment more: under Wine a window takes keys a
    little after it has the focus, later still on a loaded machine."""
    desktop.wait_active(caption, what)
    time.sleep(0.5)


def type_note(desktop, body, title):
    """In the editor, whose caret starts in the body: the body, Shift+Tab to the title, the
    title, Ctrl+S, Esc."""
    desktop.type(body)
    desktop.key("shift+Tab")
    desktop.type(title)
    desktop.key("ctrl+s")
    time.sleep(0.3)
    desktop.key("Escape")


def case_notes_from_another_folder(desktop, program):
    """The first start from another working folder makes the notes folder beside the program;
    a note is added, edited and deleted, byte for byte; File > Exit writes Quillory.ini."""
    elsewhere = os.path.join(desktop.root, "working folder")
    process = program.start_shown(elsewhere)
    program.wait_file("Notes/Index.txt", b"Default\r\n", "the root index of the first start")
    check(os.listdir(elsewhere) == [], f"the start wrote into its working folder: "
          f"{os.listdir(elsewhere)}")

    desktop.key("ctrl+n")
    wait_ready(desktop, EDITOR_CAPTION, "the editor on Ctrl+N")
    desktop.key("Return")
    type_note(desktop, "line two", "First note")
    wait_ready(desktop, MAIN_CAPTION, "the main window after the editor closed")
    program.wait_file("Notes/Default/Index.txt", b"1:First note\r\n", "the group index")
    # The body typed "<Return>line two": a Tab typed by Shift+Tab would show here.
    program.wait_file("Notes/Default/1", BOM + b"\r\nline two", "the new note's body")

    desktop.key("Home", "space", "Return")
    wait_ready(desktop, EDITOR_CAPTION, "the editor on Enter")
    desktop.key("ctrl+Home")
    desktop.type("line one")
    desktop.key("ctrl+s")
    time.sleep(0.3)
    desktop.key("Escape")
    wait_ready(desktop, MAIN_CAPTION, "the main window after the edit")
    program.wait_file("Notes/Default/1", BOM + b"line one\r\nline two", "the edited body")

    desktop.key("Home", "space", "Delete")
    wait_ready(desktop, QUESTION_CAPTION, "the question on Delete")
    desktop.key("alt+y")
    wait_ready(desktop, MAIN_CAPTION, "the main window after the delete")
    program.wait_file("Notes/Default/Index.txt", b"", "the group index after the delete")
    wait_until("the deleted note's body to go",
               lambda: not os.path.exists(program.path("Notes", "Default", "1")))

    exit_by_menu(desktop, program, process)
    settings = read_bytes(program.path("Quillory.ini")) or b""
    check(b"DefaultDir=Notes\\\r\n" in settings,
          f"Quillory.ini does not keep the notes beside the program: {settings!r}")
    check(b"\n" not in settings.replace(b"\r\n", b""), "Quillory.ini has a line not ended by CR LF")


def case_second_start_hands_over(desktop, program):
    """A second start, from another working folder or through another drive letter, hands over
    to the running one and ends with 0 at once: one main window, which comes back from
    minimized."""
    first = program.start_shown(os.path.join(desktop.root, "first"))
    window = program.main_windows()[0]
    other_drive = program.on_drive("S")
    for folder, exe in [("second", None), ("third folder", other_drive)]:
        desktop.run(["xdotool", "windowminimize", str(window)], check_status=True)
        wait_until("the main window to be minimized", lambda: not program.main_windows())
        second = program.start(os.path.join(desktop.root, folder), exe)
        try:
            second.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure(f"the start from {folder!r} did not end")
        check(second.returncode == 0, f"the start from {folder!r} ended with {second.returncode}")
        wait_until("the running window to come back", lambda: program.main_windows())
        check(len(program.main_windows()) == 1, "more than one main window")
        check(first.poll() is None, "the first instance ended")
    exit_by_menu(desktop, program, first)


def case_draft_after_terminate(desktop, program):
    """Typed text reaches Quillory.draft; after TerminateProcess the next start offers it, and
    Yes and Ctrl+S store it byte for byte."""
    process = program.start_shown(os.path.join(desktop.root, "first"))
    desktop.key("ctrl+n")
    wait_ready(desktop, EDITOR_CAPTION, "the editor on Ctrl+N")
    desktop.type("kept after a kill")
    desktop.key("shift+Tab")
    desktop.type("Draft")
    wait_until("the draft", lambda: os.path.exists(program.path("Quillory.draft")), timeout=30)
    terminate(program, process)
    check(read_bytes(program.path("Notes", "Default", "Index.txt")) in (None, b""),
          "the note was stored without Ctrl+S")

    process = program.start(os.path.join(desktop.root, "second"))
    wait_ready(desktop, QUESTION_CAPTION, "the offer of the draft at the next start")
    desktop.key("Return")
    wait_ready(desktop, EDITOR_CAPTION, "the editor with the restored text")
    desktop.key("ctrl+s")
    time.sleep(0.3)
    desktop.key("Escape")
    program.wait_file("Notes/Default/Index.txt", b"1:Draft\r\n", "the restored note's index")
    program.wait_file("Notes/Default/1", BOM + b"kept after a kill", "the restored note's body")
    wait_until("the draft to go once saved",
               lambda: not os.path.exists(program.path("Quillory.draft")))
    exit_by_menu(desktop, program, process)


def case_move_and_groups(desktop, program):
    """+Group makes a group folder; Ctrl+M moves the selected note there, body and all; -Group
    of an emptied group removes its folder."""
    process = program.start_shown(os.path.join(desktop.root, "working folder"))
    for title in ["stays", "moves"]:
        desktop.key("ctrl+n")
        wait_ready(desktop, EDITOR_CAPTION, f"the editor for {title!r}")
        type_note(desktop, f"body of {title}", title)
        wait_ready(desktop, MAIN_CAPTION, f"the main window after {title!r}")
    program.wait_file("Notes/Default/Index.txt", b"1:stays\r\n2:moves\r\n", "the two notes")

    group_command(desktop, "n", GROUP_ADD_CAPTION, "Work")
    program.wait_file("Notes/Index.txt", b"Default\r\nWork\r\n", "the root index after +Group")
    check(os.path.isdir(program.path("Notes", "Work")), "+Group made no folder")
    wait_ready(desktop, MAIN_CAPTION, "the main window after +Group")
    # The new group is the active one: back to Default, whose top row is the newest note.
    click_entry(desktop, popup_opens(desktop, ["ctrl+g"], "the Groups drop-down"), 0, 2)
    time.sleep(0.5)
    desktop.key("Home", "space")
    click_entry(desktop, popup_opens(desktop, ["ctrl+m"], "Move to Group on Ctrl+M"), 1, 2)
    program.wait_file("Notes/Work/Index.txt", b"1:moves\r\n", "the moved note's new group")
    program.wait_file("Notes/Default/Index.txt", b"1:stays\r\n", "the group the note left")
    program.wait_file("Notes/Work/1", BOM + b"body of moves", "the moved body")
    wait_until("the moved body to leave its group",
               lambda: not os.path.exists(program.path("Notes", "Default", "2")))

    click_entry(desktop, popup_opens(desktop, ["ctrl+g"], "the Groups drop-down"), 1, 2)
    time.sleep(0.5)
    desktop.key("Home", "space", "Delete")
    wait_ready(desktop, QUESTION_CAPTION, "the question on Delete")
    desktop.key("alt+y")
    program.wait_file("Notes/Work/Index.txt", b"", "the emptied group")
    wait_ready(desktop, MAIN_CAPTION, "the main window after the delete")
    group_command(desktop, "r", GROUP_REMOVE_CAPTION, "Work")
    wait_ready(desktop, QUESTION_CAPTION, "the question before -Group")
    desktop.key("alt+y")
    program.wait_file("Notes/Index.txt", b"Default\r\n", "the root index after -Group")
    wait_until("the group's folder to go", lambda: not os.path.exists(program.path("Notes", "Work")))
    exit_by_menu(desktop, program, process)


def case_outside_change_is_seen(desktop, program):
    """A note another program adds to the group index shows in the list by itself: Delete on
    the top row then deletes that note."""
    process = program.start_shown(os.path.join(desktop.root, "working folder"))
    desktop.key("ctrl+n")
    wait_ready(desktop, EDITOR_CAPTION, "the editor on Ctrl+N")
    type_note(desktop, "my body", "mine")
    wait_ready(desktop, MAIN_CAPTION, "the main window after the editor")
    program.wait_file("Notes/Default/Index.txt", b"1:mine\r\n", "the note typed")

    with open(program.path("Notes", "Default", "2"), "wb") as body:
        body.write(BOM + b"from a sync client")
    index = program.path("Notes", "Default", "Index.txt")
    with open(index + ".sync", "wb") as written:
        written.write(b"1:mine\r\n2:from outside\r\n")
    os.replace(index + ".sync", index)
    # The folder watcher reloads the list within moments; the user looks before pressing.
    time.sleep(3)
    desktop.key("Home", "space", "Delete")
    wait_ready(desktop, QUESTION_CAPTION, "the question on Delete")
    desktop.key("alt+y")
    program.wait_file("Notes/Default/Index.txt", b"1:mine\r\n", "the index after the delete")
    wait_until("the other program's note's body to go",
               lambda: not os.path.exists(program.path("Notes", "Default", "2")))
    check(read_bytes(program.path("Notes", "Default", "1")) == BOM + b"my body",
          "the typed note changed")
    exit_by_menu(desktop, program, process)


def case_simultaneous_starts_leave_one(desktop, program):
    """Three starts at the same moment, each from a folder of its own: one runs with its
    window, the others hand over to it and end with 0."""
    starts = [program.start(os.path.join(desktop.root, f"folder {i}")) for i in range(3)]
    wait_until("a main window", lambda: program.main_windows(), timeout=START_SECONDS)
    wait_until("two of the starts to end", lambda: sum(p.poll() is not None for p in starts) == 2,
               timeout=30)
    time.sleep(2)
    ended = [p for p in starts if p.poll() is not None]
    check(len(ended) == 2 and all(p.returncode == 0 for p in ended),
          f"the starts ended with {[p.returncode for p in starts]}")
    check(len(program.main_windows()) == 1, f"{len(program.main_windows())} main windows")
    running = next(p for p in starts if p.poll() is None)
    wait_ready(desktop, MAIN_CAPTION, "the one main window")
    exit_by_menu(desktop, program, running)


CASES = {name[len("case_"):]: function for name, function in globals().items()
         if name.startswith("case_")}


def main(argv):
    if len(argv) == 3 and argv[2] == "list":
        print("\n".join(CASES))
        return 0
    if len(argv) != 3 or argv[2] not in CASES:
        print(f"usage: {argv[0]} ZIP {{{'|'.join(CASES)}|list}}", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="quillory-windows-e2e-") as root:
        with Desktop(root, with_tray=False) as desktop:
            program = None
            try:
                program = WindowsProgram(desktop, argv[1])
                CASES[argv[2]](desktop, program)
            except Failure as failure:
                print(f"FAILED {argv[2]}: {failure}\n{desktop.describe()}", file=sys.stderr)
                for name in sorted(os.listdir(root)):
                    if name.startswith("quillory-") and name.endswith(".log"):
                        text = (read_bytes(os.path.join(root, name)) or b"")[-3000:]
                        print(f"--- {name} ---\n{text.decode(errors='replace')}", file=sys.stderr)
                return 1
            finally:
                if program:
                    program.stop_all()
    print(f"passed {argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
