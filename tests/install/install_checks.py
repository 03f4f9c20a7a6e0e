#!/usr/bin/python3
"""Checks of the portable folder as a user gets it: installed by cmake, packed by cpack, filled
with the notes of the earlier run command, and listed in the desktop's menu.

Usage: install_checks.py SOURCE_DIR BUILD_DIR CASE   (CASE "list" prints the cases)
Exit codes: 0 passed, 1 failed.
"""

import os
import shutil
import signal
import stat
import subprocess
import sys
import tarfile
import tempfile
import time

APP_ID = "io.github.quillory.Quillory"
NOT_HIDDEN = 97  # the exit code of a start that could not hide the source and build folders
BOM = b"\xef\xbb\xbf"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, env=None, expect=0):
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=600)
    output = result.stdout.decode(errors="replace")
    check(expect is None or result.returncode == expect,
          f"{' '.join(command)} ended with {result.returncode}, not {expect}:\n{output}")
    return result.returncode, output


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def snapshot(folder):
    """Every entry below the folder: its type, mode, modification time and bytes or link."""
    found = {}
    if not os.path.lexists(folder):
        return found
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                content = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                content = ("folder",)
            else:
                content = ("file", read_bytes(path), info.st_mtime_ns)
            found[os.path.relpath(path, folder)] = (stat.S_IMODE(info.st_mode),) + content
    return found


class Context:
    def __init__(self, source, build, root):
        self.source = source
        self.build = build
        self.root = root

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def install(self, prefix):
        """The run command's install: the program stripped."""
        self.script("install.sh", prefix, self.build)

    def script(self, name, *args, env=None, expect=0):
        return run(["bash", os.path.join(self.source, "scripts", name), *args], env=env,
                   expect=expect)

    def environment(self, name):
        """A private home and runtime folder, and neither a display nor a session bus."""
        home = self.path(name, "home")
        runtime = self.path(name, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                            "QUILLORY_HOME", "XDG_DATA_HOME")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen",
                   LC_ALL="C.UTF-8")
        return env

    def start(self, program, name):
        """Starts the program in a session of its own (a runtime folder named by name) and
        waits until it has made its notes folder: it is the running instance."""
        env = self.environment(name)
        process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        index = os.path.join(os.path.dirname(program), "Notes", "Index.txt")
        deadline = time.monotonic() + 20
        while not os.path.exists(index):
            check(process.poll() is None, f"{program} ended with {process.returncode}")
            check(time.monotonic() < deadline, f"no {index} 20 s after the start")
            time.sleep(0.05)
        return process, env

    def start_where_built_is_gone(self, program):
        """Starts the program with the source and build folders out of its sight: empty
        folders mounted over them in a mount namespace of its own."""
        env = self.environment("start")
        env.update(BUILD=self.build, SOURCE=self.source, PROGRAM=program)
        hide = ('mount -t tmpfs hidden "$BUILD" && mount -t tmpfs hidden "$SOURCE" && '
                f'! find "$BUILD" "$SOURCE" -mindepth 1 | grep -q . || exit {NOT_HIDDEN}; '
                'cd / && exec "$PROGRAM"')
        return subprocess.Popen(["unshare", "--mount", "--map-root-user", "sh", "-c", hide],
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, cwd="/")

    def first_start(self, folder, process):
        """The program made its notes folder beside itself; SIGTERM ends it as Exit does."""
        index = os.path.join(folder, "Notes", "Index.txt")
        deadline = time.monotonic() + 20
        while not os.path.exists(index):
            if process.poll() is not None:
                check(process.returncode != NOT_HIDDEN,
                      "the source and build folders could not be hidden from the program")
                raise Failure(f"the program ended with {process.returncode} before it made "
                              f"{index}:\n{process.stdout.read().decode(errors='replace')}")
            check(time.monotonic() < deadline, f"no {index} 20 s after the start")
            time.sleep(0.05)
        time.sleep(0.5)
        process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(20)
        except subprocess.TimeoutExpired:
            process.kill()
            raise Failure("the program still ran 20 s after SIGTERM")
        output = process.stdout.read().decode(errors="replace")
        check(code == 0, f"the program ended with {code}:\n{output}")
        check(read_bytes(index) == b"Default\r\n", f"{index} holds {read_bytes(index)!r}")
        check(os.path.isdir(os.path.join(folder, "Notes", "Default")), "no Notes/Default")
        check(os.path.isfile(os.path.join(folder, "Quillory.ini")),
              "no Quillory.ini beside the program after it ended")


