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


def case_move_menu_at_selection(desktop, program):
    """Ctrl+M opens Move to Group under the lowest selected row, wherever the current row is:
    Ctrl+Up and Ctrl+Down move the current row off the selection without changing it."""
    seed_notes(program, [(i, f"note {i}", f"body {i}") for i in range(1, 11)])
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Work/Index.txt", b"")
    _, window = program.start_shown()

    def menu_after(*keys):
        desktop.key(*keys)
        time.sleep(0.2)
        shown = set(desktop.windows(window_class="^Quillory$"))
        desktop.key("ctrl+m")
        menu = wait_until(f"the menu of Ctrl+M after {' '.join(keys)}",
                          lambda: set(desktop.windows(window_class="^Quillory$")) - shown)
        check(len(menu) == 1, f"Ctrl+M after {' '.join(keys)} opened {len(menu)} windows")
        geometry = desktop.geometry(menu.pop())
        desktop.key("Escape")
        wait_until("the menu to close",
                   lambda: set(desktop.windows(window_class="^Quillory$")) == shown)
        return geometry

    top = menu_after("Home", "space")
    # Rows 2 to 4 selected, the current row the last of them.
    below = menu_after("Down", "shift+Down", "shift+Down")
    check(below[1] > top[1], f"the menu for rows 2 to 4 opened at {below}, for row 1 at {top}")
    for keys in [("ctrl+Down",) * 3, ("ctrl+Up",) * 5]:
        moved = menu_after(*keys)
        check(moved == below, f"after {' '.join(keys)} the menu opened at {moved}, "
              f"not under the selected rows at {below}")
    check(desktop.active_window() == window, "the main window lost the focus to the menus")


def case_groups_check_mark(desktop, program):
    """The Groups drop-down draws one check mark, before the active group, and nothing before
    the others: what its check column shows lies within one entry's height."""
    program.write("Notes/Index.txt", b"Default\r\nWork\r\nHobbies\r\nTravel\r\n")
    program.write("Quillory.ini", b"[General]\r\nActiveGroup=2\r\n")
    _, window = program.start_shown()
    shown = set(desktop.windows(window_class="^Quillory$"))
    desktop.key("ctrl+g")
    menu = wait_until("the Groups drop-down",
                      lambda: set(desktop.windows(window_class="^Quillory$")) - shown).pop()
    time.sleep(0.3)
    _, _, width, height = desktop.geometry(menu)
    rows = Xlib().grey_rows(desktop.display, menu, min(width, 28), height)
    # A row of the check column shows a mark where a pixel stands out from the row's own
    # background (white, or the highlight of the active entry); the menu's frame is left out.
    marked = [y for y, row in enumerate(rows[2:-2], 2)
              if any(abs(level - row[3]) > 30 for level in row[3:])]
    check(marked, "the Groups drop-down draws no check mark")
    entry = height / 4
    check(marked[-1] - marked[0] < entry,
          f"marks in the check column from {marked[0]} to {marked[-1]} of {height}: "
          "more than one entry's mark")
    check(2 * entry <= marked[0] and marked[-1] < 3 * entry,
          f"the check mark is at {marked[0]}-{marked[-1]}, not before the third group")
    desktop.key("Escape")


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


def case_editor_close_read_only_settings(desktop, program):
    """With a settings file that cannot be written and the editor remembering its place, a
    close shows the failed write once and the editor closes all the same, its note saved: by
    auto-save, or by the answer Yes."""
    settings = program.path("Quillory.ini")
    # (AutoSave, the keys that answer before the error box)
    for auto_save, answers in [(True, ()), (False, ("alt+y",))]:
        what = "auto-save" if auto_save else "the answer Yes"
        program.reset(["[General]", "RememberEWS=1", "RememberEWP=1", "[Editor]",
                       f"AutoSave={int(auto_save)}"])
        before = read_bytes(settings)
        process, _ = program.start_shown()
        add_note_keys(desktop, "kept", ["body"])
        immutable(desktop, settings, True)
        try:
            desktop.key("Escape")
            if answers:
                desktop.wait_active(QUESTION_CAPTION, "the question on Esc")
                desktop.key(*answers)
            desktop.wait_active(ERROR_CAPTION, f"the error box of the close ({what})")
            desktop.key("Return")
            desktop.wait_gone(EDITOR_CAPTION, f"the editor to close after the error box ({what})")
            desktop.focus_returns(MAIN_CAPTION, f"the main window after the close ({what})")
            check(not desktop.windows(ERROR_CAPTION), f"a second error box after {what}")
        finally:
            immutable(desktop, settings, False)
        check(read_bytes(settings) == before, f"the close ({what}) changed the settings file")
        program.wait_file("Notes/Default/Index.txt", b"1:kept\r\n", f"the note saved by {what}")
        check(read_bytes(program.path("Notes", "Default", "1")) == BOM + b"body",
              f"the body saved by {what}")
        desktop.key("alt+F4")
        program.ended(process, "a close of the main window")


def case_preferences_written_on_ok(desktop, program):
    """OK in the preferences writes the settings file at once, the same bytes as an exit
    writes: a kill right after OK keeps the choice; Cancel writes nothing."""
    settings = program.path("Quillory.ini")
    # From the first option: Tab to "Auto Save notes OnExit", Space turns it off, Tab past
    # "Wrap text" to Cancel, and once more to OK.
    to_cancel = ("Tab",) * 6 + ("space", "Tab", "Tab")
    written = {}
    # (the button, how the program ends afterwards)
    for button, end in [("OK", "kill"), ("OK", "exit"), ("Cancel", "kill")]:
        what = f"{button} and a {end}"
        program.reset(["[General]", "ActiveGroup=0", "[Editor]", "AutoSave=1"])
        before = read_bytes(settings)
        process, _ = program.start_shown()
        desktop.key("alt+s")
        time.sleep(0.3)
        desktop.key("p")
        desktop.wait_active(PREFERENCES_CAPTION, f"the preferences ({what})")
        desktop.key(*to_cancel, *(("Tab",) if button == "OK" else ()), "Return")
        desktop.wait_gone(PREFERENCES_CAPTION, f"the preferences to close ({what})")
        desktop.focus_returns(MAIN_CAPTION, f"the main window after the preferences ({what})")
        if end == "kill":
            time.sleep(0.5)
            process.kill()
            process.wait()
        else:
            desktop.key("alt+F4")
            program.ended(process, "a close of the main window")
        written[(button, end)] = read_bytes(settings)
        auto_save = stored_settings(program).get(("Editor", "AutoSave"))
        if button == "Cancel":
            check(written[(button, end)] == before, f"{what}: the settings file was written")
        else:
            check(auto_save == "0", f"{what}: AutoSave is stored as {auto_save}")
    check(written[("OK", "kill")] == written[("OK", "exit")],
          f"OK wrote {written[('OK', 'kill')]!r}, an exit {written[('OK', 'exit')]!r}")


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
    "editor_close_read_only_settings": (case_editor_close_read_only_settings, True),
    "preferences_written_on_ok": (case_preferences_written_on_ok, False),
    "move_menu_at_selection": (case_move_menu_at_selection, False),
    "groups_check_mark": (case_groups_check_mark, False),
    "second_program_during_move": (case_second_program_during_move, False),
}
