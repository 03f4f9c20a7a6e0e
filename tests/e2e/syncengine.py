"""A real sync engine for the end-to-end tests: Debian's syncthing, one daemon per computer, on
127.0.0.1 only, each with a private home, sharing one folder between them.

Syncthing finds nothing and reports nothing on its own here: global and local discovery, relays,
NAT traversal, crash and usage reports are off, and every daemon listens and serves its REST API
on loopback. The shared folder is added through the REST API on top of Syncthing's own folder
defaults, so that it keeps conflict copies as a user's folder does.

"Apart" pauses both daemons' connections (a laptop on a train); "together" scans both folders,
resumes, and waits until each daemon has everything the other has."""

import json
import os
import socket
import subprocess
import time
import urllib.request
import xml.etree.ElementTree as ElementTree

FOLDER_ID = "quillory-notes"


class SyncFailure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def set_option(options, name, value):
    element = options.find(name)
    if element is None:
        element = ElementTree.SubElement(options, name)
    element.text = value


class Daemon:
    """One computer's syncthing, with its home in root."""

    def __init__(self, root, name, spawn):
        self.name = name
        self.home = os.path.join(root, "syncthing-" + name)
        self.gui_port, self.listen_port = free_port(), free_port()
        self.api_key = "quillory-e2e-" + name
        result = subprocess.run(["syncthing", "generate", "--home", self.home,
                                 "--no-default-folder", "--skip-port-probing"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, timeout=60)
        if result.returncode != 0:
            raise SyncFailure("syncthing generate failed: " + result.stdout.decode(errors="replace"))
        config = os.path.join(self.home, "config.xml")
        tree = ElementTree.parse(config)
        top = tree.getroot()
        self.device_id = top.find("device").get("id")
        gui = top.find("gui")
        gui.find("address").text = f"127.0.0.1:{self.gui_port}"
        gui.find("apikey").text = self.api_key
        options = top.find("options")
        for option, value in [("listenAddress", f"tcp://127.0.0.1:{self.listen_port}"),
                            ("globalAnnounceEnabled", "false"),
                            ("localAnnounceEnabled", "false"),
                            ("relaysEnabled", "false"), ("natEnabled", "false"),
                            ("urAccepted", "-1"), ("crashReportingEnabled", "false"),
                            ("startBrowser", "false"), ("autoUpgradeIntervalH", "0"),
                            ("reconnectionIntervalS", "1")]:
            set_option(options, option, value)
        tree.write(config)
        env = {k: v for k, v in os.environ.items() if not k.startswith("ST")}
        env.update(HOME=self.home, STNODEFAULTFOLDER="1", STNOUPGRADE="1", STNORESTART="1")
        self.process = spawn("syncthing-" + name,
                             ["syncthing", "serve", "--home", self.home, "--no-browser",
                              "--no-restart", "--no-upgrade", "--logflags=3"], env)
        deadline = time.monotonic() + 60
        while True:
            try:
                self.get("/rest/system/ping")
                break
            except (OSError, SyncFailure):
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise SyncFailure(f"syncthing {name} did not come up")
                time.sleep(0.2)

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", data=data,
                                         method=method, headers={"X-API-Key": self.api_key})
        if data is not None:
            request.add_header("Content-Type", "application/json")
        with urllib.request.urlopen(request, timeout=30) as response:
            text = response.read()
        return json.loads(text) if text.strip() else None

    def get(self, path):
        return self.request("GET", path)

    def post(self, path, body=None):
        return self.request("POST", path, body)

    def introduce(self, other):
        self.post("/rest/config/devices", {
            "deviceID": other.device_id, "name": other.name,
            "addresses": [f"tcp://127.0.0.1:{other.listen_port}"]})

    def share(self, path, other):
        folder = self.get("/rest/config/defaults/folder")
        folder.update(id=FOLDER_ID, label="Notes", path=path,
                      devices=[{"deviceID": self.device_id}, {"deviceID": other.device_id}])
        self.post("/rest/config/folders", folder)

    def status(self):
        return self.get(f"/rest/db/status?folder={FOLDER_ID}")

    def completion(self, other):
        return self.get(f"/rest/db/completion?folder={FOLDER_ID}&device={other.device_id}")

    def scan(self):
        self.post(f"/rest/db/scan?folder={FOLDER_ID}")

    def connected(self, other):
        connections = self.get("/rest/system/connections")["connections"]
        return connections.get(other.device_id, {}).get("connected", False)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.post("/rest/system/shutdown")
                self.process.wait(15)
            except (OSError, SyncFailure, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


class SyncedPair:
    """Two computers whose folders one syncthing each keeps alike."""

    def __init__(self, root, spawn, folders):
        self.daemons = []
        try:
            self.daemons = [Daemon(root, name, spawn) for name in ("one", "two")]
            one, two = self.daemons
            one.introduce(two)
            two.introduce(one)
            one.share(folders[0], two)
            two.share(folders[1], one)
            self.wait("the daemons to connect", lambda: one.connected(two) and two.connected(one))
            self.together()
        except BaseException:
            self.stop()
            raise

    def wait(self, what, predicate, timeout=60.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                if predicate():
                    return
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise SyncFailure(f"timed out after {timeout:g} s waiting for {what}")
            time.sleep(0.2)

    def apart(self):
        # One side pauses the other: two sides resuming at once can each drop the other's
        # connection and wait out a 20-second handshake.
        one, two = self.daemons
        one.post(f"/rest/system/pause?device={two.device_id}")
        self.wait("the daemons to part", lambda: not one.connected(two) and not two.connected(one))

    def in_step(self):
        """Both folders scanned, idle, and each daemon holding all the other has."""
        one, two = self.daemons
        for daemon, other in ((one, two), (two, one)):
            status = daemon.status()
            if status["state"] != "idle" or status["needTotalItems"] != 0:
                return False
            if daemon.completion(other)["completion"] < 100:
                return False
        return True

    def settle(self):
        """Scans both folders and waits until both hold the same files."""
        for daemon in self.daemons:
            daemon.scan()
        # A scan that found changes takes a moment to tell the other daemon.
        def twice_in_step():
            if not self.in_step():
                return False
            time.sleep(0.5)
            return self.in_step()
        self.wait("the folders to be in step", twice_in_step)

    def together(self):
        for daemon in self.daemons:
            daemon.scan()
        one, two = self.daemons
        one.post(f"/rest/system/resume?device={two.device_id}")
        self.wait("the daemons to connect", lambda: one.connected(two) and two.connected(one))
        self.settle()

    def stop(self):
        for daemon in self.daemons:
            daemon.stop()
