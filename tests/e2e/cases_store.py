"""Cases of the notes list and the settings file on the real program."""

from quillory_e2e import *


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


CASES = {
    "new_note_keeps_selection": (case_new_note_keeps_selection, False),
}
