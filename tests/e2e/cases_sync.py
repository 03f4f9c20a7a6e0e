"""Several computers, one store: what a sync engine leaves behind when two computers change the
store while apart is merged back, and both computers end with the same bytes.

The computers are each a desktop (an Xvfb display, a window manager) with a running Quillory
in a program folder of its own; the real engine, Debian's syncthing, keeps their notes folders
alike (see syncengine.py). The other engines' namings are placed by hand."""

import contextlib
import os
import threading

from quillory_e2e import *
from syncengine import SyncedPair
from cases_textsearch import Reader, search_text, wait_search_cache

INFO_CAPTION = r"^Info$"
GROUP_ADD_CAPTION = r"^Group\+$"
GROUP_REMOVE_CAPTION = r"^Group-$"
CONFLICT_WORDS = ("sync-conflict", "conflicted copy", "_conflict-")


def store_files(program):
    """The notes folder's files and their bytes; the sync engine's own files left out."""
    notes = program.path("Notes")
    found = {}
    for folder, folders, files in os.walk(notes):
        folders[:] = [f for f in folders if not f.startswith(".st")]
        for name in files:
            if name.startswith(".syncthing."):
                continue
            path = os.path.join(folder, name)
            found[os.path.relpath(path, notes)] = read_bytes(path)
    return found


def conflict_copies(files):
    """The conflict copies still to be merged: those of the trash and of the versions are kept
    there as entries of their own."""
    return sorted(name for name in files if any(word in name for word in CONFLICT_WORDS)
                  and not name.startswith((" trash/", " versions/")))


def dismiss_boxes(computer):
    """Answers the merge's box, when it shows, and gives how many showed."""
    desktop, _ = computer
    shown = 0
    while desktop.windows(INFO_CAPTION):
        desktop.wait_active(INFO_CAPTION, "the box of what came back to take the focus")
        desktop.key("Return")
        desktop.wait_gone(INFO_CAPTION, "the box of what came back to close")
        shown += 1
    return shown


def add_note(computer, title, body):
    desktop, _ = computer
    add_note_keys(desktop, title, [body])
    desktop.key("ctrl+s")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, f"the editor of {title!r} to close")
    desktop.focus_returns(MAIN_CAPTION, f"the main window after adding {title!r}")


def edit_top_note(computer, title=None, more_body=None):
    """Opens the top note, changes its title or adds to its body, saves and closes."""
    desktop, _ = computer
    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor of the top note")
    if more_body is not None:
        desktop.key("ctrl+End", "Return")
        desktop.type(more_body)
    if title is not None:
        desktop.key("shift+Tab", "ctrl+a")
        desktop.type(title)
    desktop.key("ctrl+s")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor of the top note to close")
    desktop.focus_returns(MAIN_CAPTION, "the main window after editing the top note")


def delete_top_note(computer):
    desktop, _ = computer
    select_top_row(desktop)
    desktop.key("Delete")
    desktop.wait_active(QUESTION_CAPTION, "the question on Delete")
    desktop.key("alt+y")
    desktop.wait_gone(QUESTION_CAPTION, "the question on Delete to close")
    desktop.focus_returns(MAIN_CAPTION, "the main window after deleting the top note")


def group_command(computer, access_key, caption, name, confirm=False):
    """File > Add new group or Remove group, the name typed into its box."""
    desktop, _ = computer
    desktop.key("alt+f")
    time.sleep(0.3)
    desktop.key(access_key)
    desktop.wait_active(caption, f"the box of {caption.strip('^$')}")
    desktop.type(name)
    desktop.key("Return")
    if confirm:
        desktop.wait_active(QUESTION_CAPTION, f"the question before removing {name}")
        desktop.key("alt+y")
    desktop.focus_returns(MAIN_CAPTION, f"the main window after the group command on {name}")


def add_group(computer, name):
    group_command(computer, "n", GROUP_ADD_CAPTION, name)


def remove_group(computer, name):
    group_command(computer, "r", GROUP_REMOVE_CAPTION, name, confirm=True)


