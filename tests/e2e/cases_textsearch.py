"""Cases of the search box's "titles and text" on the real program: the switch by keys and what
a screen reader hears of it, a word found only in a body, Enter and Delete on what it found, a
change made by another program while it is in force, and keystrokes during a long search."""

from quillory_e2e import *

TITLES = "Search titles"
TITLES_AND_TEXT = "Search titles and text"
INDEX = "Notes/Default/Index.txt"


# Run with the private session bus in its environment: prints the names of the running
# Quillory's text fields, the number of rows of its list and the first cell of its top rows.
# A list is read through its table interface, as a screen reader reads it: walking every cell
# of a list of thousands of rows takes the bus minutes.
READ_BOX_AND_LIST = r"""
import json, pyatspi
TOP_ROWS = 20
found = {"boxes": [], "count": None, "rows": [], "labels": []}
def walk(node):
    role = node.getRoleName()
    if role in ("entry", "text"):
        found["boxes"].append(node.name)
    if role == "label":
        found["labels"].append(node.name)
    if role == "table":
        table = node.queryTable()
        found["count"] = table.nRows
        found["rows"] = [table.getAccessibleAt(row, 0).name
                         for row in range(min(table.nRows, TOP_ROWS))]
        return
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i))
for application in pyatspi.Registry.getDesktop(0):
    if application is not None and application.name == "Quillory":
        walk(application)
print(json.dumps(found))
"""


