"""Cases of Undo and Redo in the main window on the real program: Ctrl+Z in the list takes the
newest delete or move back, Ctrl+Shift+Z and Ctrl+Y do it again, the Edit menu by its keys, the
search box keeping its own Ctrl+Z, and an undo after the notes' group was removed since."""

import shutil

from cases_textsearch import Reader
from cases_windows import popup_opens
from quillory_e2e import *

INFO_CAPTION = r"^Info$"

ABCD = [(1, "a", "body a"), (2, "b", "body b"), (3, "c", "body c\nline two"), (4, "d", "body d")]
ALL_ROWS = ["4 d", "3 c", "2 b", "1 a"]
ALL_INDEX = b"1:a\r\n2:b\r\n3:c\r\n4:d\r\n"


def delete_selected(desktop, what):
    desktop.key("Delete")
    desktop.wait_active(QUESTION_CAPTION, f"the question on Delete ({what})")
    desktop.key("alt+y")
    desktop.wait_gone(QUESTION_CAPTION, f"the question to close ({what})")
    desktop.wait_active(MAIN_CAPTION, f"the main window after deleting ({what})")


def check_bodies(program, group, notes, what):
    for i, _, body in notes:
        found = read_bytes(program.path("Notes", group, str(i)))
        check(found == BOM + body.encode().replace(b"\n", b"\r\n"),
              f"{what}: the body of note {i} is {found!r}")


def case_undo_delete(desktop, program):
    """Delete the second row, Ctrl+Z: the note is back in its row with its body and selected,
    the trash empty; Ctrl+Shift+Z deletes it again, Ctrl+Z brings it back once more."""
    seed_notes(program, ABCD)
    reader = Reader(desktop, program)
    program.start_shown()
    reader.wait_rows(ALL_ROWS, "the list at the start")
    desktop.key("Home", "Down")
    delete_selected(desktop, "the second row")
    program.wait_file("Notes/Default/Index.txt", b"1:a\r\n2:b\r\n4:d\r\n", "the index after Delete")
    reader.wait_rows(["3 d", "2 b", "1 a"], "the list after Delete")
    for round in ("first", "second"):
        desktop.key("ctrl+z")
        program.wait_file("Notes/Default/Index.txt", ALL_INDEX, f"the index after the {round} undo")
        reader.wait_rows(ALL_ROWS, f"the list after the {round} undo")
        check_bodies(program, "Default", ABCD, f"after the {round} undo")
        check(trashed_bodies(program) == [], f"the trash after the {round} undo holds "
              f"{trashed_bodies(program)}")
        if round == "first":
            desktop.key("ctrl+shift+z")
            program.wait_file("Notes/Default/Index.txt", b"1:a\r\n2:b\r\n4:d\r\n",
                              "the index after the redo")
            reader.wait_rows(["3 d", "2 b", "1 a"], "the list after the redo")
    # The note that came back is selected: Delete takes it again.
    delete_selected(desktop, "the note that came back")
    program.wait_file("Notes/Default/Index.txt", b"1:a\r\n2:b\r\n4:d\r\n",
                      "the index after deleting the note that came back")


def case_undo_steps(desktop, program):
    """Two deletes undone newest first (Ctrl+Z, then Alt+E, U), then done again by Ctrl+Shift+Z
    and Ctrl+Y; in the search box Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo the typing and
    leave the notes alone."""
    seed_notes(program, ABCD)
    reader = Reader(desktop, program)
    program.start_shown()
    reader.wait_rows(ALL_ROWS, "the list at the start")
    select_top_row(desktop)
    delete_selected(desktop, "the top row")
    desktop.key("End", "space")
    delete_selected(desktop, "the bottom row")
    program.wait_file("Notes/Default/Index.txt", b"2:b\r\n3:c\r\n", "the index after two deletes")

    desktop.key("ctrl+z")
    program.wait_file("Notes/Default/Index.txt", b"1:a\r\n2:b\r\n3:c\r\n", "the index after Ctrl+Z")
    desktop.key("alt+e", "u")
    program.wait_file("Notes/Default/Index.txt", ALL_INDEX, "the index after Alt+E, U")
    reader.wait_rows(ALL_ROWS, "the list after both undos")
    check_bodies(program, "Default", ABCD, "after both undos")

    desktop.key("ctrl+shift+z")
    program.wait_file("Notes/Default/Index.txt", b"1:a\r\n2:b\r\n3:c\r\n", "the index after "
                      "Ctrl+Shift+Z")
    desktop.key("ctrl+y")
    program.wait_file("Notes/Default/Index.txt", b"2:b\r\n3:c\r\n", "the index after Ctrl+Y")
    reader.wait_rows(["2 c", "1 b"], "the list after both redos")

    # Undo and Redo both have a step now, but in the search box its own typing comes first.
    desktop.key("ctrl+z")
    three = b"1:a\r\n2:b\r\n3:c\r\n"
    program.wait_file("Notes/Default/Index.txt", three, "the index after Ctrl+Z in the list")
    desktop.key("ctrl+shift+f")
    desktop.type("z")
    reader.wait_rows([], "the list while the box holds z")
    desktop.key("ctrl+z")
    reader.wait_rows(["3 c", "2 b", "1 a"], "the list after Ctrl+Z in the search box")
    desktop.key("ctrl+y")
    reader.wait_rows([], "the list after Ctrl+Y in the search box")
    desktop.key("ctrl+shift+z", "ctrl+z", "ctrl+shift+z")
    reader.wait_rows([], "the list after Ctrl+Z and Ctrl+Shift+Z in the search box")
    time.sleep(0.5)
    check(read_bytes(program.path("Notes", "Default", "Index.txt")) == three,
          "Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y in the search box changed the notes")