def listed_texts(files):
    """Every title listed in a group index of the store. Every listed note has its body, and
    every body is listed. The files kept in the trash and as earlier versions are no bodies: each
    has its record beside it."""
    titles = set()
    bodies = {name for name in files if name != "Index.txt" and not name.endswith("/Index.txt")
              and not name.startswith((" trash/", " versions/"))}
    groups = (files.get("Index.txt") or b"").decode().split("\r\n")
    for group in filter(None, groups):
        for line in (files.get(f"{group}/Index.txt") or b"").decode().split("\r\n"):
            if line:
                note_id, title = line.split(":", 1)
                titles.add(title)
                check(f"{group}/{note_id}" in files,
                      f"the note {title!r} of {group} is listed without its body")
                bodies.discard(f"{group}/{note_id}")
    check(not bodies, f"bodies that no index lists: {sorted(bodies)}")
    return titles


def trash_of(files):
    """The trash's entries in a store's files: the name of each and its record's fields, and
    the body under the name (None when only the record is there)."""
    entries = {}
    for name, data in files.items():
        if not name.startswith(" trash/"):
            continue
        entry = name[len(" trash/"):]
        if entry.endswith(".txt"):
            fields = dict(line.split("=", 1) for line in data.decode().split("\r\n")[1:] if line)
            entries.setdefault(entry[:-4], [None, None])[0] = fields
        else:
            entries.setdefault(entry, [None, None])[1] = data
    return entries


def trashed_titles(files):
    """The titles of the notes in the trash, each with the body kept beside its record."""
    return {fields["title"]: body for fields, body in trash_of(files).values()
            if fields is not None and body is not None}