class Reader:
    """What a screen reader reads of the main window: the search box and the list."""

    def __init__(self, desktop, program):
        self.desktop = desktop
        self.bus = desktop.start_accessibility_bus()
        program.environment = dict(self.bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    def read(self):
        result = subprocess.run(["/usr/bin/python3", "-c", READ_BOX_AND_LIST],
                                env=dict(self.desktop.environment(), **self.bus),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, timeout=60)
        check(result.returncode == 0, "reading the accessible objects failed: "
              + result.stderr.decode(errors="replace")[-2000:])
        return json.loads(result.stdout)

    def rows(self):
        """The list's rows, top first, as "number title" (each row's first cell); the top
        rows only, with "+N" for the N rows below them."""
        seen = self.read()
        rows = seen["rows"]
        count = seen["count"] or 0
        return rows + [f"+{count - len(rows)}"] if count > len(rows) else rows

    def box(self):
        """The search box's name, the only text field of the main window."""
        names = self.read()["boxes"]
        return names[0] if len(names) == 1 else names

    def status(self):
        """What the label beside the status line says of the text search: the label right of
        the status line, which names the group."""
        labels = [label for label in self.read()["labels"] if label]
        return [label for label in labels if "[" not in label]

    def wait_status(self, expected, what):
        self._wait(self.status, [expected], what, "the window says", 30)

    def wait_rows(self, expected, what, timeout=30):
        self._wait(self.rows, expected, what, "the list shows", timeout)

    def wait_box(self, expected, what):
        self._wait(self.box, expected, what, "the search box is read as", 30)

    def _wait(self, read, expected, what, seen_as, timeout):
        found = []

        def shown():
            found[:] = [read()]
            return found[0] == expected
        try:
            wait_until(what, shown, timeout=timeout)
        except Failure:
            raise Failure(f"{what}: {seen_as} {found[0] if found else '?'}, "
                          f"expected {expected!r}")


ZOO = [(1, "alpha", "nothing here"), (2, "beta", "a hidden zebra"), (3, "gamma", "zebra again"),
       (4, "delta", "no stripes")]


def search_text(desktop, reader, text):
    """Ctrl+Shift+F and the text, typed into the box that the key gives the focus to."""
    desktop.key("ctrl+shift+f")
    reader.wait_box(TITLES_AND_TEXT, "the search box after Ctrl+Shift+F")
    desktop.type(text)


def delete_answering_yes(desktop):
    desktop.key("Delete")
    desktop.wait_active(QUESTION_CAPTION, "the question on Delete")
    desktop.key("alt+y")
    desktop.wait_gone(QUESTION_CAPTION, "the question to close")


def case_text_search_switch(desktop, program):
    """Ctrl+Shift+F switches the search box to "titles and text" and back, and a screen reader
    hears which is in force; a word that only bodies hold is found there, newest first; Esc
    leaves the text search, after which the titles alone are searched again."""
    seed_notes(program, ZOO)
    reader = Reader(desktop, program)
    program.start_shown()
    reader.wait_box(TITLES, "the search box at the start")
    search_text(desktop, reader, "zebra")
    reader.wait_rows(["2 gamma", "1 beta"], "the notes whose bodies hold zebra")
    desktop.key("ctrl+shift+f")
    reader.wait_box(TITLES, "the search box after a second Ctrl+Shift+F")
    reader.wait_rows([], "the titles searched for zebra")
    desktop.key("ctrl+shift+f")
    reader.wait_rows(["2 gamma", "1 beta"], "the text searched for zebra again")
    desktop.key("Escape")
    reader.wait_box(TITLES, "the search box after Esc")
    reader.wait_rows(["4 delta", "3 gamma", "2 beta", "1 alpha"], "the list after Esc")
    desktop.type("zebra")
    reader.wait_rows([], "the titles searched after Esc")


def zebra_chosen(desktop, program):
    """The program started on ZOO, its text searched for zebra, and the top note found chosen
    in the list. Gives the screen reader."""
    seed_notes(program, ZOO)
    reader = Reader(desktop, program)
    program.start_shown()
    search_text(desktop, reader, "zebra")
    reader.wait_rows(["2 gamma", "1 beta"], "the notes whose bodies hold zebra")
    desktop.key("Tab")
    select_top_row(desktop)
    return reader


def case_text_search_open_delete(desktop, program):
    """Enter on a note found by its body opens that note, and its edit is saved into it; Delete
    on another found note deletes that one, its body with it."""
    reader = zebra_chosen(desktop, program)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor after Enter on the found note")
    desktop.key("ctrl+End")
    desktop.type(" edited")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/3", BOM + b"zebra again edited", "the found note's body")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close on Esc")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor closed")
    reader.wait_rows(["2 gamma", "1 beta"], "the found notes after the edit")

    desktop.key("End")
    delete_answering_yes(desktop)
    program.wait_file(INDEX, b"1:alpha\r\n3:gamma\r\n4:delta\r\n",
                      "the group index after deleting the found note beta")
    wait_until("the deleted note's body to go",
               lambda: not os.path.exists(program.path("Notes", "Default", "2")))
    reader.wait_rows(["1 gamma"], "the found notes after the delete")


def case_text_search_outside_change(desktop, program):
    """Another program adds a note whose body holds the text while the text search is in force:
    the list searches the changed group again and shows it, and the chosen note stays chosen."""
    reader = zebra_chosen(desktop, program)
    # As a sync tool writes: the body first, then the index renamed over the old one.
    program.write("Notes/Default/5", BOM + b"a zebra from elsewhere")
    program.write("Notes/Default/Index.txt.new", b"".join(
        f"{i}:{title}\r\n".encode() for i, title, _ in ZOO + [(5, "epsilon", "")]))
    os.replace(program.path("Notes", "Default", "Index.txt.new"), program.path(*INDEX.split("/")))
    reader.wait_rows(["3 epsilon", "2 gamma", "1 beta"], "the found notes after the change")
    delete_answering_yes(desktop)
    program.wait_file(INDEX, b"1:alpha\r\n2:beta\r\n4:delta\r\n5:epsilon\r\n",
                      "the group index after deleting the chosen note gamma")


def case_text_search_long_scan(desktop, program):
    """Keystrokes while the bodies of 20,000 notes are searched: each ends the search before it,
    and the list shows exactly the notes of the last text, nothing found for the texts before."""
    count = 20000
    seed_notes(program, [(i, f"note {i}", f"body of note {i}\nzebra{i} stripes")
                         for i in range(1, count + 1)])
    reader = Reader(desktop, program)
    process, _ = program.start_shown()
    reader.wait_rows([f"{i} note {i}" for i in range(count, count - 20, -1)] + [f"+{count - 20}"],
                     "the list of every note at the start", timeout=60)
    # Each text typed before the last finds thousands of notes, "zebra" all of them.
    search_text(desktop, reader, "zebra12345")
    reader.wait_rows(["1 note 12345"], "the note of the last text", timeout=60)
    time.sleep(1)
    check(reader.rows() == ["1 note 12345"], "rows came into the list after the last search")
    check(process.poll() is None, f"the program ended with {process.returncode}")

def wait_search_cache(program):
    """Until the search has written its cache of the bodies beside the settings."""
    folder = program.path("Quillory.searchcache")
    wait_until("the search's cache of the bodies",
               lambda: os.path.isdir(folder) and os.listdir(folder), timeout=30)


def case_text_search_body_changed(desktop, program):
    """Another program changes bodies, and only bodies, while the text search is in force: the
    next keystroke lists what the files hold now, though the search keeps their text in its
    cache; beside the status line the window says how many notes were found, "no notes" too."""
    seed_notes(program, ZOO)
    reader = Reader(desktop, program)
    program.start_shown()
    wait_search_cache(program)
    search_text(desktop, reader, "zebra")
    reader.wait_rows(["2 gamma", "1 beta"], "the notes whose bodies hold zebra")
    reader.wait_status("2 notes found", "the count of the notes found")
    # Written in place, as an editor does, and replaced by a rename, as a sync engine does.
    with open(program.path("Notes", "Default", "2"), "r+b") as body:
        body.write(BOM + b"a hidden horse")
    program.write("Notes/Default/4.tmp", BOM + b"a zebra arrived")
    os.replace(program.path("Notes", "Default", "4.tmp"), program.path("Notes", "Default", "4"))
    desktop.key("BackSpace")
    reader.wait_rows(["2 delta", "1 gamma"], "the notes whose bodies hold zebr now")
    os.remove(program.path("Notes", "Default", "3"))
    desktop.type("a")
    reader.wait_rows(["1 delta"], "the notes whose bodies hold zebra now")
    reader.wait_status("1 note found", "the count of the one note found")
    desktop.type("q")
    reader.wait_rows([], "the notes whose bodies hold zebraq")
    reader.wait_status("No notes found", "the count when nothing is found")


def case_text_search_huge_bodies(desktop, program):
    """A body far larger than the editor can open (200 GB, sparse) is skipped, and the window
    says so; a body the search reads in pieces (1.9 GB) gives way to the next keystroke and to
    a SIGTERM wherever its reading is."""
    seed_notes(program, ZOO)
    for note, size in ((2, 200 << 30), (1, 1900 << 20)):
        with open(program.path("Notes", "Default", str(note)), "r+b") as body:
            body.truncate(size)
    reader = Reader(desktop, program)
    process, _ = program.start_shown()
    search_text(desktop, reader, "zebr")
    desktop.type("a")
    reader.wait_rows(["1 gamma"], "the notes found beside the huge bodies")
    reader.wait_status("1 note found; 1 note too large to search",
                       "the words on the body too large to search")
    desktop.type("s")
    time.sleep(0.2)
    process.send_signal(signal.SIGTERM)
    try:
        code = process.wait(10)
    except subprocess.TimeoutExpired:
        raise Failure("SIGTERM did not end the program while it read a large body")
    check(code == 0, f"the program ended with {code} on SIGTERM")


CASES = {
    "text_search_switch": (case_text_search_switch, False),
    "text_search_open_delete": (case_text_search_open_delete, False),
    "text_search_outside_change": (case_text_search_outside_change, False),
    "text_search_long_scan": (case_text_search_long_scan, False),
    "text_search_body_changed": (case_text_search_body_changed, False),
    "text_search_huge_bodies": (case_text_search_huge_bodies, False),
}
