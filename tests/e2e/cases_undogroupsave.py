"""End-to-end cases of undo in the main window for the commands that need a store of their own:
-Group and a Save of a viewed note, each undone by Ctrl+Z in the list and done again by
Ctrl+Shift+Z."""

from cases_windows import popup_opens
from quillory_e2e import *

GROUP_REMOVE_CAPTION = r"^Group-$"
WORK_INDEX = b"3:a\r\n1:b\r\n2:c\r\n"


def remove_group_keys(desktop, name):
    """File > Remove group, the name typed, Yes to the question."""
    desktop.key("alt+f")
    time.sleep(0.3)
    desktop.key("r")
    desktop.wait_active(GROUP_REMOVE_CAPTION, "the box of Group-")
    desktop.type(name)
    desktop.key("Return")
    desktop.wait_active(QUESTION_CAPTION, f"the question before removing {name}")
    desktop.key("alt+y")
    desktop.focus_returns(MAIN_CAPTION, f"the main window after removing {name}")


def shown_group(desktop, bus):
    """The main window's status line and the list's cells, as a screen reader reads them."""
    tree = desktop.accessible_tree(bus)
    labels = [node["name"] for node in tree if node["role"] == "label"]
    cells = [node["name"] for node in tree if node["role"] == "table cell"]
    return next((label for label in labels if label.startswith("  ")), None), cells


def case_undo_remove_group(desktop, program):
    """-Group, then Ctrl+Z in the list: the group is back at its place in the root index, which
    the Groups drop-down shows, with its notes in their order and their bodies; Ctrl+Shift+Z
    removes it again, and Ctrl+Z brings it back again."""
    program.write("Notes/Index.txt", b"Default\r\nWork\r\nHome\r\n")
    program.write("Notes/Default/Index.txt", b"1:stay\r\n")
    program.write("Notes/Default/1", BOM + b"stays")
    program.write("Notes/Home/Index.txt", b"")
    program.write("Notes/Work/Index.txt", WORK_INDEX)
    for note_id, text in [(3, "text a"), (1, "text b"), (2, "text c\r\nsecond line")]:
        program.write(f"Notes/Work/{note_id}", BOM + text.encode())
    bus = desktop.start_accessibility_bus()
    program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program.start_shown()
    wait_until("the status line at the start",
               lambda: shown_group(desktop, bus)[0] == "  DEFAULT [1/3]", timeout=30)
    remove_group_keys(desktop, "work")
    program.wait_file("Notes/Index.txt", b"Default\r\nHome\r\n", "the root index after -Group")
    check(not os.path.exists(program.path("Notes", "Work")), "the group's folder stayed")

    for step, keys in [("undo", "ctrl+z"), ("redo", "ctrl+shift+z"), ("undo again", "ctrl+z")]:
        desktop.key(keys)
        if step == "redo":
            program.wait_file("Notes/Index.txt", b"Default\r\nHome\r\n",
                              "the root index after the redo")
            check(not os.path.exists(program.path("Notes", "Work")),
                  "the group's folder stayed after the redo")
            continue
        program.wait_file("Notes/Index.txt", b"Default\r\nWork\r\nHome\r\n",
                          f"the root index after the {step}")
        program.wait_file("Notes/Work/Index.txt", WORK_INDEX, f"the group's index after the {step}")
        check(read_bytes(program.path("Notes", "Work", "2")) == BOM + b"text c\r\nsecond line",
              f"a body differs after the {step}")
        desktop.focus_returns(MAIN_CAPTION, f"the main window after the {step}")
        # The window shows the group back in its place among the groups, with its notes.
        wait_until(f"the group and its notes shown after the {step}",
                   lambda: shown_group(desktop, bus) == (
                       "  WORK [2/3]", ["3 c", "c", "2 b", "b", "1 a", "a"]), timeout=30)
    check(not [name for name in os.listdir(program.path("Notes", " trash"))
               if not name.endswith(".txt")], "bodies stayed in the trash after the undo")


def case_undo_save(desktop, program):
    """A viewed note's title and text changed and saved, the editor closed, then Ctrl+Z in the
    list: the title and the text before the save are back; Ctrl+Shift+Z brings the saved ones
    back again."""
    seed_notes(program, [(1, "plan", "first")])
    program.start_shown()
    select_top_row(desktop)
    desktop.key("Return")
    desktop.wait_active(EDITOR_CAPTION, "the editor on the note")
    desktop.key("ctrl+a")
    desktop.type("second")
    desktop.key("shift+Tab", "ctrl+a")
    desktop.type("renamed")
    desktop.key("ctrl+s")
    program.wait_file("Notes/Default/1", BOM + b"second", "the body after the save")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close after the save")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor")
    program.wait_file("Notes/Default/Index.txt", b"1:renamed\r\n", "the index after the save")

    for step, keys, title, text in [("undo", "ctrl+z", b"plan", b"first"),
                                    ("redo", "ctrl+shift+z", b"renamed", b"second")]:
        desktop.key(keys)
        program.wait_file("Notes/Default/1", BOM + text, f"the body after the {step}")
        program.wait_file("Notes/Default/Index.txt", b"1:" + title + b"\r\n",
                          f"the index after the {step}")
        desktop.focus_returns(MAIN_CAPTION, f"the main window after the {step}")


def case_undo_remove_active_group(desktop, program):
    """The group shown removed by -Group, then Ctrl+Z: it shows again, and the Groups drop-down
    (Ctrl+G) lists both groups again, each of which it opens."""
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Default/Index.txt", b"")
    program.write("Notes/Work/Index.txt", b"1:plan\r\n")
    program.write("Notes/Work/1", BOM + b"the plan")
    program.write("Quillory.ini", b"[General]\r\nActiveGroup=1\r\n")
    bus = desktop.start_accessibility_bus()
    program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program.start_shown()
    wait_until("the status line at the start",
               lambda: shown_group(desktop, bus)[0] == "  WORK [2/2]", timeout=30)
    remove_group_keys(desktop, "work")
    program.wait_file("Notes/Index.txt", b"Default\r\n", "the root index after -Group")
    wait_until("Default shown after -Group",
               lambda: shown_group(desktop, bus)[0] == "  DEFAULT [1/1]", timeout=30)
    desktop.key("ctrl+z")
    program.wait_file("Notes/Index.txt", b"Default\r\nWork\r\n", "the root index after Ctrl+Z")
    desktop.focus_returns(MAIN_CAPTION, "the main window after Ctrl+Z")
    wait_until("the group and its note shown after Ctrl+Z",
               lambda: shown_group(desktop, bus) == ("  WORK [2/2]", ["1 plan", "plan"]),
               timeout=30)
    for key, status in [("Up", "  DEFAULT [1/2]"), ("Down", "  WORK [2/2]")]:
        popup_opens(desktop, ["ctrl+g"], "the Groups drop-down on Ctrl+G")
        desktop.key(key, "Return")
        wait_until(f"the drop-down's {key} entry shown",
                   lambda: shown_group(desktop, bus)[0] == status, timeout=30)


CASES = {
    "undo_remove_group": (case_undo_remove_group, False),
    "undo_save": (case_undo_save, False),
    "undo_remove_active_group": (case_undo_remove_active_group, False),
}
