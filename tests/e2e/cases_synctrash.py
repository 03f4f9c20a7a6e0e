"""The trash and the earlier versions across two computers: what one deletes, restores or
empties while the other is apart, or at the same time, ends alike on both through the real
engine (see syncengine.py), and no text is lost on the way."""

from quillory_e2e import *
from cases_sync import (add_note, delete_top_note, listed_texts, seed_three_notes, store_files,
                        trash_of, trashed_titles, with_computers)

DELETED_NOTES_CAPTION = r"^Deleted Notes$"


def open_deleted_notes(computer):
    desktop, _ = computer
    desktop.wait_active(MAIN_CAPTION, "the main window before File > Deleted Notes")
    desktop.key("alt+f")
    time.sleep(0.3)  # the menu grabs the keyboard once it is on screen
    desktop.key("e")
    desktop.wait_active(DELETED_NOTES_CAPTION, "the deleted notes on Alt+F, E")


def close_deleted_notes(computer):
    desktop, _ = computer
    desktop.key("Escape")
    desktop.wait_gone(DELETED_NOTES_CAPTION, "the deleted notes to close on Esc")
    desktop.focus_returns(MAIN_CAPTION, "the main window after the deleted notes")


def restore_top_entry(computer):
    """File > Deleted Notes..., Enter on the newest entry, which restores it; then Esc."""
    _, program = computer
    trash = program.path("Notes", " trash")
    before = len(os.listdir(trash))
    open_deleted_notes(computer)
    computer[0].key("Return")
    wait_until("the restored note to leave the trash", lambda: len(os.listdir(trash)) < before)
    close_deleted_notes(computer)


def remove_for_good(computer, keys, what):
    """In the deleted notes: keys (Delete on the newest entry, or Alt+E for Empty Trash...),
    Yes to the question, Esc."""
    desktop, _ = computer
    open_deleted_notes(computer)
    desktop.key(keys)
    desktop.wait_active(QUESTION_CAPTION, f"the question on {what}")
    desktop.key("alt+y")
    desktop.wait_gone(QUESTION_CAPTION, f"the question on {what} to close")
    desktop.wait_active(DELETED_NOTES_CAPTION, f"the deleted notes after {what}")
    close_deleted_notes(computer)


def remove_top_entry(computer):
    remove_for_good(computer, "Delete", "Delete in the deleted notes")


def empty_trash(computer):
    remove_for_good(computer, "alt+e", "Empty Trash...")


def deleted_while_together(computers, what):
    """The first computer deletes its top note, and both hold its entry once they agree."""
    delete_top_note(computers.pairs[0])
    files, _ = computers.converged(what)
    return files


@with_computers(seed_three_notes)
def case_sync_trash_restore(computers):
    """A note deleted on the first computer while apart reaches the second's trash; restored
    there from File > Deleted Notes..., both list it again with its body, in its own id, and its
    entry is gone from both trashes. Deleted on both while apart, the trash holds it twice; the
    same entry restored on both is one note."""
    files, _ = computers.round("the first deleted a note", delete_top_note, lambda c: None, [])
    check(trashed_titles(files) == {"three": BOM + b"body three"},
          f"the trash after the delete: {trash_of(files)}")
    check("three" not in listed_texts(files), "the deleted note is still listed")
    restore_top_entry(computers.pairs[1])
    files, _ = computers.converged("the second restored the note")
    check("three" in listed_texts(files), "the restored note is not listed")
    check(files.get("Default/3") == BOM + b"body three",
          f"the restored body: {files.get('Default/3')!r}")
    check(not trash_of(files), f"the trash after the restore: {trash_of(files)}")

    files, _ = computers.round("both deleted the note", delete_top_note, delete_top_note, [])
    trashed = [(fields["title"], body) for fields, body in trash_of(files).values()]
    check(trashed == [("three", BOM + b"body three")] * 2,
          f"the trash after both deleted: {trashed}")
    files, _ = computers.round("both restored the newest entry", restore_top_entry,
                               restore_top_entry, ["three"])
    check(files.get("Default/3") == BOM + b"body three" and len(trash_of(files)) == 1,
          f"after both restored the same entry: {sorted(files)}")


@with_computers(seed_three_notes)
def case_sync_trash_emptied(computers):
    """Two notes deleted on the first computer reach the second's trash; apart, the first
    removes one for good with Delete in the deleted notes and empties the trash of the other,
    while the second adds a note: together again, neither comes back from the second's trash,
    and nothing else is lost."""
    delete_top_note(computers.pairs[0])
    deleted_while_together(computers, "the first deleted two notes")

    def on_one(computer):
        remove_top_entry(computer)
        empty_trash(computer)
    files, _ = computers.round("the first emptied the trash", on_one,
                               lambda c: add_note(c, "B new", "from two"), ["B new", "from two"])
    check(not trash_of(files), f"the trash after it was emptied: {trash_of(files)}")
    check(listed_texts(files) == {"one", "B new"}, f"the notes listed: {listed_texts(files)}")
    for _, program in computers.pairs:
        check(not os.path.exists(program.path("Notes", " trash")) or
              not os.listdir(program.path("Notes", " trash")),
              f"a trash holds files after it was emptied: {program.folder}")


