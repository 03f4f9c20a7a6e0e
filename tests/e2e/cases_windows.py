"""Windows and keys, on the real program: each case says what it shows."""

from quillory_e2e import *

FIND_CAPTION = r"^Find$"

def popup_opens(desktop, keys, what):
    """Presses the keys and waits for a menu of the program to come up."""
    shown = set(desktop.windows(window_class="^Quillory$"))
    desktop.key(*keys)
    wait_until(what, lambda: set(desktop.windows(window_class="^Quillory$")) - shown, timeout=5)
    # The menu grabs the keyboard once it is on screen.
    time.sleep(0.3)


def case_keyboard_paths(desktop, program):
    """Keys reach what only the mouse reached: Ctrl+M opens Move to Group for the selected notes
    (and nothing without a selection), Ctrl+G opens the Groups drop-down on the active group,
    Down in the search box goes to the first row found, selected, and on from there; in the
    editor F3 and Shift+F3 find the find dialog's text again, down and up, once the dialog is
    closed, and open the dialog while it has none."""
    seed_notes(program, [(1, "apple pie", "plan a plan b plan c"), (2, "banana", "yellow"),
                         (3, "apple tart", "sweet")])
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Work/Index.txt", b"")
    program.start_shown()

    # Ctrl+M moves the selected "banana" to Work, the first group it can go to.
    desktop.key("Home", "Down")
    popup_opens(desktop, ["ctrl+m"], "Move to Group on Ctrl+M")
    desktop.key("Down", "Return")
    program.wait_file("Notes/Work/Index.txt", b"1:banana\r\n", "the note moved by Ctrl+M")
    program.wait_file("Notes/Default/Index.txt", b"1:apple pie\r\n3:apple tart\r\n",
                      "the group the note left by Ctrl+M")

    # Ctrl+G on the active group: Down and Enter choose the next one, where a new note goes;
    # there nothing is selected, and Ctrl+M opens nothing.
    popup_opens(desktop, ["ctrl+g"], "the Groups drop-down on Ctrl+G")
    desktop.key("Down", "Return")
    time.sleep(0.5)
    shown = set(desktop.windows(window_class="^Quillory$"))
    desktop.key("ctrl+m")
    time.sleep(1)
    check(set(desktop.windows(window_class="^Quillory$")) == shown,
          "Ctrl+M opened a window with no note selected")
    add_note_keys(desktop, "in Work", ["typed"])
    desktop.key("ctrl+s")
    program.wait_file("Notes/Work/Index.txt", b"1:banana\r\n2:in Work\r\n",
                      "the new note in the group Ctrl+G chose")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor")
    popup_opens(desktop, ["ctrl+g"], "the Groups drop-down on Ctrl+G")
    desktop.key("Up", "Return")

    # From the search box down into its result: the top row, then the one below it.
    desktop.key("Tab")
    desktop.type("apple")
    desktop.key("Down", "Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor after Down and Enter from the search box")
    desktop.key("ctrl+End")
    desktop.type("!")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/3", BOM + b"sweet!",
                      "the note opened by Down and Enter from the search box")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor")
    desktop.key("Tab", "Down", "Down", "Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor after Down, Down and Enter from the search box")

    # "plan a plan b plan c": Ctrl+F finds the first "plan"; with the dialog closed F3 goes on to
    # the second, Shift+F3 back to the first. F3 after a caret alone starts at the top, and one
    # beyond the last match keeps it.
    desktop.key("ctrl+f")
    desktop.wait_active(FIND_CAPTION, "the find dialog on Ctrl+F")
    desktop.type("plan")
    desktop.key("Return", "Escape")
    desktop.wait_gone(FIND_CAPTION, "the find dialog to close on Esc")
    desktop.wait_active(EDITOR_CAPTION, "the editor after the find dialog")
    desktop.key("F3")
    desktop.type("X")
    desktop.key("shift+F3")
    desktop.type("Y")
    desktop.key("F3", "F3")
    desktop.type("Z")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/1", BOM + b"Y a X b Z c", "the body after F3 and Shift+F3")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor")
    desktop.key("ctrl+n")
    desktop.wait_active(EDITOR_CAPTION, "a new editor")
    desktop.key("F3")
    desktop.wait_active(FIND_CAPTION, "the find dialog on F3 with nothing to find yet")


CASES = {
    "keyboard_paths": (case_keyboard_paths, False),
}
