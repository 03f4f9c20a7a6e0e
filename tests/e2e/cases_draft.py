"""End-to-end cases of the draft: what is typed in the editor survives a crash of the program and
is offered at the next start."""

import hashlib

from quillory_e2e import *

DRAFT = "Quillory.draft"
DRAFT_MARK = b"\x89Quillory draft 1\r\n\x1a\n"
INFO_CAPTION = r"^Info$"
# Longer than the 2 s the draft waits after the last key.
PAST_THE_DELAY = 10


def read_draft(path):
    """The draft file's group, note id, title and body, or None when it is missing or not
    whole."""
    data = read_bytes(path)
    if data is None or not data.startswith(DRAFT_MARK) or len(data) < len(DRAFT_MARK) + 32:
        return None
    fields_end = len(data) - 32
    if hashlib.blake2b(data[:fields_end], digest_size=32).digest() != data[fields_end:]:
        return None
    fields, at = [], len(DRAFT_MARK)
    while at < fields_end:
        size = int.from_bytes(data[at:at + 8], "little")
        fields.append(data[at + 8:at + 8 + size])
        at += 8 + size
    # Group, note id, stored title, stored body's digest, title, body, time.
    def text(n):
        return fields[n].decode("utf-16-le", "surrogatepass")
    return {"group": text(0), "id": text(1), "title": text(4), "body": text(5)}


def enter(desktop, text):
    """Types text, but pastes each no-break space and line separator: xdotool cannot type the
    one, and types the other through a keycode it maps for a moment, which the program may
    read after the mapping is gone."""
    for piece in re.split("([\u00a0\u2028])", text):
        if piece in ("\u00a0", "\u2028"):
            clipboard = desktop.offer_clipboard(piece.encode(), "UTF8_STRING")
            desktop.key("ctrl+v")
            desktop.end_clipboard_owner(clipboard)
        elif piece:
            desktop.type(piece)


def shown(draft):
    """A draft for a failure report, its long texts cut."""
    return {key: value[:80] for key, value in draft.items()} if draft else draft


def wait_for_draft(program, title, body, what):
    """Waits until the draft holds exactly the typed title and body."""
    path = program.path(DRAFT)
    try:
        wait_until(what, lambda: (read_draft(path) or {}).get("body") == body
                   and read_draft(path)["title"] == title, timeout=PAST_THE_DELAY)
    except Failure:
        raise Failure(f"{what}: the draft holds {shown(read_draft(path))!r}, expected the title "
                      f"{title[:80]!r} and the body {body!r}")


def start_without_question(program, what):
    """A start that offers nothing: the main window takes the focus and no question comes."""
    process, _ = program.start_shown()
    time.sleep(1)
    check(not program.desktop.windows(QUESTION_CAPTION) and not program.desktop.windows(
        INFO_CAPTION), f"{what}: a start showed a box")
    return process


def kill(process, sig):
    process.send_signal(sig)
    process.wait(15)


def body_bytes(text):
    return BOM + text.replace("\n", "\r\n").encode()


