"""Windows and keys, on the real program: each case says what it shows."""

from quillory_e2e import *

FIND_CAPTION = r"^Find$"

# _MOTIF_WM_HINTS: its fields, and the functions a window allows.
MWM_HINTS_FUNCTIONS = 1
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 1, 8, 16, 32


def focused_objects(desktop, bus):
    """The accessible objects that have the keyboard focus."""
    return [node for node in desktop.accessible_tree(bus) if node["focused"]]


def motif_functions(desktop, window):
    """The functions the window allows in its _MOTIF_WM_HINTS; None when it names none."""
    fields = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+",
                                              desktop.property(window, "_MOTIF_WM_HINTS"))]
    if len(fields) < 2 or not fields[0] & MWM_HINTS_FUNCTIONS or fields[1] & MWM_FUNC_ALL:
        return None
    return fields[1]


def transient_for(desktop, window):
    found = re.search(r"window id # (0x[0-9a-f]+)", desktop.property(window, "WM_TRANSIENT_FOR"))
    return int(found.group(1), 16) if found else None


def check_owned(desktop, dialog, owner, what):
    """The dialog belongs to its owner: a dialog transient for it, off the taskbar."""
    check(transient_for(desktop, dialog) == owner,
          f"{what} is transient for {transient_for(desktop, dialog)}, not its owner {owner}")
    check("_NET_WM_WINDOW_TYPE_DIALOG" in desktop.property(dialog, "_NET_WM_WINDOW_TYPE"),
          f"{what} is not a dialog: {desktop.property(dialog, '_NET_WM_WINDOW_TYPE')}")
    check("_NET_WM_STATE_SKIP_TASKBAR" in desktop.property(dialog, "_NET_WM_STATE"),
          f"{what} asks for a taskbar entry: {desktop.property(dialog, '_NET_WM_STATE')}")


def popup_opens(desktop, keys, what):
    """Presses the keys and waits for a menu of the program to come up."""
    shown = set(desktop.windows(window_class="^Quillory$"))
    desktop.key(*keys)
    wait_until(what, lambda: set(desktop.windows(window_class="^Quillory$")) - shown, timeout=5)
    # The menu grabs the keyboard once it is on screen.
    time.sleep(0.3)


def case_editor_back_from_minimized(desktop, program):
    """The editor asks for a maximize and a close button and no minimize button (openbox draws
    one all the same). Minimized, the window manager sends the main window away with it; a click
    on the tray icon and a second start bring the editor back as it was, normal or maximized,
    still taking keys, while the main window stays in the tray."""
    process, window = program.start_shown()
    rows = [(False, "a click on the tray icon"), (True, "a click on the tray icon"),
            (False, "a second start"), (True, "a second start")]
    for number, (maximized, how) in enumerate(rows, 1):
        what = f"the {'maximized ' * maximized}editor minimized and brought back by {how}"
        desktop.key("ctrl+n")
        editor = desktop.wait_active(EDITOR_CAPTION, f"the editor after Ctrl+N ({what})")
        functions = motif_functions(desktop, editor)
        check(functions is not None and not functions & MWM_FUNC_MINIMIZE
              and functions & MWM_FUNC_MAXIMIZE and functions & MWM_FUNC_CLOSE,
              f"the editor asks for the functions {functions}, not maximize and close alone")
        if maximized:
            desktop.toggle_maximized(editor)
            wait_until(f"the editor to be maximized ({what})",
                       lambda: desktop.is_maximized(editor))
        desktop.run(["xdotool", "windowminimize", str(editor)], check_status=True)
        wait_until(f"the editor to be minimized ({what})",
                   lambda: desktop.wm_state(editor) == "Iconic")
        icon = wait_until(f"the tray icon ({what})", desktop.tray_icons)[0]
        if how == "a second start":
            program.second_start(process)
        else:
            desktop.click(icon)
        check(desktop.wait_active(EDITOR_CAPTION, f"{what} to have the focus") == editor,
              f"another editor came up: {what}")
        check(desktop.wm_state(editor) == "Normal", f"{what} is {desktop.wm_state(editor)}")
        check(desktop.is_maximized(editor) == maximized,
              f"{what} came back {'normal' if maximized else 'maximized'}")
        check(not desktop.windows(MAIN_CAPTION), f"the main window came up with {what}")
        desktop.type(f"note {number}")
        desktop.key("ctrl+s")
        program.wait_file(f"Notes/Default/{number}", BOM + f"note {number}".encode(),
                          f"the editor to save after {what}")
        desktop.key("Escape")
        desktop.wait_gone(EDITOR_CAPTION, f"the editor to close ({what})")
        desktop.click(icon)
        desktop.wait_active(MAIN_CAPTION, f"the main window back from the tray ({what})")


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


