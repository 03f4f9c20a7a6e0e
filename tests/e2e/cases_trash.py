"""Cases of the window of deleted notes on the real program: opened from the File menu by its
keys, restoring into a group and into a group made again, and emptying after the question."""

from quillory_e2e import *

DELETED_NOTES_CAPTION = r"^Deleted Notes$"


def trash_entry(program, name, group, note_id, title, body):
    """A trashed note as a delete leaves it, here or on another computer: the body under the
    entry's name and its record beside it."""
    program.write(f"Notes/ trash/{name}", BOM + body.encode().replace(b"\n", b"\r\n"))
    deleted = f"{name[0:4]}-{name[4:6]}-{name[6:8]}T{name[9:11]}:{name[11:13]}:{name[13:15]}.000Z"
    record = (f"Quillory trash 1\r\ncomputer=laptop\r\ndeleted={deleted}\r\ngroup={group}\r\n"
              f"id={note_id}\r\ntitle={title}\r\n")
    program.write(f"Notes/ trash/{name}.txt", record.encode())


def case_trash_window(desktop, program):
    """Alt+F, E opens the deleted notes with the newest first and the list in focus; Enter
    restores the top one into its group, then the next into its group, which was removed since
    and is made again; Alt+E asks before emptying, and only Yes empties; Esc closes."""
    seed_notes(program, [(1, "keep me", "kept")])
    trash_entry(program, "20270102-120805-3f9a0c1d2e4b5a69", "Default", 2, "delete me",
                "gone\nsecond line")
    trash_entry(program, "20270101-090000-00000000000000b7", "Work", 7, "old plan", "roof")
    trash_entry(program, "20261231-090000-00000000000000c3", "Default", 3, "junk", "junk")
    program.start_shown()
    desktop.key("alt+f", "e")
    desktop.wait_active(DELETED_NOTES_CAPTION, "the deleted notes on Alt+F, E")

    desktop.key("Return")
    program.wait_file("Notes/Default/Index.txt", b"1:keep me\r\n2:delete me\r\n",
                      "the group index after restoring the newest note")
    check(read_bytes(program.path("Notes", "Default", "2")) == BOM + b"gone\r\nsecond line",
          "the restored body differs from the deleted one")
    desktop.key("Return")
    program.wait_file("Notes/Index.txt", b"Default\r\nWork\r\n",
                      "the root index after restoring into a removed group")
    program.wait_file("Notes/Work/Index.txt", b"7:old plan\r\n",
                      "the group made again after restoring")

    # (the answer, whether the trash is empty after it)
    for answer, emptied in [("alt+n", False), ("alt+y", True)]:
        desktop.key("alt+e")
        desktop.wait_active(QUESTION_CAPTION, f"the question on Empty Trash (answer {answer})")
        desktop.key(answer)
        desktop.wait_gone(QUESTION_CAPTION, f"the question to close (answer {answer})")
        desktop.wait_active(DELETED_NOTES_CAPTION, f"the deleted notes after {answer}")
        left = sorted(os.listdir(program.path("Notes", " trash")))
        expected = [] if emptied else ["20261231-090000-00000000000000c3",
                                       "20261231-090000-00000000000000c3.txt"]
        check(left == expected, f"after answering {answer} the trash holds {left}")

    desktop.key("Escape")
    desktop.wait_gone(DELETED_NOTES_CAPTION, "the deleted notes to close on Esc")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the deleted notes closed")
    check(read_bytes(program.path("Notes", "Default", "Index.txt"))
          == b"1:keep me\r\n2:delete me\r\n", "the group index changed on emptying the trash")


CASES = {
    "trash_window": (case_trash_window, False),
}