@with_computers(seed_three_notes)
def case_sync_trash_restore_and_delete(computers):
    """Apart, the first computer restores a deleted note and the second removes it for good:
    the note is listed on both with its body. Then, apart, the first deletes and restores it
    again while the second deletes it: its text is listed, or in the trash, on both."""
    deleted_while_together(computers, "the first deleted a note")
    files, _ = computers.round("one restored a note, the other removed it for good",
                               restore_top_entry, remove_top_entry, ["three"])
    check("three" in listed_texts(files), "the note restored on one computer is not listed")
    check(files.get("Default/3") == BOM + b"body three",
          f"the restored body: {files.get('Default/3')!r}")
    check(not trash_of(files), f"the trash after both took the note out: {trash_of(files)}")

    def delete_and_restore(computer):
        delete_top_note(computer)
        restore_top_entry(computer)
    files, _ = computers.round("one deleted and restored a note, the other deleted it",
                               delete_and_restore, delete_top_note, [])
    check("three" in listed_texts(files) or "three" in trashed_titles(files),
          f"the note is neither listed nor in the trash: {sorted(files)}")
    check(any(data == BOM + b"body three" for data in files.values()),
          "the note's text is lost")


def versions_of(files, group, note_id):
    """The texts kept as a note's earlier versions, each beside its record."""
    prefix = f" versions/{group}/{note_id}/"
    return sorted(data for name, data in files.items()
                  if name.startswith(prefix) and not name.endswith(".txt")
                  and name + ".txt" in files)


def seed_one_note(program):
    seed_notes(program, [(1, "plan", "first")])


def saves(texts):
    """Opens the top note and saves each text as its whole body in turn."""
    def on_computer(computer):
        desktop, program = computer
        select_top_row(desktop)
        desktop.key("Return")
        desktop.wait_active(EDITOR_CAPTION, "the editor of the top note")
        for text in texts:
            desktop.key("ctrl+a")
            desktop.type(text)
            desktop.key("ctrl+s")
            program.wait_file("Notes/Default/1", BOM + text.encode(), f"the body saved as {text}")
        desktop.key("Escape")
        desktop.wait_gone(EDITOR_CAPTION, "the editor to close")
        desktop.focus_returns(MAIN_CAPTION, "the main window after the saves")
    return on_computer


@with_computers(seed_one_note)
def case_sync_versions(computers):
    """Apart, both computers save a note twice: together again, every text either saved is
    listed or kept among the note's versions on both."""
    files, _ = computers.round("both saved a note twice", saves(["one's 1", "one's 2"]),
                               saves(["two's 1", "two's 2"]), ["one's 2", "two's 2"])
    kept = versions_of(files, "Default", 1)
    for text in ["first", "one's 1", "two's 1"]:
        check(BOM + text.encode() in kept, f"the version {text!r} is lost: {kept}")

@with_computers(seed_three_notes)
def case_sync_trash_copies(computers):
    """A deleted note's body in the trash changed on both computers while apart (by another
    program's hand): the engine keeps both, and the window of deleted notes lists both under
    the note's title; restoring both (Ctrl+A, Enter) lists both texts on both computers."""
    files = deleted_while_together(computers, "the first deleted a note")
    (entry,) = trash_of(files)

    def rewrite(text):
        return lambda computer: computer[1].write(f"Notes/ trash/{entry}", BOM + text.encode())
    files, _ = computers.round("both changed a deleted body", rewrite("three from one"),
                               rewrite("three from two"), [])
    copies = [name for name in trash_of(files) if name != entry]
    check(len(copies) == 1 and "sync-conflict" in copies[0],
          f"the trash after both changed a body: {sorted(trash_of(files))}")
    desktop, _ = computers.pairs[1]
    open_deleted_notes(computers.pairs[1])
    desktop.key("ctrl+a", "Return")
    wait_until("both entries to leave the trash",
               lambda: not trash_of(store_files(computers.programs[1])))
    close_deleted_notes(computers.pairs[1])
    files, _ = computers.converged("the second restored both")
    rows = files["Default/Index.txt"].split(b"\r\n")[:-1]
    check(listed_texts(files) == {"one", "two", "three"} and len(rows) == 4,
          f"the notes listed: {rows}")
    bodies = {files[f"Default/{i}"] for i in (3, 4)}
    check(bodies == {BOM + b"three from one", BOM + b"three from two"},
          f"the restored bodies: {bodies}")


CASES = {
    "sync_trash_restore": (case_sync_trash_restore, False),
    "sync_trash_emptied": (case_sync_trash_emptied, False),
    "sync_trash_restore_and_delete": (case_sync_trash_restore_and_delete, False),
    "sync_versions": (case_sync_versions, False),
    "sync_trash_copies": (case_sync_trash_copies, False),
}

