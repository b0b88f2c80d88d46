"""Where the wizards of one test run: a temporary folder holding HOME, the Wine prefix made by
wineboot (or copied from a template that wineprefixtemplate.py made) and the working folders;
Xvfb; a D-Bus session with the AT-SPI bus; openbox when a test wants a window manager."""

import importlib
import os
import pwd
import select
import shutil
import signal
import subprocess
import tempfile
import time

from . import atspi
from .atspi import Reader
from .layout import CONFIG_BEFORE, INSTALLATION
from .waiting import Failure, check, end_process_group, wait_until


class Environment:
    """Where the wizards of one test run: a temporary folder holding HOME, the Wine prefix and the
    working folders; an X server and, when asked for, a D-Bus session with the AT-SPI bus."""

    def __init__(self, args, root=None):
        """root, when given, is the temporary folder's fixed path; it is made afresh."""
        self.args = args
        if root:
            os.makedirs(root, mode=0o700)
            self.root = root
        else:
            self.root = tempfile.mkdtemp(prefix="vexa-e2e-")
        self.home = os.path.join(self.root, "home")
        # Where the native Bottles keeps a bottle, so that the wizard can also find it by itself.
        self.prefix = os.path.join(self.home, ".local", "share", "bottles", "bottles", "VEXA")
        os.makedirs(self.home)
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.user = pwd.getpwuid(os.getuid()).pw_name
        self.xvfb = None
        self.display = None
        self.session_bus_pid = None
        self.bus_launcher = None
        self.window_manager = None
        self.screen_readers = []
        self.wizards = []
        self.installation_in_drive_c = INSTALLATION
        self.profile = self.user  # the Windows profile in the prefix's drive_c/users
        self.pictures = os.path.join(args.artifacts, "screenshots")

        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WINE", "DISPLAY", "WAYLAND", "XAUTHORITY"))}
        env.update({
            "HOME": self.home, "USER": self.user, "LOGNAME": self.user,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "LC_ALL": "C.UTF-8",
            "WINEPREFIX": self.prefix, "WINEDEBUG": "-all",
        })
        self.env = env

    # Xvfb picks a free display number itself and reports it through -displayfd. At 96 dots per
    # inch the display is at 100 %: the wizard grows with a display's DPI.
    def start_x_server(self, screen="1024x768x24", dpi=96):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.args.artifacts, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-dpi", str(dpi),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True, env=self.env)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            check(remaining > 0, "Xvfb reported no display number")
            ready, _, _ = select.select([read_end], [], [], remaining)
            if ready:
                chunk = os.read(read_end, 16)
                check(chunk, "Xvfb ended before reporting a display number")
                number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def make_wine_prefix(self):
        """The Wine prefix, with wineboot or, when the run was given one, copied from a template."""
        template = getattr(self.args, "wine_prefix_template", None)
        if template:
            self.copy_wine_prefix(template)
        else:
            self.boot_wine_prefix()
        self.check_wine_prefix()

    def boot_wine_prefix(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        # No Mono or Gecko: wineboot would offer to download them.
        env["WINEDLLOVERRIDES"] = "mscoree=;mshtml="
        log = os.path.join(self.args.artifacts, "wineboot.log")
        os.makedirs(os.path.dirname(self.prefix))  # Wine makes the prefix, not the folders above
        with open(log, "wb") as out:
            try:
                subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                               stdout=out, stderr=out, timeout=120, check=True)
            except subprocess.TimeoutExpired:
                raise Failure("wineboot -i took longer than 120 s (see %s)" % log)
            except subprocess.CalledProcessError as error:
                raise Failure("wineboot -i failed with %d (see %s)" % (error.returncode, log))
            # Wine writes the prefix's registry files, system.reg among them, only as its server
            # ends; until then the folder is no Wine prefix to a program that looks for one.
            try:
                subprocess.run(["wineserver", "--wait"], env=env, stdin=subprocess.DEVNULL,
                               stdout=out, stderr=out, timeout=120)
            except subprocess.TimeoutExpired:
                raise Failure("the Wine server did not end within 120 s (see %s)" % log)
            if self.args.windows:
                # The fonts that a Windows machine draws its dialog font with.
                fonts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                     "..", "tools", "wine-standard-fonts.sh")
                if subprocess.run([fonts], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=out, timeout=120).returncode != 0:
                    raise Failure("%s failed (see %s)" % (fonts, log))

    def copy_wine_prefix(self, template):
        """The prefix that wineprefixtemplate.py made with wineboot in the home folder of an
        environment of its own, copied with that home folder into this one's, as if wineboot had
        run here: Wine links the profile's Desktop, Documents and the like to HOME, so the links
        that lead into the template's home lead into this one's. A copy takes a second, wineboot
        ten and more."""
        source = os.path.join(os.path.abspath(template), "home")
        # wineprefixtemplate.py writes the build that the prefix is for once the prefix is made.
        check(os.path.isfile(os.path.join(template, "build")),
              "%s holds no Wine prefix: wineprefixtemplate.py makes it" % template)
        # Only the Windows executable's prefix has the fonts of a Windows machine.
        build = read(os.path.join(template, "build")).decode().strip()
        wanted = "windows" if self.args.windows else "linux"
        check(build == wanted, "%s is the Wine prefix for the %s build, not for the %s one"
              % (template, build, wanted))
        result = subprocess.run(["cp", "-a", source + "/.", self.home], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, "cannot copy the Wine prefix: %s" % result.stderr)
        for folder, folders, files in os.walk(self.home):
            for name in folders + files:
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    target = os.readlink(path)
                    if target == source or target.startswith(source + os.sep):
                        os.remove(path)
                        os.symlink(self.home + target[len(source):], path)

    def check_wine_prefix(self):
        roaming = os.path.join(self.drive_c, "users", self.user, "AppData", "Roaming")
        check(os.path.isdir(roaming), "wineboot made no roaming folder for %s" % self.user)
        check(os.path.realpath(os.path.join(self.prefix, "dosdevices", "c:"))
              == os.path.realpath(self.drive_c), "dosdevices/c: does not lead to drive_c")
        check(os.path.isdir(os.path.join(self.drive_c, "Program Files (x86)")),
              "the prefix has no Program Files (x86)")

    def start_accessibility_bus(self):
        result = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=20)
        check(result.returncode == 0, "dbus-launch failed: %s" % result.stderr)
        for line in result.stdout.splitlines():
            name, _, value = line.partition("=")
            value = value.rstrip(";").strip("'")
            if name == "DBUS_SESSION_BUS_ADDRESS":
                self.env[name] = value
            elif name == "DBUS_SESSION_BUS_PID":
                self.session_bus_pid = int(value)
        check(self.session_bus_pid and "DBUS_SESSION_BUS_ADDRESS" in self.env,
              "dbus-launch reported no session bus: %r" % result.stdout)
        log = open(os.path.join(self.args.artifacts, "at-spi-bus.log"), "wb")
        # It leaves the bus's address in the root window's AT_SPI_BUS, where Qt and pyatspi look
        # for it; Xvfb keeps the property only since it runs with -noreset.
        self.bus_launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)

        def address():
            result = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=self.env,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                    timeout=10)
            return "unix:" in result.stdout
        wait_until("the AT-SPI bus on the X server", address, 20, interval=0.1)
        # Qt's bridge starts when a screen reader asks for it; there is none here.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[name] = self.env[name]
        atspi.pyatspi = importlib.import_module("pyatspi")

    def start_window_manager(self):
        """openbox on the X server: it gives the keyboard to a window as it maps it, and back to
        the wizard when the folder chooser closes, as a desktop does."""
        log = open(os.path.join(self.args.artifacts, "openbox.log"), "wb")
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
            stderr=log, start_new_session=True)

        def managing():
            check(self.window_manager.poll() is None, "openbox ended at start")
            result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                    timeout=10)
            return "window id" in result.stdout
        wait_until("openbox to manage the display", managing, 20, interval=0.1)

    def reader(self, wizard):
        """What finds the wizard's buttons by role and name; None without the bus: they are
        clicked by position."""
        return Reader(wizard) if self.bus_launcher else None

    def stop(self):
        for wizard in self.wizards:
            wizard.kill()
        for screen_reader in self.screen_readers:
            screen_reader.stop()
        self.screen_readers.clear()
        if self.window_manager:
            end_process_group(self.window_manager)
            self.window_manager = None
        if self.bus_launcher:
            end_process_group(self.bus_launcher)
        self.bus_launcher = None
        if self.session_bus_pid:
            try:
                os.kill(self.session_bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.session_bus_pid = None
        if os.path.isdir(self.prefix):
            try:
                subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait(10)
        if not self.args.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    @property
    def drive_c(self):
        return os.path.join(self.prefix, "drive_c")

    @property
    def installation(self):
        return os.path.join(self.drive_c, *self.installation_in_drive_c)

    @property
    def config_file(self):
        return os.path.join(self.drive_c, "users", self.profile, "AppData", "Roaming",
                            "Veridalis", "Tessaron", "VEXA2", "VEXA2.ini")

    def reset_target(self, config=CONFIG_BEFORE):
        """An installation with empty Plates and Help folders and the configuration file."""
        if os.path.exists(self.installation):
            shutil.rmtree(self.installation)
        for folder in ("Plates", "Help"):
            os.makedirs(os.path.join(self.installation, folder))
        os.makedirs(os.path.dirname(self.config_file), exist_ok=True)
        with open(self.config_file, "wb") as out:
            out.write(config)

    def put(self, folder, name, content):
        with open(os.path.join(self.installation, folder, name), "wb") as out:
            out.write(content)

    def working_folder(self, name):
        folder = os.path.join(self.root, "work-" + name)
        os.makedirs(folder)
        return folder


def read(path):
    with open(path, "rb") as source:
        return source.read()