def is_stripped(program):
    """The program holds neither a symbol table nor debugging information."""
    _, sections = run(["readelf", "--section-headers", "--wide", program])
    return ".symtab" not in sections and ".debug_info" not in sections


def portable_files(folder):
    return sorted(n for n in os.listdir(folder) if n not in ("Notes", "Quillory.ini"))


EXPECTED_FILES = sorted(["Quillory", "quillory.svg", f"{APP_ID}.desktop",
                         f"{APP_ID}.metainfo.xml"])


def case_portable_folder(ctx):
    """An installed folder, moved elsewhere, runs with the source and build folders out of
    sight and keeps its notes beside the program."""
    installed = ctx.path("installed")
    ctx.install(installed)
    check(portable_files(installed) == EXPECTED_FILES,
          f"the portable folder holds {portable_files(installed)}, expected {EXPECTED_FILES}")
    check(os.access(os.path.join(installed, "Quillory"), os.X_OK), "Quillory is not executable")
    check(is_stripped(os.path.join(installed, "Quillory")), "the installed program is not stripped")
    moved = ctx.path("moved elsewhere", "Quillory")
    os.makedirs(os.path.dirname(moved))
    os.rename(installed, moved)
    process = ctx.start_where_built_is_gone(os.path.join(moved, "Quillory"))
    ctx.first_start(moved, process)


def case_reinstall_keeps_notes(ctx):
    """Installing again replaces the program and leaves the settings and the notes alone."""
    folder = ctx.path("Quillory")
    ctx.install(folder)
    write(os.path.join(folder, "Quillory.ini"), b"[General]\r\nMinimizeST=1\r\n")
    write(os.path.join(folder, "Notes", "Index.txt"), b"Default\r\n")
    write(os.path.join(folder, "Notes", "Default", "Index.txt"), "1:Grüße\r\n".encode())
    write(os.path.join(folder, "Notes", "Default", "1"), BOM + b"kept\r\nbody")
    program = os.path.join(folder, "Quillory")
    write(program, b"an older program")
    os.utime(program, (0, 0))
    kept = {k: v for k, v in snapshot(folder).items()
            if k.split(os.sep)[0] in ("Notes", "Quillory.ini")}
    ctx.install(folder)
    after = snapshot(folder)
    check(all(after.get(k) == v for k, v in kept.items()),
          "a new install changed the settings or the notes")
    stripped = ctx.path("stripped")
    run(["strip", "-o", stripped, os.path.join(ctx.build, "src", "Quillory")])
    check(read_bytes(program) == read_bytes(stripped),
          "a new install did not put the built program, stripped, in place of the older one")


