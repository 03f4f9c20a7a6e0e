"""Cases of the notes list and the settings file on the real program: the selection across a
new note, the exit commands when the settings cannot be written, the size of a window that is to
remember its size but has none stored yet, and a second program on the same notes folder during
a move."""

from quillory_e2e import *

ERROR_CAPTION = r"^Quillory$"


def case_new_note_keeps_selection(desktop, program):
    """A note chosen in the list stays chosen while a new note is added and saved: Delete after
    the editor closes deletes the chosen note, not its neighbour."""
    seed_notes(program, [(1, "first", "one"), (2, "chosen", "two"), (3, "third", "three")])
    program.start_shown()
    select_top_row(desktop)
    desktop.key("Down")
    add_note_keys(desktop, "fourth", ["four"])
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/Index.txt", b"1:first\r\n2:chosen\r\n3:third\r\n4:fourth\r\n",
                      "the group index after Ctrl+S")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close on Esc")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor closed")
    desktop.key("Delete")
    desktop.wait_active(QUESTION_CAPTION, "the question on Delete")
    desktop.key("alt+y")
    desktop.wait_gone(QUESTION_CAPTION, "the question to close")
    program.wait_file("Notes/Default/Index.txt", b"1:first\r\n3:third\r\n4:fourth\r\n",
                      "the group index after deleting the chosen note")
    # The index lets go of the note before its body goes.
    wait_until("the chosen note's body to go",
               lambda: sorted(os.listdir(program.path("Notes", "Default")))
               == ["1", "3", "4", "Index.txt"])


def immutable(desktop, path, on):
    desktop.run(["chattr", "+i" if on else "-i", path], check_status=True)


def case_exit_read_only_settings(desktop, program):
    """With a settings file that cannot be written (immutable, as on a write-protected stick),
    each exit command shows the failed write once and ends the program."""
    settings = program.path("Quillory.ini")
    for command in (toolbar_quit, file_exit, tray_exit):
        what = command.__name__
        program.reset(["[General]", "MinimizeST=1"])
        before = read_bytes(settings)
        process, window = program.start_shown()
        immutable(desktop, settings, True)
        try:
            command(desktop, program, window)
            desktop.wait_active(ERROR_CAPTION, f"the error box of {what}")
            desktop.key("Return")
            code = program.ended(process, f"{what} and the error box's OK")
        finally:
            immutable(desktop, settings, False)
        check(code == 0, f"{what} ended the program with {code}")
        check(read_bytes(settings) == before, f"{what} changed the immutable settings file")


def case_size_without_stored_size(desktop, program):
    """A window that is to remember its size, with none stored yet, opens at its design size
    and stores its outer size when it closes."""
    for kind in ("main", "editor"):
        _, options, _ = REMEMBERED[kind]
        sizes = {}
        for settings in ([], ["[General]", f"{options[0]}=1"]):
            program.reset(settings)
            windows = WindowOfKind(desktop, program, kind)
            window = windows.open()
            outer = desktop.settled_outer_geometry(window)
            sizes[bool(settings)] = desktop.geometry(window)[2:]
            windows.close()
            stored = remembered_geometry(program, kind)
            windows.end()
        check(sizes[True] == sizes[False],
              f"the {kind} window remembering its size opens at {sizes[True]}, "
              f"not at its design size {sizes[False]}")
        check(stored[2:4] == outer[2:], f"the {kind} window stored the size {stored[2:4]}, "
              f"not its outer size {outer[2:]}")


def case_second_program_during_move(desktop, program):
    """A second Quillory starts on the same notes folder while the first moves many notes: two
    portable folders whose DefaultDir names one folder, the second one with a runtime folder of
    its own, so that it runs alone (as it does when the first is frozen). Its start leaves the
    running move alone, and every note arrives in the target with its body."""
    count = LONG_MOVE_NOTES
    notes = [(i, f"note {i}", f"body of {i}") for i in range(1, count + 1)]
    seed_notes(program, notes)
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Work/Index.txt", b"")
    root = os.path.dirname(program.folder)
    second = Program(os.path.join(root, "second"), program.built, desktop)
    shared = program.path("Notes").replace("/", "\\") + "\\"
    second.write("Quillory.ini", f"[General]\r\nDefaultDir={shared}\r\n".encode())
    runtime = os.path.join(root, "second-runtime")
    os.makedirs(runtime, mode=0o700)

    process, window = program.start_shown()
    desktop.key("ctrl+a")
    # Move to Group on Work, the first group that is not the active one.
    desktop.key("ctrl+m")
    time.sleep(0.3)
    desktop.key("Down", "Return")
    wait_until("the progress dialog of the move", lambda: desktop.window(PROGRESS_CAPTION),
               timeout=60)
    env = desktop.environment()
    env.update(QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    other = desktop.spawn("second-quillory", [second.exe], env)
    try:
        wait_until("the second program's main window",
                   lambda: any(desktop.window_pid(w) == other.pid
                               for w in desktop.windows(MAIN_CAPTION)), timeout=30)
        check(desktop.windows(PROGRESS_CAPTION),
              "the move ended before the second program had started; it shows nothing")
        wait_until("the move to end", lambda: not desktop.windows(PROGRESS_CAPTION),
                   timeout=240)
        time.sleep(1)
    finally:
        stop(other)
    stop(process)
    rows = read_bytes(program.path("Notes", "Work", "Index.txt")).decode().split("\r\n")
    check(len(rows) == count + 1, f"the target lists {len(rows) - 1} notes, not {count}")
    missing = [row for row in rows[:-1]
               if not os.path.exists(program.path("Notes", "Work", row.split(":", 1)[0]))]
    check(not missing, f"{len(missing)} moved notes have no body, such as {missing[:3]}")
    check(read_bytes(program.path("Notes", "Default", "Index.txt")) == b"",
          "notes were left in the source group's index")
    records = [name for name in os.listdir(program.path("Notes")) if name.startswith(" moving ")]
    check(not records, f"move records were left: {records}")


CASES = {
    "new_note_keeps_selection": (case_new_note_keeps_selection, False),
    "exit_read_only_settings": (case_exit_read_only_settings, True),
    "size_without_stored_size": (case_size_without_stored_size, False),
    "second_program_during_move": (case_second_program_during_move, False),
}