def case_undo_after_group_removed(desktop, program):
    """A note deleted, then its group removed by another program: Ctrl+Z makes the group again
    with the note in it, shows it, and says so once."""
    seed_notes(program, ABCD)
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Work/Index.txt", b"")
    reader = Reader(desktop, program)
    program.start_shown()
    reader.wait_rows(ALL_ROWS, "the list at the start")
    select_top_row(desktop)
    delete_selected(desktop, "the top row")
    program.wait_file("Notes/Default/Index.txt", b"1:a\r\n2:b\r\n3:c\r\n", "the index after Delete")
    shutil.rmtree(program.path("Notes", "Default"))
    program.write("Notes/Index.txt", b"Work\r\n")
    reader.wait_rows([], "the list once the group is gone")
    desktop.key("ctrl+z")
    desktop.wait_active(INFO_CAPTION, "the message that the group was made again")
    desktop.key("Return")
    desktop.wait_gone(INFO_CAPTION, "the message to close")
    program.wait_file("Notes/Index.txt", b"Work\r\nDefault\r\n", "the root index after Ctrl+Z")
    program.wait_file("Notes/Default/Index.txt", b"4:d\r\n", "the group made again")
    check_bodies(program, "Default", ABCD[3:], "after the undo")
    reader.wait_rows(["1 d"], "the list of the group made again")


def case_undo_move(desktop, program):
    """Two notes moved to Work by Ctrl+M, Ctrl+Z: they are back in Default under their ids in
    their rows; Ctrl+Y moves them again and shows Work, where they are; Ctrl+Z brings them back
    and shows Default again."""
    seed_notes(program, ABCD)
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Work/Index.txt", b"1:w\r\n")
    program.write("Notes/Work/1", BOM + b"body w")
    moved_index = (b"1:a\r\n4:d\r\n", b"1:w\r\n2:c\r\n3:b\r\n")
    reader = Reader(desktop, program)
    program.start_shown()
    reader.wait_rows(ALL_ROWS, "the list at the start")
    desktop.key("Home", "Down", "shift+Down")
    popup_opens(desktop, ["ctrl+m"], "Move to Group on Ctrl+M")
    desktop.key("Down", "Return")
    program.wait_file("Notes/Work/Index.txt", moved_index[1], "Work after the move")
    program.wait_file("Notes/Default/Index.txt", moved_index[0], "Default after the move")
    reader.wait_rows(["2 d", "1 a"], "the list after the move")
    # (the key, whether the notes are back in Default, the rows the list shows then)
    for key, back, rows in [("ctrl+z", True, ALL_ROWS), ("ctrl+y", False, ["3 b", "2 c", "1 w"]),
                            ("ctrl+z", True, ALL_ROWS)]:
        desktop.key(key)
        program.wait_file("Notes/Default/Index.txt", ALL_INDEX if back else moved_index[0],
                          f"Default after {key}")
        program.wait_file("Notes/Work/Index.txt", b"1:w\r\n" if back else moved_index[1],
                          f"Work after {key}")
        reader.wait_rows(rows, f"the list after {key}")
        if back:
            check_bodies(program, "Default", ABCD, f"after {key}")
            left = sorted(os.listdir(program.path("Notes", "Work")))
            check(left == ["1", "Index.txt"], f"after {key} Work holds {left}")


CASES = {
    "undo_move": (case_undo_move, False),
    "undo_delete": (case_undo_delete, False),
    "undo_steps": (case_undo_steps, False),
    "undo_after_group_removed": (case_undo_after_group_removed, False),
}