def case_archive(ctx):
    """cpack makes Quillory-<version>-Linux-x86_64.tar.gz with the portable folder as its one
    top folder; unpacked anywhere, ./Quillory runs and keeps its notes beside itself."""
    out = ctx.path("packed")
    os.makedirs(out)
    run(["cpack", "-G", "TGZ", "--config", os.path.join(ctx.build, "CPackConfig.cmake"),
         "-B", out])
    archives = [n for n in os.listdir(out) if n.endswith(".tar.gz")]
    check(len(archives) == 1, f"cpack made {archives}")
    name = archives[0][:-len(".tar.gz")]
    check(name.startswith("Quillory-") and name.endswith("-Linux-x86_64"),
          f"the archive is named {archives[0]}")
    with tarfile.open(os.path.join(out, archives[0])) as archive:
        tops = {member.name.split("/")[0] for member in archive.getmembers()}
        check(tops == {name}, f"the archive's top entries are {sorted(tops)}, not one {name}")
        unpacked = ctx.path("unpacked here")
        archive.extractall(unpacked)
    folder = os.path.join(unpacked, name)
    check(portable_files(folder) == EXPECTED_FILES,
          f"the archive holds {portable_files(folder)}, expected {EXPECTED_FILES}")
    process = subprocess.Popen(["./Quillory"], cwd=folder, env=ctx.environment("start"),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    ctx.first_start(folder, process)


def old_store(old):
    """What the earlier run command left beside build/src/Quillory: notes in two groups, one
    of them read-only, an empty group, and settings."""
    write(os.path.join(old, "Quillory.ini"), b"\xff\xfe[\x00G\x00]\x00")
    write(os.path.join(old, "Notes", "Index.txt"), "Default\r\nGrüße 50%\r\nEmpty\r\n".encode())
    write(os.path.join(old, "Notes", "Default", "Index.txt"), b"1:one\r\n2:two\r\n")
    write(os.path.join(old, "Notes", "Default", "1"), BOM + b"line\r\n\x00\xff")
    write(os.path.join(old, "Notes", "Default", "2"), BOM)
    os.chmod(os.path.join(old, "Notes", "Default", "2"), 0o444)
    write(os.path.join(old, "Notes", "Grüße 50%", "Index.txt"), b"7:seven\r\n")
    write(os.path.join(old, "Notes", "Grüße 50%", "7"), BOM + "é".encode() * 100000)
    os.makedirs(os.path.join(old, "Notes", "Empty"))
    os.symlink("1", os.path.join(old, "Notes", "Default", "a link"))
    for name in ("CMakeFiles", "Quillory"):
        write(os.path.join(old, name), b"build output")


def case_carry_notes(ctx):
    """The earlier run command's notes and settings are copied into a portable folder that
    holds neither, byte for byte; the originals are never changed; a copy that does not match
    is never put in place."""
    bad_cp = ctx.path("tools", "bad-cp")
    write(os.path.join(bad_cp, "cp"),
          b'#!/bin/sh\n/bin/cp "$@" || exit\n'
          b'for target; do :; done\n'
          b'f=$(find "$target" -type f -name 1 | head -1)\n'
          b'[ -n "$f" ] && printf x >> "$f"\nexit 0\n')
    failing_cp = ctx.path("tools", "failing-cp")
    write(os.path.join(failing_cp, "cp"), b"#!/bin/sh\necho 'cp: No space left' >&2\nexit 1\n")
    for tool in (bad_cp, failing_cp):
        os.chmod(os.path.join(tool, "cp"), 0o755)

    def settings_only(old):
        write(os.path.join(old, "Quillory.ini"), b"[General]\r\nMinimizeST=1\r\n")

    def notes_only(old):
        old_store(old)
        os.remove(os.path.join(old, "Quillory.ini"))

    def own_notes(new):
        write(os.path.join(new, "Notes", "Index.txt"), b"Mine\r\n")

    def own_settings(new):
        write(os.path.join(new, "Quillory.ini"), b"[General]\r\n")

    def installed(new):
        write(os.path.join(new, "Quillory"), b"the program")

    def nothing(_):
        pass

    # (what the old folder holds, what the portable folder holds, a cp in front of the PATH,
    #  exit code, what is copied, words of the message)
    rows = [
        (old_store, installed, None, 0, ["Notes", "Quillory.ini"], "Copied Notes Quillory.ini"),
        (old_store, nothing, None, 0, ["Notes", "Quillory.ini"], "checked the copy"),
        (notes_only, installed, None, 0, ["Notes"], "Copied Notes from"),
        (settings_only, installed, None, 0, ["Quillory.ini"], "Copied Quillory.ini from"),
        (old_store, own_notes, None, 0, [], ""),
        (old_store, own_settings, None, 0, [], ""),
        (nothing, installed, None, 0, [], ""),
        (old_store, installed, bad_cp, 1, [], "does not match"),
        (old_store, installed, failing_cp, 1, [], "No space left"),
    ]
    for number, (old_holds, new_holds, cp, code, copied, words) in enumerate(rows):
        what = (f"row {number}: {old_holds.__name__} into {new_holds.__name__}"
                f"{' with ' + os.path.basename(cp) if cp else ''}")
        old = ctx.path(f"row{number}", "build", "src")
        new = ctx.path(f"row{number}", "Quillory here")
        os.makedirs(old)
        old_holds(old)
        new_holds(new)
        old_before, new_before = snapshot(old), snapshot(new)
        env = dict(os.environ)
        if cp:
            env["PATH"] = cp + os.pathsep + env["PATH"]
        _, output = ctx.script("carry-notes.sh", old, new, env=env, expect=code)
        check(snapshot(old) == old_before, f"{what}: the originals changed")
        check(words in output, f"{what}: the message lacks {words!r}: {output!r}")
        check(bool(copied) == bool(output.strip()) or code != 0,
              f"{what}: said {output!r} when copying {copied}")
        expected = dict(new_before)
        for item in copied:
            for key, value in snapshot(os.path.join(old, item)).items():
                expected[os.path.join(item, key)] = value
            if item == "Notes":
                expected["Notes"] = old_before["Notes"]
            else:
                expected[item] = old_before[item]
        found = snapshot(new)
        check(found == expected, f"{what}: the portable folder holds "
              f"{sorted(set(found) ^ set(expected)) or 'other bytes'} unlike expected")


def case_menu_entry(ctx):
    """The menu entry starts the program in the portable folder, whatever its path holds, and
    shows its icon; removing it leaves the folder, its settings and its notes alone."""
    built = ctx.path("built")
    ctx.install(built)
    # (the portable folder's name, whether a menu entry can start a program there)
    rows = [("Quillory", True), ("my notes \"$HOME\" `x` \\ ' ü", True), ("50%", False),
            ("line\tbreak", False)]
    for number, (name, startable) in enumerate(rows):
        env = ctx.environment(f"user {number}")
        folder = os.path.join(env["HOME"], name)
        shutil.copytree(built, folder)
        launched = ctx.path("launched")
        # A stand-in program that tells where it was started from.
        write(os.path.join(folder, "Quillory"),
              f'#!/bin/sh\nprintf %s "$0" > "{launched}"\n'.encode())
        write(os.path.join(folder, "Notes", "Index.txt"), b"Default\r\n")
        write(os.path.join(folder, "Quillory.ini"), b"[General]\r\n")
        env["QUILLORY_HOME"] = folder
        data = os.path.join(env["HOME"], ".local", "share")
        entry = os.path.join(data, "applications", f"{APP_ID}.desktop")
        icon = os.path.join(data, "icons", "hicolor", "scalable", "apps", f"{APP_ID}.svg")
        kept = snapshot(folder)
        code, output = ctx.script("menu-entry.sh", "install", env=env,
                                  expect=0 if startable else 1)
        if not startable:
            check("% sign" in output, f"{name!r}: the refusal does not say why: {output!r}")
            check(not os.path.lexists(entry), f"{name!r}: an entry was written all the same")
            continue
        run(["desktop-file-validate", entry])
        check(os.path.realpath(icon) == os.path.join(folder, "quillory.svg"),
              f"{name!r}: the icon is {os.path.realpath(icon)}")
        if os.path.exists(launched):
            os.remove(launched)
        run(["gio", "launch", entry], env=env)
        deadline = time.monotonic() + 10
        while not os.path.exists(launched) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(os.path.exists(launched), f"{name!r}: the entry started nothing")
        check(read_bytes(launched).decode() == os.path.join(folder, "Quillory"),
              f"{name!r}: the entry started {read_bytes(launched)!r}")
        for attempt in ("remove", "remove again"):
            ctx.script("menu-entry.sh", "remove", env=env)
            check(not os.path.lexists(entry) and not os.path.lexists(icon),
                  f"{name!r}: {attempt} left the entry or the icon")
        check(snapshot(folder) == kept, f"{name!r}: the portable folder changed")
    env = ctx.environment("no folder")
    env["QUILLORY_HOME"] = ctx.path("nowhere")
    _, output = ctx.script("menu-entry.sh", "install", env=env, expect=1)
    check("run.sh" in output, f"without a portable folder the script said {output!r}")


def case_run_while_running(ctx):
    """The run command neither builds nor installs while a Quillory of the same user and session
    runs, from the portable folder or from anywhere else (a start would only bring that one
    forward): it says which one runs and ends with 1. A Quillory of another session, or none,
    keeps nothing from running."""
    portable = ctx.path("portable")
    elsewhere = ctx.path("elsewhere")
    for folder in (portable, elsewhere):
        ctx.install(folder)
    # Should the run command go on to build, this cmake stops it before it changes anything.
    tools = ctx.path("tools")
    write(os.path.join(tools, "cmake"), b"#!/bin/sh\necho 'cmake was run' >&2\nexit 99\n")
    os.chmod(os.path.join(tools, "cmake"), 0o755)

    def replaced(folder):
        program = os.path.join(folder, "Quillory")
        os.remove(program)
        shutil.copy2(os.path.join(ctx.build, "src", "Quillory"), program)

    # (the folder the running Quillory started from, what happens to it meanwhile, the command
    #  and its session, exit code, words of the message)
    rows = [(portable, None, "run.sh", "same", 1, f"Quillory is running from {portable} "),
            (elsewhere, None, "run.sh", "same", 1, f"Another Quillory is running, from {elsewhere} "),
            (portable, replaced, "run.sh", "same", 1, f"Quillory is running from {portable} "),
            (portable, None, "running.sh", "other", 0, ""),
            (None, None, "running.sh", "same", 0, "")]
    for number, (folder, change, command, session, code, words) in enumerate(rows):
        what = (f"row {number}: {command} with Quillory running from {folder}"
                f"{' replaced' if change else ''} in the {session} session")
        process = None
        if folder:
            process, env = ctx.start(os.path.join(folder, "Quillory"), f"session {number}")
            if change:
                change(folder)
        else:
            env = ctx.environment(f"session {number}")
        if session == "other":
            env = ctx.environment(f"other session {number}")
        env.update(QUILLORY_HOME=portable, PATH=tools + os.pathsep + os.environ["PATH"])
        try:
            arguments = [portable] if command == "running.sh" else []
            _, output = ctx.script(command, *arguments, env=env, expect=code)
        finally:
            if process:
                process.send_signal(signal.SIGTERM)
                process.wait(20)
        check(words in output, f"{what}: the message lacks {words!r}: {output!r}")
        if process:
            check(f"(process {process.pid})" in output or not words,
                  f"{what}: the message does not name the process: {output!r}")


CASES = {
    "portable_folder": case_portable_folder,
    "reinstall_keeps_notes": case_reinstall_keeps_notes,
    "archive": case_archive,
    "carry_notes": case_carry_notes,
    "menu_entry": case_menu_entry,
    "run_while_running": case_run_while_running,
}


def main(argv):
    if argv[-1] == "list":
        print("\n".join(CASES))
        return 0
    if len(argv) != 4 or argv[3] not in CASES:
        print(f"usage: {argv[0]} SOURCE_DIR BUILD_DIR {{{'|'.join(CASES)}|list}}",
              file=sys.stderr)
        return 2
    source, build, name = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    root = tempfile.mkdtemp(prefix="quillory-install-")
    started = time.monotonic()
    try:
        CASES[name](Context(source, build, root))
    except Failure as failure:
        print(f"FAIL: {name}: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"PASS: {name} ({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