def case_draft_restore(desktop, program):
    """Typed text, its draft written, the program killed: the next start asks once; Yes opens
    the editor with exactly the typed text, changed, and Ctrl+S stores it byte for byte; No
    deletes the draft. A note that another program changed meanwhile keeps that change and the
    typed text becomes a new note. A second start that hands over never looks at the draft."""
    # A 40,000-character title, pasted; the body typed, with a no-break space and a line
    # separator.
    long_title = "Plan\u00a0A\u2028" + "x" * 40000
    typed_body = "first\u00a0line\u2028still first\nsecond"
    older = [(1, "older", "older body")]

    def new_note():
        desktop.key("ctrl+n")
        desktop.wait_active(EDITOR_CAPTION, "the editor after Ctrl+N")
        clipboard = desktop.offer_clipboard(long_title.encode(), "UTF8_STRING")
        desktop.key("shift+Tab", "ctrl+v", "Tab")
        desktop.end_clipboard_owner(clipboard)
        for i, line in enumerate(typed_body.split("\n")):
            if i:
                desktop.key("Return")
            enter(desktop, line)
        return long_title, typed_body

    def viewed_note():
        select_top_row(desktop)
        desktop.key("Return")
        desktop.wait_active(EDITOR_CAPTION, "the editor after Enter")
        desktop.key("ctrl+End")
        enter(desktop, "\u00a0added")
        return "older", "older body\u00a0added"

    def changed_elsewhere():
        program.write("Notes/Default/1", body_bytes("changed elsewhere"))

    def nothing():
        pass

    conflict_index = re.compile(rb"1:older\r\n2:older \(conflict \d{4}-\d\d-\d\d \d\d:\d\d\)\r\n")
    # (what the user does, the signal, what another program does while Quillory is not running,
    #  Yes, the group index afterwards, the body files afterwards)
    rows = [
        (new_note, signal.SIGKILL, nothing, True,
         b"1:" + long_title.encode() + b"\r\n", {"1": body_bytes(typed_body)}),
        (new_note, signal.SIGSEGV, nothing, False, b"", {"1": None}),
        (viewed_note, signal.SIGKILL, nothing, True,
         b"1:older\r\n", {"1": body_bytes("older body\u00a0added"), "2": None}),
        (viewed_note, signal.SIGSEGV, changed_elsewhere, True, conflict_index,
         {"1": body_bytes("changed elsewhere"), "2": body_bytes("older body\u00a0added")}),
    ]
    for step, sig, meanwhile, yes, index, bodies in rows:
        what = f"{step.__name__}, {sig.name}, {meanwhile.__name__}, {'Yes' if yes else 'No'}"
        program.reset([])
        seed_notes(program, older if step is viewed_note else [])
        process, _ = program.start_shown()
        title, body = step()
        wait_for_draft(program, title, body, f"the draft of {what}")
        kill(process, sig)
        meanwhile()

        process = program.start()
        desktop.wait_active(QUESTION_CAPTION, f"the question at the start after {what}")
        if not yes:
            desktop.key("alt+n")
            desktop.wait_active(MAIN_CAPTION, f"the main window after No ({what})")
            wait_until(f"the draft to go after No ({what})",
                       lambda: not os.path.exists(program.path(DRAFT)))
            stop(process)
            start_without_question(program, f"the start after No ({what})")
        else:
            # Return answers Yes: the default keeps the text.
            desktop.key("Return")
            desktop.wait_active(EDITOR_CAPTION, f"the editor with the restored text ({what})")
            # The editor's own draft of the restored text is written before the second start
            # looks at the files.
            time.sleep(3)
            program.second_start(process)
            desktop.wait_active(EDITOR_CAPTION, f"the editor after a second start ({what})")
            desktop.key("Escape")
            desktop.wait_active(QUESTION_CAPTION, f"Esc asks before the restored text is lost "
                                f"({what})")
            desktop.key("Escape")
            desktop.wait_active(EDITOR_CAPTION, f"the editor after Cancel ({what})")
            desktop.key("ctrl+s", "Escape")
            desktop.wait_gone(EDITOR_CAPTION, f"the editor to close after saving ({what})")
            wait_until(f"the draft to go once saved ({what})",
                       lambda: not os.path.exists(program.path(DRAFT)))
        found = read_bytes(program.path("Notes", "Default", "Index.txt")) or b""
        matches = index.fullmatch(found) if hasattr(index, "fullmatch") else found == index
        check(matches, f"{what}: the group index holds {found[:200]!r}")
        for name, expected in bodies.items():
            found = read_bytes(program.path("Notes", "Default", name))
            check(found == expected, f"{what}: note {name} holds {found!r}, expected {expected!r}")
        program.stop_all()


def case_draft_write_fails(desktop, program):
    """With a folder standing where the draft goes, typing goes on: the editor's status line
    says once why the text is not kept, no box takes the keys, and Ctrl+S stores all of it. A
    folder there at the start is said in one box to be no draft and set aside, kept whole under a
    name that says so."""
    program.reset([])
    os.makedirs(program.path(DRAFT, "in the way"))
    bus = desktop.start_accessibility_bus()
    program.environment = dict(bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = program.start()
    # The folder is no draft: said at the start, and set aside.
    desktop.wait_active(INFO_CAPTION, "the box about the folder at the first start")
    desktop.key("Return")
    desktop.wait_active(MAIN_CAPTION, "the main window after the box")
    check(os.path.isdir(program.path("Quillory.damaged.draft", "in the way")),
          "the folder at the draft's place was not set aside as Quillory.damaged.draft")
    # Put there again while the program runs, it stays in the way of every draft.
    os.makedirs(program.path(DRAFT, "in the way"))
    add_note_keys(desktop, "kept", ["typed before"])

    def status():
        labels = [node["name"] for node in desktop.accessible_tree(bus)
                  if node["role"] == "label"]
        return [label for label in labels if "not kept as a draft" in label]
    said = wait_until("the editor's status to say the draft cannot be written", status,
                      timeout=30)
    check(program.path(DRAFT) in said[0] and "Is a directory" in said[0],
          f"the status says {said[0]!r}")
    desktop.type(" and after")
    time.sleep(PAST_THE_DELAY / 2)
    editors = desktop.windows(EDITOR_CAPTION)
    check(len(editors) == 1 and desktop.active_window() == editors[0]
          and not desktop.windows(INFO_CAPTION) and not desktop.windows(QUESTION_CAPTION),
          "a box came up while typing:\n" + desktop.describe())
    desktop.key("ctrl+s", "Escape")
    desktop.wait_gone(EDITOR_CAPTION, "the editor to close after saving")
    program.wait_file("Notes/Default/Index.txt", b"1:kept\r\n", "the saved note's row")
    program.wait_file("Notes/Default/1", body_bytes("typed before and after"), "the saved body")
    check(os.path.isdir(program.path(DRAFT, "in the way")), "the folder was not left as it was")
    stop(process)


CASES = {
    "draft_restore": (case_draft_restore, False),
    "draft_write_fails": (case_draft_write_fails, False),
}