def case_tray_add_note_focus(desktop, program):
    """After the tray's Add Note the main window comes back with the focus where it was, on the
    note list, not in the search box."""
    seed_notes(program, [(1, "older", "a"), (2, "newer", "b")])
    bus = desktop.start_accessibility_bus()
    program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    _, window = program.start_shown()
    desktop.key("Down")

    def list_has_focus():
        return any(node["role"] == "table" and node["name"] == "Notes"
                   for node in focused_objects(desktop, bus))
    wait_until("the note list to have the focus after the start", list_has_focus, timeout=30)
    icon = minimize_to_tray(desktop, program, window)
    desktop.open_tray_menu(icon)
    desktop.key(*TRAY_ADD_NOTE)
    desktop.wait_active(EDITOR_CAPTION, "the editor from the tray's Add Note")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")
    desktop.click(icon)
    desktop.wait_active(MAIN_CAPTION, "the main window back from the tray")
    try:
        wait_until("the note list to have the focus again", list_has_focus, timeout=10)
    except Failure:
        raise Failure(f"the focus is on {focused_objects(desktop, bus)}, not the note list")


def caption_width(desktop, window):
    """How wide the window manager drew the caption in the window's title bar: the widest run
    of columns holding bright (text) pixels with gaps narrower than the space between the
    caption and the buttons' pictures."""
    x, y, width, _ = desktop.outer_geometry(window)
    top = desktop.frame_top(window)
    root = int(re.search(r"Window id: (0x[0-9a-f]+)",
                         desktop.run(["xwininfo", "-root"])).group(1), 16)
    rows = Xlib().grey_rows(desktop.display, root, SCREEN[0], y + top)[y:y + top]
    columns = [c for c in range(x, min(x + width, SCREEN[0]))
               if any(row[c] >= 245 for row in rows)]
    check(columns, f"no caption drawn in the title bar of {window}")
    runs, start = [], columns[0]
    for left, right in zip(columns, columns[1:] + [None]):
        if right is None or right - left > 10:
            runs.append(left - start + 1)
            start = right
    return max(runs)


def case_owned_dialogs(desktop, program):
    """Find and Preferences are dialogs of their windows, kept off the taskbar, each time they
    open. The progress window of a long move too; it asks for no title-bar buttons and cannot
    be maximized, shows its whole caption, and answers a close without closing."""
    count = 20000
    seed_notes(program, [(i, f"note {i}", f"body {i}") for i in range(1, count + 1)])
    program.write("Notes/Index.txt", b"Default\r\nWork\r\n")
    program.write("Notes/Work/Index.txt", b"")
    process, window = program.start_shown()

    desktop.key("alt+s")
    time.sleep(0.3)
    desktop.key("p")
    preferences = desktop.wait_active(PREFERENCES_CAPTION, "the preferences")
    check_owned(desktop, preferences, window, "the preferences")
    desktop.key("alt+F4")
    desktop.wait_gone(PREFERENCES_CAPTION, "the preferences to close")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the preferences")

    desktop.key("ctrl+n")
    editor = desktop.wait_active(EDITOR_CAPTION, "the editor")
    for opening in (1, 2):
        desktop.key("ctrl+f")
        find = desktop.wait_active(FIND_CAPTION, f"the find dialog (opening {opening})")
        check_owned(desktop, find, editor, f"the find dialog (opening {opening})")
        desktop.key("Escape")
        desktop.wait_gone(FIND_CAPTION, "the find dialog to close")
        desktop.wait_active(EDITOR_CAPTION, "the editor after the find dialog")
    desktop.key("Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the editor")

    # The same caption in a window wide enough for any caption: how wide it is drawn whole.
    desktop.helpers.append(desktop.spawn("wide", [
        "xmessage", "-name", "Wide", "-title", "Moving notes - Quillory",
        "-geometry", f"{SCREEN[0] - 100}x100+0+{SCREEN[1] - 200}", "wide"]))
    wide = wait_until("the wide window", lambda: [
        w for w in desktop.windows(PROGRESS_CAPTION) if desktop.window_pid(w) != process.pid])[0]
    wait_until("the wide window to have its frame",
               lambda: "_NET_FRAME_EXTENTS(CARDINAL)" in desktop.property(
                   wide, "_NET_FRAME_EXTENTS"))
    time.sleep(0.5)
    whole = caption_width(desktop, wide)

    desktop.run(["xdotool", "windowactivate", str(window)], check_status=True)
    desktop.wait_active(MAIN_CAPTION, "the main window in front of the wide window")
    desktop.key("ctrl+a")
    popup_opens(desktop, ["ctrl+m"], "Move to Group on Ctrl+M")
    desktop.key("Down", "Return")
    dialog = wait_until("the progress window of the move", lambda: [
        w for w in desktop.windows(PROGRESS_CAPTION) if desktop.window_pid(w) == process.pid],
        timeout=60)[0]
    check_owned(desktop, dialog, window, "the progress window")
    functions = motif_functions(desktop, dialog)
    check(functions is not None
          and not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE | MWM_FUNC_CLOSE),
          f"the progress window asks for the title-bar functions {functions}")
    check("MAXIMIZE" not in desktop.property(dialog, "_NET_WM_ALLOWED_ACTIONS"),
          "the window manager lets the progress window be maximized")
    desktop.run(["xdotool", "windowactivate", str(dialog)], check_status=True)
    time.sleep(0.5)
    drawn = caption_width(desktop, dialog)
    check(drawn == whole, f"the progress window's caption is drawn {drawn} pixels wide, whole "
          f"it is {whole}: it is cut")
    desktop.key("alt+F4")
    time.sleep(1)
    check(desktop.windows(PROGRESS_CAPTION).count(dialog) == 1,
          "the progress window closed halfway through the move")
    wait_until("the move to end", lambda: dialog not in desktop.windows(PROGRESS_CAPTION),
               timeout=240)
    rows = read_bytes(program.path("Notes", "Work", "Index.txt")).count(b"\r\n")
    check(rows == count, f"the move listed {rows} notes in the target, not {count}")


