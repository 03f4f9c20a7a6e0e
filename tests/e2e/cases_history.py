"""End-to-end cases of a note's earlier versions: the editor's History lists what saves replaced
and restores one as an edit."""

from quillory_e2e import *

HISTORY_CAPTION = r"^History - Quillory$"
DELETED_NOTES_CAPTION = r"^Deleted Notes$"


def restore_from_history(desktop, downs, what):
    """Alt+H in the editor, Down the given times in the list, Enter: the version restored."""
    desktop.key("alt+h")
    desktop.wait_active(HISTORY_CAPTION, f"the history on Alt+H ({what})")
    desktop.key(*(["Down"] * downs), "Return")
    desktop.wait_gone(HISTORY_CAPTION, f"the history to close on Enter ({what})")
    desktop.wait_active(EDITOR_CAPTION, f"the editor after the history ({what})")


def case_editor_history(desktop, program):
    """Two saves keep the texts they replaced; the older one restored and saved is the note's text,
    and the text it replaced is the newest version, also after a restart."""
    seed_notes(program, [(1, "plan", "first")])
    process, window = program.start_shown()
    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor on the note")
    for text in ["second", "third"]:
        desktop.key("ctrl+a")
        desktop.type(text)
        desktop.key("ctrl+s")
        program.wait_file("Notes/Default/1", BOM + text.encode(), f"the body saved as {text}")
    restore_from_history(desktop, 1, "the oldest of two")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/1", BOM + b"first", "the restored text saved")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close after the save")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor")
    desktop.key("alt+F4")
    program.ended(process, "a close of the main window")

    program.start_shown()
    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor on the note after a restart")
    restore_from_history(desktop, 0, "the newest after a restart")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/1", BOM + b"third", "the newest version restored and saved")
    check(read_bytes(program.path("Notes", "Default", "Index.txt")) == b"1:plan\r\n",
          "the group index changed by restoring a version")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")


def case_history_after_restore(desktop, program):
    """A note saved twice, deleted and restored from the window of deleted notes (Alt+F, E,
    Enter) keeps its History: the editor's Alt+H lists both texts the saves replaced, and the
    oldest restored and saved is the note's text."""
    seed_notes(program, [(1, "plan", "first")])
    program.start_shown()
    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor on the note")
    for text in ["second", "third"]:
        desktop.key("ctrl+a")
        desktop.type(text)
        desktop.key("ctrl+s")
        program.wait_file("Notes/Default/1", BOM + text.encode(), f"the body saved as {text}")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close after the saves")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor")

    select_top_row(desktop)
    desktop.key("Delete")
    desktop.wait_active(QUESTION_CAPTION, "the question on Delete")
    desktop.key("alt+y")
    desktop.wait_gone(QUESTION_CAPTION, "the question to close")
    program.wait_file("Notes/Default/Index.txt", b"", "the group index after the delete")
    check(not os.path.exists(program.path("Notes", " versions", "Default", "1")),
          "the deleted note's versions stayed under its id")

    desktop.key("alt+f", "e")
    desktop.wait_active(DELETED_NOTES_CAPTION, "the deleted notes on Alt+F, E")
    desktop.key("Return")
    program.wait_file("Notes/Default/Index.txt", b"1:plan\r\n", "the group index after restoring")
    desktop.key("Escape")
    desktop.wait_gone(DELETED_NOTES_CAPTION, "the deleted notes to close on Esc")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the deleted notes closed")

    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor on the restored note")
    restore_from_history(desktop, 1, "the oldest of two after the restore")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/1", BOM + b"first", "the oldest text restored and saved")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")


CASES = {
    "editor_history": (case_editor_history, False),
    "history_after_restore": (case_history_after_restore, False),
}
