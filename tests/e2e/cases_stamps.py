"""Cases of another program writing the notes folder while the real program works on it: a
write held by a debugger while another lands, a same-size rewrite on an exFAT stick, and a sync
engine that keeps writing the index while the user deletes notes. Nothing written outside may be
lost, and a command whose notes are still there goes through without a word."""

import ctypes
import threading

from quillory_e2e import *

INFO_CAPTION = r"^Info$"
RENAME_EXCHANGE = 2
AT_FDCWD = -100


def expect_no_info_box(desktop, what):
    """No "Info" box comes up within a moment."""
    deadline = time.monotonic() + 0.5
    while time.monotonic() < deadline:
        check(not desktop.windows(INFO_CAPTION), f"an Info box came up {what}")
        time.sleep(0.05)


def delete_selected(desktop, what):
    desktop.key("Delete")
    desktop.wait_active(QUESTION_CAPTION, f"the question on Delete ({what})")
    desktop.key("alt+y")
    desktop.wait_gone(QUESTION_CAPTION, f"the question to close ({what})")


def seed_group(folder, rows):
    """A group index of (id, title) rows in the Default folder of the notes folder given, each
    note with a body of its own."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Index.txt"), "wb") as f:
        f.write(b"".join(f"{i}:{title}\r\n".encode() for i, title in rows))
    for i, title in rows:
        with open(os.path.join(folder, str(i)), "wb") as f:
            f.write(BOM + f"body of {title}".encode())


class HeldCall:
    """gdb attached to the running program: its next call of a function waits until a shell
    command has run, then the program goes on without the debugger."""

    def __init__(self, pid, function, command):
        self.function = function
        self.process = subprocess.Popen(
            ["gdb", "-q", "-nx", "-batch", "-p", str(pid), "-ex", f"break {function}",
             "-ex", "continue", "-ex", f"shell {command}", "-ex", "delete", "-ex", "detach"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent)
        self.output = b""
        deadline = time.monotonic() + 30
        # Set before the program goes on: whatever it is asked to do from now on meets it.
        while b"Breakpoint 1 at " not in self.output:
            check(time.monotonic() < deadline and self.process.poll() is None,
                  f"gdb did not take hold of the program: {self.output.decode(errors='replace')}")
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if ready:
                self.output += os.read(self.process.stdout.fileno(), 4096)

    def released(self):
        try:
            rest, _ = self.process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            stop(self.process)
            raise Failure(f"the program never called {self.function} while held")
        self.output += rest
        text = self.output.decode(errors="replace")
        check("hit Breakpoint 1" in text and "detached" in text,
              f"gdb did not hold the program at {self.function}:\n{text[-2000:]}")


def case_write_held_while_another_lands(desktop, program):
    """A delete held at a step of its index write (the data's sync, before the check right
    before the replacement; the replacement itself, after that check) while a sync engine puts
    a new index with another computer's note in place: the note stays, and the delete goes
    through on the index as it now is, without a word. A save held while the engine lists
    another note goes through the same way."""
    check(shutil.which("gdb"), "holding the program needs gdb (Debian package gdb): "
          "bash scripts/deps.sh installs it")
    seed_notes(program, [(1, "one", "1"), (2, "two", "2"), (3, "three", "3")])
    process, _ = program.start_shown()
    group = program.path("Notes", "Default")
    staged = program.path("staged")
    os.makedirs(staged)
    listed = [(1, "one"), (2, "two"), (3, "three")]
    for function, added in [("fsync", 4), ("renameat2", 5)]:
        deleted = listed.pop()
        listed.append((added, "from phone"))
        # What the engine brings: the new note's body, then an index that lists it.
        with open(os.path.join(staged, str(added)), "wb") as f:
            f.write(BOM + b"phone text")
        with open(os.path.join(staged, "Index.txt"), "wb") as f:
            f.write(b"".join(f"{i}:{t}\r\n".encode() for i, t in listed[:-1] + [deleted, listed[-1]]))
        select_top_row(desktop)
        desktop.key("Delete")
        desktop.wait_active(QUESTION_CAPTION, f"the question on Delete (held at {function})")
        held = HeldCall(process.pid, function,
                        f"mv '{staged}/{added}' '{group}/' && mv '{staged}/Index.txt' '{group}/'")
        desktop.key("alt+y")
        held.released()
        expected = b"".join(f"{i}:{t}\r\n".encode() for i, t in listed)
        program.wait_file("Notes/Default/Index.txt", expected,
                          f"the group index after a delete held at {function}")
        expect_no_info_box(desktop, f"after the delete held at {function}")
        check(read_bytes(os.path.join(group, str(added))) == BOM + b"phone text",
              f"the other computer's note {added} lost its body")
        wait_until(f"the deleted note's body to go (held at {function})",
                   lambda: not os.path.exists(os.path.join(group, str(deleted[0]))))
        desktop.wait_active(MAIN_CAPTION, f"the main window after the delete held at {function}")

    # A save held at its body's sync while the engine lists a note of the laptop's.
    with open(os.path.join(staged, "6"), "wb") as f:
        f.write(BOM + b"laptop text")
    with open(os.path.join(staged, "Index.txt"), "wb") as f:
        f.write(b"".join(f"{i}:{t}\r\n".encode() for i, t in listed + [(6, "from laptop")]))
    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor on the phone's note")
    desktop.key("shift+Tab", "ctrl+a")
    desktop.type("edited here")
    held = HeldCall(process.pid, "fsync",
                    f"mv '{staged}/6' '{group}/' && mv '{staged}/Index.txt' '{group}/'")
    desktop.key("ctrl+s")
    held.released()
    listed[-1] = (listed[-1][0], "edited here")
    program.wait_file("Notes/Default/Index.txt",
                      b"".join(f"{i}:{t}\r\n".encode() for i, t in listed + [(6, "from laptop")]),
                      "the group index after a save held at its body's sync")
    check(not desktop.windows(r"^Quillory$"), "the save showed an error")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close without a question")


class ExfatStick:
    """An exFAT file system in an image, through a loop device and exfat-fuse, as a stick is
    mounted (this kernel has no exFAT driver of its own)."""

    def __init__(self, root):
        self.image = os.path.join(root, "stick.img")
        self.folder = os.path.join(root, "stick")
        self.device = None

    @staticmethod
    def missing():
        missing = [f"{tool} (Debian package {package})" for tool, package in
                   [("losetup", "mount"), ("mkfs.exfat", "exfatprogs"),
                    ("mount.exfat-fuse", "exfat-fuse")] if shutil.which(tool) is None]
        if os.geteuid() != 0:
            missing.append("root, to set up a loop device")
        if not os.path.exists("/dev/fuse"):
            missing.append("/dev/fuse (the fuse module)")
        return missing

    def __enter__(self):
        missing = self.missing()
        check(not missing, "an exFAT stick needs " + ", ".join(missing))
        with open(self.image, "wb") as f:
            f.truncate(64 * 1024 * 1024)
        subprocess.run(["mkfs.exfat", self.image], check=True, stdout=subprocess.DEVNULL)
        result = subprocess.run(["losetup", "-f", "--show", self.image], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        check(result.returncode == 0,
              f"no loop device for the exFAT image: {result.stderr.decode().strip()}")
        self.device = result.stdout.decode().strip()
        os.makedirs(self.folder)
        result = subprocess.run(["mount.exfat-fuse", self.device, self.folder],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            self.__exit__()
            raise Failure(f"exfat-fuse could not mount the image: {result.stdout.decode()}")
        return self

    def __exit__(self, *exc):
        if os.path.ismount(self.folder):
            subprocess.run(["umount", "--lazy", self.folder])
        if self.device:
            subprocess.run(["losetup", "-d", self.device])
            self.device = None


def rewrite_in_place(path, offset, data):
    """Another program's change that exFAT's stamp cannot show: the same size, written into the
    same file, within the tick of its modification time (restored here, so that the case does
    not depend on when the second turns)."""
    before = os.stat(path)
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)
    os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
    after = os.stat(path)
    check((after.st_ino, after.st_size, after.st_mtime_ns, after.st_ctime_ns)
          == (before.st_ino, before.st_size, before.st_mtime_ns, before.st_ctime_ns),
          f"the rewrite of {path} changed its stamp, so this case shows nothing")


def case_exfat_same_size_rewrite(desktop, program):
    """On an exFAT stick, an index and a body rewritten in place with the same size within one
    tick keep their stamps. The next delete must not write the old row back, and a save of the
    body open in the editor keeps the other version as a note of its own."""
    with ExfatStick(os.path.dirname(program.folder)) as stick:
        try:
            exfat_rewrites(desktop, program, os.path.join(stick.folder, "Notes"))
        finally:
            program.stop_all()


def exfat_rewrites(desktop, program, notes):
    """The rewrites of case_exfat_same_size_rewrite in the notes folder on the stick."""
    os.makedirs(notes)
    with open(os.path.join(notes, "Index.txt"), "wb") as f:
        f.write(b"Default\r\n")
    seed_group(os.path.join(notes, "Default"), [(1, "aaa"), (2, "bbb"), (3, "ccc")])
    program.write("Quillory.ini", f"[General]\r\nDefaultDir={notes}\\\r\n".encode())
    program.start_shown()
    index = os.path.join(notes, "Default", "Index.txt")

    select_top_row(desktop)
    delete_selected(desktop, "ccc")
    wait_until("the index without ccc", lambda: read_bytes(index) == b"1:aaa\r\n2:bbb\r\n")
    rewrite_in_place(index, 2, b"AAA")
    select_top_row(desktop)
    delete_selected(desktop, "bbb")
    wait_until("the index without bbb", lambda: b"bbb" not in read_bytes(index))
    check(read_bytes(index) == b"1:AAA\r\n",
          "the delete wrote the old row back over the other program's rewrite")
    expect_no_info_box(desktop, "after the delete over the rewrite")

    body = os.path.join(notes, "Default", "1")
    # A body written within the tick of the read, or by a computer whose clock is ahead: its
    # stamp cannot show a same-size rewrite either.
    ahead = time.time() + 60
    os.utime(body, (ahead, ahead))
    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor on aaa")
    rewrite_in_place(body, len(BOM), b"BODY")
    when = time.strftime("%Y-%m-%d %H:%M", time.localtime(os.stat(body).st_mtime))
    desktop.key("ctrl+End")
    desktop.type(" typed")
    desktop.key("ctrl+s")
    desktop.wait_active(INFO_CAPTION, "the box that names the kept version")
    desktop.key("Return")
    desktop.wait_gone(INFO_CAPTION, "the box to close")
    other = f"AAA (conflict {when})"
    wait_until("the index with the kept version",
               lambda: read_bytes(index) == f"1:AAA\r\n2:{other}\r\n".encode())
    check(read_bytes(body) == BOM + b"body of aaa typed", f"the typed text: {read_bytes(body)!r}")
    kept = read_bytes(os.path.join(notes, "Default", "2"))
    check(kept == BOM + b"BODY of aaa", f"the other version: {kept!r}")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")


class SteadyEngine(threading.Thread):
    """A sync engine bringing another computer's notes: every period it writes the group index
    anew with one more note, the way an engine writes (a new file put in the old one's place).
    It never goes over the program's writes either: the new file changes places with the old
    one in one step and goes back when what came out is not the file it read."""

    def __init__(self, group, period):
        super().__init__(daemon=True)
        self.group = group
        self.period = period
        self.stopped = threading.Event()
        self.added = []
        self.error = None
        self.libc = ctypes.CDLL(None, use_errno=True)

    def exchange(self, a, b):
        if self.libc.renameat2(AT_FDCWD, a.encode(), AT_FDCWD, b.encode(), RENAME_EXCHANGE):
            raise OSError(ctypes.get_errno(), "renameat2")

    def add(self, note):
        index = os.path.join(self.group, "Index.txt")
        staged = index + ".engine"
        with open(os.path.join(self.group, str(note)), "wb") as f:
            f.write(BOM + f"phone {note}".encode())
        while True:
            before = os.stat(index)
            with open(index, "rb") as f:
                content = f.read()
            with open(staged, "wb") as f:
                f.write(content + f"{note}:phone {note}\r\n".encode())
            ours = os.stat(staged).st_ino
            self.exchange(staged, index)
            out = os.stat(staged)
            if (out.st_ino, out.st_size, out.st_mtime_ns) == (
                    before.st_ino, before.st_size, before.st_mtime_ns):
                os.remove(staged)
                return
            self.exchange(staged, index)
            if os.stat(staged).st_ino == ours:
                os.remove(staged)

    def run(self):
        note = 100
        try:
            while not self.stopped.wait(self.period):
                note += 1
                self.add(note)
                self.added.append(note)
        except OSError as error:
            self.error = error


def case_deletes_under_steady_writes(desktop, program):
    """A sync engine rewrites the index several times a second, each time with a note from
    another computer, while the user deletes notes one by one, each while the index changes
    under the question: every delete goes through without an Info box, and every note the
    engine brought stays listed with its body."""
    originals = [(i, f"note {i}") for i in range(1, 11)]
    seed_notes(program, [(i, title, f"body {i}") for i, title in originals])
    program.start_shown()
    group = program.path("Notes", "Default")
    engine = SteadyEngine(group, 0.25)
    engine.start()
    try:
        for i, title in originals[:8]:
            # The oldest note is the bottom row; the engine's notes come in at the top.
            desktop.key("End", "space")
            desktop.key("Delete")
            desktop.wait_active(QUESTION_CAPTION, f"the question on deleting {title}")
            time.sleep(0.6)
            desktop.key("alt+y")
            desktop.wait_gone(QUESTION_CAPTION, f"the question to close ({title})")
            expect_no_info_box(desktop, f"on deleting {title}")
            wait_until(f"{title} to leave the index",
                       lambda: f"\r\n{i}:{title}\r\n".encode() not in
                       b"\r\n" + read_bytes(os.path.join(group, "Index.txt")))
            desktop.wait_active(MAIN_CAPTION, f"the main window after deleting {title}")
    finally:
        engine.stopped.set()
        engine.join()
    check(engine.error is None, f"the engine could not write: {engine.error}")
    check(len(engine.added) >= 8, f"the engine wrote only {len(engine.added)} times")
    expected = [f"{i}:{title}" for i, title in originals[8:]] + \
        [f"{note}:phone {note}" for note in engine.added]
    program.wait_file("Notes/Default/Index.txt",
                      "".join(line + "\r\n" for line in expected).encode(),
                      "the index after the deletes")
    listed = {line.split(":")[0] for line in expected}
    on_disk = set(os.listdir(group)) - {"Index.txt"}
    check(on_disk == listed, f"bodies on disk {sorted(on_disk)}, listed {sorted(listed)}")


CASES = {
    "write_held_while_another_lands": (case_write_held_while_another_lands, False),
    "exfat_same_size_rewrite": (case_exfat_same_size_rewrite, False),
    "deletes_under_steady_writes": (case_deletes_under_steady_writes, False),
}