def case_font_size_read_with_label(desktop, program):
    """A screen reader hears the font size list by its label and its size, and the new size
    when it changes."""
    bus = desktop.start_accessibility_bus()
    program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program.start_shown()
    desktop.key("alt+s")
    time.sleep(0.3)
    desktop.key("p")
    desktop.wait_active(PREFERENCES_CAPTION, "the preferences")

    def names():
        return [node["name"] for node in desktop.accessible_tree(bus)
                if node["role"] == "combo box"]
    check(wait_until("the preferences' accessible objects", names, timeout=30)
          == ["Font Size: 11"], f"the font size list is read as {names()}")
    # The list comes after the options of the windows' positions and sizes.
    desktop.key("Tab", "Tab", "Tab", "Tab", "Tab")
    wait_until("the font size list to have the focus", lambda: any(
        node["role"] == "combo box" for node in focused_objects(desktop, bus)), timeout=30)
    desktop.key("Down")
    try:
        wait_until("the new size to be read", lambda: names() == ["Font Size: 12"], timeout=10)
    except Failure:
        raise Failure(f"after Down the font size list is read as {names()}")


ERROR_CAPTION = r"^Quillory$"
HOMEPAGE = "https://github.com/quillory/quillory"


def fake_opener(folder, code):
    """An xdg-open that writes the address it was given beside itself and ends with code."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "xdg-open")
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\nprintf %s "$1" > "{folder}/opened"\nexit {code}\n')
    os.chmod(path, 0o755)
    return os.path.join(folder, "opened")


def case_help_without_browser(desktop, program):
    """Help > Github Page hands the address to xdg-open. When no browser opens (xdg-open finds
    none, or there is no xdg-open), a message names the address; when one opens, nothing is
    said."""
    bus = desktop.start_accessibility_bus()
    # (what the machine has, the PATH, the file where xdg-open notes the address, whether the
    #  message comes)
    no_browser = fake_opener(os.path.join(desktop.root, "no browser"), 3)
    browser = fake_opener(os.path.join(desktop.root, "browser"), 0)
    empty = os.path.join(desktop.root, "nothing")
    os.makedirs(empty)
    rows = [("xdg-open without a browser", os.path.dirname(no_browser), no_browser, True),
            ("no xdg-open", empty, None, True),
            ("a browser", os.path.dirname(browser), browser, False)]
    for what, path, opened, message in rows:
        program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", PATH=path)
        process, window = program.start_shown()
        desktop.key("alt+h")
        time.sleep(0.3)
        desktop.key("Return")
        if opened:
            wait_until(f"xdg-open to be given the address ({what})",
                       lambda: read_bytes(opened) == HOMEPAGE.encode())
        if message:
            desktop.wait_active(ERROR_CAPTION, f"the message that no browser opened ({what})")
            labels = wait_until(f"the message's text ({what})", lambda: [
                node["name"] for node in desktop.accessible_tree(bus)
                if node["role"] == "label" and HOMEPAGE in node["name"]], timeout=30)
            check(len(labels) == 1, f"the message reads {labels} ({what})")
            desktop.key("Return")
            desktop.wait_gone(ERROR_CAPTION, f"the message to close ({what})")
        else:
            time.sleep(1)
            check(not desktop.windows(ERROR_CAPTION), f"a message came up with {what}")
        desktop.focus_returns(MAIN_CAPTION, f"the main window ({what})")
        desktop.key("alt+F4")
        program.ended(process, f"a close of the main window ({what})")


CASES = {
    "keyboard_paths": (case_keyboard_paths, False),
    "owned_dialogs": (case_owned_dialogs, False),
    "editor_back_from_minimized": (case_editor_back_from_minimized, True),
    "tray_add_note_focus": (case_tray_add_note_focus, True),
    "font_size_read_with_label": (case_font_size_read_with_label, False),
    "help_without_browser": (case_help_without_browser, False),
}