class Computers:
    """Two computers sharing their notes folders through two syncthing daemons."""

    def __init__(self, desktop, program, seed, accessible=False):
        root = os.path.dirname(program.folder)
        # The first computer's widgets read as a screen reader reads them.
        self.bus = None
        if accessible:
            self.bus = desktop.start_accessibility_bus()
            program.environment = dict(self.bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.desktops = [desktop]
        self.programs = [program]
        other_root = os.path.join(root, "two")
        os.makedirs(other_root)
        self.other_desktop = Desktop(other_root, False)
        self.other_desktop.__enter__()
        self.desktops.append(self.other_desktop)
        self.programs.append(Program(other_root, program.built, self.other_desktop))
        seed(program)
        os.makedirs(self.programs[1].path("Notes"), exist_ok=True)

        def spawn(name, command, env):
            process = desktop.spawn(name, command, env)
            desktop.helpers.append(process)
            return process
        self.engine = SyncedPair(root, spawn, [p.path("Notes") for p in self.programs])
        for computer in self.programs:
            computer.start_shown()
        self.pairs = list(zip(self.desktops, self.programs))

    def close(self):
        for computer in self.programs:
            computer.stop_all()
        self.engine.stop()
        self.other_desktop.__exit__(None, None, None)

    def converged(self, what):
        """Waits until both stores hold the same bytes and no conflict copy, and keep them
        while the programs could still merge (they wait for two quiet seconds); the merges'
        boxes answered. Gives the store and how many boxes each computer showed."""
        boxes = [0, 0]

        def alike():
            for i, computer in enumerate(self.pairs):
                boxes[i] += dismiss_boxes(computer)
            self.engine.settle()
            one, two = (store_files(p) for p in self.programs)
            return one if one == two and not conflict_copies(one) else None

        def settled():
            files = alike()
            if files is None:
                return None
            time.sleep(4)
            return files if alike() == files else None
        try:
            files = wait_until(f"both stores to be alike after {what}", settled, timeout=120)
        except Failure:
            one, two = (store_files(p) for p in self.programs)
            differ = sorted(k for k in one.keys() | two.keys() if one.get(k) != two.get(k))
            raise Failure(f"after {what} the stores differ in {differ}; copies left: "
                          f"{conflict_copies(one)} / {conflict_copies(two)}")
        for i, computer in enumerate(self.pairs):
            boxes[i] += dismiss_boxes(computer)
        return files, boxes

    def round(self, what, on_one, on_two, typed, meeting=None):
        """Both computers change the store while apart, then meet again: every text typed is
        listed on both, both stores are alike, and what came back was told. meeting, a context,
        is entered once both have changed the store and left once they agree."""
        self.engine.apart()
        on_one(self.pairs[0])
        on_two(self.pairs[1])
        with meeting or contextlib.nullcontext():
            self.engine.together()
            files, boxes = self.converged(what)
        titles = listed_texts(files)
        missing = [text for text in typed if text not in titles
                   and not any(text.encode() in data for data in files.values())]
        check(not missing, f"after {what} these texts are listed on neither computer: {missing}")
        check(all(count <= 1 for count in boxes), f"after {what} the boxes shown: {boxes}")
        return files, boxes

    def stay_alike(self, files, seconds=20):
        """The merges written on both computers reach the other without a new conflict."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.engine.settle()
            for program in self.programs:
                now = store_files(program)
                check(not conflict_copies(now), f"a new conflict copy in the quiet: "
                      f"{conflict_copies(now)}")
                check(now == files, "a store changed in the quiet after the merges")
            time.sleep(1)


def with_computers(seed, accessible=False):
    """A case on two computers; the function gets the Computers."""
    def decorate(function):
        def case(desktop, program):
            computers = Computers(desktop, program, seed, accessible)
            try:
                function(computers)
            finally:
                computers.close()
        case.__name__ = function.__name__
        case.__doc__ = function.__doc__
        return case
    return decorate


def seed_three_notes(program):
    seed_notes(program, [(1, "one", "body one"), (2, "two", "body two"),
                         (3, "three", "body three")])


@with_computers(seed_three_notes)
def case_sync_notes(computers):
    """Both computers, apart, add notes, change one note's body, change its title, delete and
    edit one note: afterwards every text is listed on both and the stores are alike, with both
    programs running; then 20 seconds pass without a new conflict copy."""
    files, boxes = computers.round(
        "both added a note",
        lambda c: add_note(c, "A new", "from one"),
        lambda c: add_note(c, "B new", "from two"),
        ["A new", "B new", "from one", "from two"])
    check(boxes == [0, 0], f"notes that merely came back were told: boxes {boxes}")
    _, boxes = computers.round(
        "both changed the body of the top note",
        lambda c: edit_top_note(c, more_body="more from one"),
        lambda c: edit_top_note(c, more_body="more from two"),
        ["more from one", "more from two"])
    check(sum(boxes) >= 1, "no computer told of the note changed on both")
    computers.round(
        "both changed the title of the top note",
        lambda c: edit_top_note(c, title="title from one"),
        lambda c: edit_top_note(c, title="title from two"),
        ["title from one", "title from two"])
    computers.round(
        "both added several notes",
        lambda c: [add_note(c, f"one's {i}", f"one's body {i}") for i in range(3)],
        lambda c: [add_note(c, f"two's {i}", f"two's body {i}") for i in range(2)],
        [f"one's {i}" for i in range(3)] + [f"two's {i}" for i in range(2)])
    files, _ = computers.round(
        "one deleted the top note, the other edited it",
        delete_top_note,
        lambda c: edit_top_note(c, more_body="edited while deleted"),
        ["edited while deleted"])
    computers.stay_alike(files)


def seed_work(program):
    seed_three_notes(program)
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Work/Index.txt", b"1:work note\r\n")
    program.write("Notes/Work/1", BOM + b"work body")


def show_group(computer, steps):
    """Picks the group steps below the active one (above, when negative) from the Groups
    drop-down, which Ctrl+G opens on the active group."""
    desktop, _ = computer
    desktop.wait_active(MAIN_CAPTION, "the main window before picking a group")
    shown = set(desktop.windows(window_class="^Quillory$"))
    desktop.key("ctrl+g")
    wait_until("the Groups drop-down on Ctrl+G",
               lambda: set(desktop.windows(window_class="^Quillory$")) - shown, timeout=5)
    time.sleep(0.3)  # the menu grabs the keyboard once it is on screen
    desktop.key(*(["Down"] * steps if steps > 0 else ["Up"] * -steps), "Return")
    desktop.focus_returns(MAIN_CAPTION, "the main window after picking a group")


@with_computers(seed_work)
def case_sync_groups(computers):
    """Both computers add a group while apart: both groups are listed on both. Then one removes
    the group Work while the other adds a note to it: Work comes back with that note, and the
    note the removal took is in the trash on both, with its text."""
    files, _ = computers.round(
        "both added a group",
        lambda c: add_group(c, "Home"),
        lambda c: add_group(c, "Garden"),
        [])
    groups = files["Index.txt"].decode().split("\r\n")
    check({"Home", "Garden", "Work"} <= set(groups), f"the groups after both added one: {groups}")

    def add_to_work(computer):
        # The group a computer added last is its active one.
        show_group(computer, groups.index("Work") - groups.index("Garden"))
        add_note(computer, "added to Work", "while it was removed")
    files, _ = computers.round(
        "one removed a group while the other added a note to it",
        lambda c: remove_group(c, "Work"),
        add_to_work,
        ["added to Work", "while it was removed"])
    check("Work" in files["Index.txt"].decode().split("\r\n"),
          f"the group Work did not come back: {files['Index.txt']!r}")
    check(listed_texts(files) >= {"added to Work"}, f"the notes listed: {listed_texts(files)}")
    trashed = trashed_titles(files)
    check(trashed.get("work note") == BOM + b"work body" and "work note" not in listed_texts(files),
          f"the note of the removed group is not in the trash: {trash_of(files)}")


STATUS_LINE = re.compile(r"^  (.+) \[(\d+)/(\d+)\]$")


def status_line(desktop, bus):
    """The main window's status line, as a screen reader reads it: the active group's name in
    capitals, its place and the number of groups."""
    for node in desktop.accessible_tree(bus):
        if node["role"] == "label" and STATUS_LINE.match(node["name"] or ""):
            return node["name"]
    return None


class StatusWatch(threading.Thread):
    """Reads the first computer's status line over and over until stopped."""

    def __init__(self, computers):
        super().__init__(daemon=True)
        self.desktop = computers.desktops[0]
        self.bus = computers.bus
        self.seen = []
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            try:
                line = status_line(self.desktop, self.bus)
            except Failure:
                line = None  # the tree changed while it was read
            if line is not None and (not self.seen or self.seen[-1] != line):
                self.seen.append(line)
            time.sleep(0.2)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.join()


@with_computers(seed_three_notes, accessible=True)
def case_sync_own_group_stays(computers):
    """Apart, the first computer adds a group, which becomes its active one, and writes a note
    in it; the second adds a group. Together again, the first computer's list never leaves its
    own group while the engine swaps the root index, no box speaks of either computer's work,
    and both groups are listed on both. A second round with groups alone: the same, and the
    meeting makes no new conflict copy."""
    def add_own(name, note):
        def on_one(computer):
            add_group(computer, name)
            if note:
                add_note(computer, note, f"a note in {name}")
        return on_one

    rounds = [("Projects", "Plan", "Hobbies"), ("Travel", None, "Garden")]
    for own, note, other in rounds:
        what = f"the first computer added {own}, the second {other}"
        watch = StatusWatch(computers)
        files, boxes = computers.round(what, add_own(own, note),
                                       lambda c, other=other: add_group(c, other),
                                       [note] if note else [], meeting=watch)
        groups = files["Index.txt"].decode().split("\r\n")
        check({own, other} <= set(groups), f"after {what} the groups are {groups}")
        check(boxes == [0, 0], f"after {what} a box spoke of the computers' own work: {boxes}")
        left = [line for line in watch.seen if STATUS_LINE.match(line).group(1) != own.upper()]
        check(watch.seen and not left,
              f"after {what} the first computer's list left {own}: status lines {watch.seen}")
        check(status_line(computers.desktops[0], computers.bus).startswith(f"  {own.upper()} ["),
              f"the first computer's list does not show {own} after the meeting")
    computers.stay_alike(files)


def case_conflict_namings(desktop, program):
    """Conflict copies of the other engines' namings, placed by hand while the program runs,
    are merged and told once in one box; a root index listing "Work" and "work" is joined."""
    program.write("Notes/Index.txt", b"Default\r\nWork\r\nwork\r\n")
    program.write("Notes/Default/Index.txt", b"1:milk\r\n2:bread\r\n3:cheese\r\n")
    for note_id, text in [(1, b"mine"), (2, b"bread"), (3, b"cheese")]:
        program.write(f"Notes/Default/{note_id}", BOM + text)
    program.write("Notes/Work/Index.txt", b"1:upper\r\n")
    program.write("Notes/Work/1", BOM + b"upper body")
    program.write("Notes/work/Index.txt", b"1:lower\r\n")
    program.write("Notes/work/1", BOM + b"lower body")
    bus = desktop.start_accessibility_bus()
    program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    # The merge runs beside the window: its box may take the focus before the main window has.
    program.start()

    def box_text(what):
        desktop.wait_active(INFO_CAPTION, what)
        labels = [node["name"] for node in desktop.accessible_tree(bus)
                  if node["role"] == "label"]
        desktop.key("Return")
        desktop.wait_gone(INFO_CAPTION, f"{what} to close")
        return "\n".join(labels)

    told = box_text("the box of the groups joined at start")
    check('"work" into "Work"' in told, f"the box at start read {told!r}")
    program.wait_file("Notes/Index.txt", b"Default\r\nWork\r\n", "the root index after the join")
    program.wait_file("Notes/Work/Index.txt", b"1:upper\r\n2:lower\r\n",
                      "Work's index after the join")

    # Nextcloud's copies of one change on both computers, a note added as id 3 on each; copies
    # of Dropbox, an older ownCloud and Nextcloud, each of a body changed on both computers.
    copies = {
        "Default/Index (conflicted copy 2026-12-16 134720).txt": b"1:milk\r\n2:bread\r\n3:eggs\r\n",
        "Default/3 (conflicted copy 2026-12-16 134720)": BOM + b"eggs body",
        "Default/1 (Anna's conflicted copy 2026-12-16 (1))": BOM + b"Anna's",
        "Default/2_conflict-20261216-080910": BOM + b"rye bread",
        # in a group that is not shown
        "Work/1 (conflicted copy 2026-12-16 134720)": BOM + b"other upper",
    }
    for name, data in copies.items():
        program.write("Notes/" + name, data)
    told = box_text("the box of what came back")
    check("3 notes were changed on two computers at the same time" in told,
          f"the box read {told!r}")
    time.sleep(3)
    check(not desktop.windows(INFO_CAPTION), "what came back was told twice")
    program.wait_file("Notes/Default/Index.txt",
                      b"1:milk\r\n5:milk (conflict 2026-12-16 00:00)\r\n2:bread\r\n"
                      b"6:bread (conflict 2026-12-16 08:09)\r\n3:cheese\r\n4:eggs\r\n",
                      "the group index after the merge")
    for note_id, text in [(4, b"eggs body"), (5, b"Anna's"), (6, b"rye bread")]:
        program.wait_file(f"Notes/Default/{note_id}", BOM + text, f"the body of note {note_id}")
    program.wait_file("Notes/Work/Index.txt",
                      b"1:upper\r\n3:upper (conflict 2026-12-16 13:47)\r\n2:lower\r\n",
                      "the index of the group not shown after the merge")
    program.wait_file("Notes/Work/3", BOM + b"other upper", "the body of the group not shown")
    left = conflict_copies(os.listdir(program.path("Notes", "Default")) +
                           os.listdir(program.path("Notes", "Work")))
    check(not left, f"conflict copies left: {left}")


def seed_read_notes(program):
    """Three notes; the first computer's list read as a screen reader reads it."""
    seed_three_notes(program)
    program.reader = Reader(program.desktop, program)


@with_computers(seed_read_notes)
def case_sync_text_search(computers):
    """The other computer changes a body while a text search is in force here, and only the
    body: once the engine brings it, the next keystroke finds the note, though the search
    keeps the group's bodies in its cache."""
    (desktop, program), other = computers.pairs
    wait_search_cache(program)
    search_text(desktop, program.reader, "zebr")
    program.reader.wait_rows([], "the notes whose bodies hold zebr before the change")
    edit_top_note(other, more_body="a zebra from two")
    body = program.path("Notes", "Default", "3")
    wait_until("the other computer's body to arrive",
               lambda: b"a zebra from two" in read_bytes(body), timeout=60)
    desktop.type("a")
    program.reader.wait_rows(["1 three"], "the note whose body the other computer changed")
    program.reader.wait_status("1 note found", "the count of the note found")


CASES = {
    "sync_notes": (case_sync_notes, False),
    "sync_text_search": (case_sync_text_search, False),
    "sync_groups": (case_sync_groups, False),
    "sync_own_group_stays": (case_sync_own_group_stays, False),
    "conflict_namings": (case_conflict_namings, False),
}
