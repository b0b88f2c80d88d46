"""What the end-to-end tests share: the environment a wizard runs in (Xvfb, a Wine prefix made by
wineboot, a D-Bus session with the AT-SPI bus, openbox when a test wants a window manager, a
temporary HOME), the wizard driven by position with xdotool or by accessible role and name over
AT-SPI, Orca listening to it, the wizard's layout as the pictures probe it and its texts as a
reader hears them, waiting with a bound, and the whole import that several tests run and check.

The scenario files import this module; it imports none of them.

Over AT-SPI, pyatspi needs the Python that Debian's python3-pyatspi is installed for, and the bus
needs a D-Bus session and Xvfb started with -noreset. Only objects whose state is showing and
visible are acted on: Qt leaves the pages beneath the current one in the tree.
"""

import filecmp
import importlib
import importlib.util
import json
import os
import pwd
import re
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testlib"))
import x11_close_window  # noqa: E402 (found through the path above)

# --- The wizard as its pictures show it ------------------------------------------------------------

TITLE = "Tessaron VEXA2 Plate Importer"
WIDTH, HEIGHT = 640, 375

# Click points and probe pixels in window coordinates at the default size. The page area keeps
# 15 px from the window's left, right and bottom edges; its top follows the header's font, so only
# elements anchored to the page's bottom or centred in it are used.
PAGE_LEFT, PAGE_RIGHT, PAGE_BOTTOM = 15, WIDTH - 15, HEIGHT - 15
PAGE_TOP_ESTIMATE = 122  # logo top 40 + logo height 51 + date line + 15
NAV_BUTTON_WIDTH = (PAGE_RIGHT - PAGE_LEFT) / 1.5 / 5
# "Next" (introduction) and "Import" (selection): right and bottom margins 10.
NEXT = IMPORT = (round(PAGE_RIGHT - 10 - NAV_BUTTON_WIDTH / 2), PAGE_BOTTOM - 10 - 10)
# "Finish": right and bottom margins 20, width of its text; aim well inside its right part.
FINISH = (PAGE_RIGHT - 20 - 25, PAGE_BOTTOM - 20 - 10)
# The overwrite prompt's box: two thirds of the page, centred, so its bottom moves by only a third
# of any error in the page top estimate. Probed left of its buttons, below its message.
_BOX_BOTTOM = (PAGE_TOP_ESTIMATE + PAGE_BOTTOM) / 2 + (PAGE_BOTTOM - PAGE_TOP_ESTIMATE) / 3
PROMPT_BOX = (WIDTH // 2 - 180, round(_BOX_BOTTOM - 50))
LIST_PANEL = (WIDTH // 2, PAGE_BOTTOM - 10 - 25 - 10 - 20)  # selection page, below the rows
# "Change" (introduction): right margin 10; its height follows the text above it, so the test
# looks for it down this column. "Continue" on the folder confirmation: right and bottom margins 15
# inside the prompt's box.
CHANGE_X = round(PAGE_RIGHT - 10 - NAV_BUTTON_WIDTH / 2)
CONTINUE = (round(WIDTH / 2 + (PAGE_RIGHT - PAGE_LEFT) / 1.5 / 2 - 15 - 40),
            round(_BOX_BOTTOM - 15 - 12))
# "Revert" on the folder confirmation ("Skip" on the overwrite prompt): as wide as the navigation
# buttons, 15 px left of "Continue".
REVERT = (round(CONTINUE[0] - NAV_BUTTON_WIDTH - 15), CONTINUE[1])
PROGRESS_BAR = (WIDTH // 2, 178)  # progress page; background on the completion page

BACKGROUND = (0x22, 0x22, 0x22)
LIST_PANEL_COLOUR = (0x49, 0x49, 0x49)
PROMPT_BOX_COLOUR = (0x3D, 0x3D, 0x3D)

INSTALLATION = ("Program Files (x86)", "QNT Veridalis", "Tessaron", "VEXA2")
CATALOGUE_PACKAGES = ["R27K-04-0201.PlateDefinition", "H27K-01-0201.PlateDefinition",
                      "D27W-01-0201.PlateDefinition"]
REPLACEMENT_PACKAGE = "R27N-01-0201.PlateDefinition"
GUIDES = ["H27K-01", "H27P-03", "R27K-04", "H27B-03", "H27J-02", "R27G-02", "D27W-01", "D27S-03",
          "R27N-01"]
WITHDRAWN = [("Help", "R27V-02 User Guide.pdf"), ("Plates", "R27V-02-0201.PlateDefinition"),
             ("Plates", "G27S-01-0201.PlateDefinition")]
CUSTOM_PACKAGE = "Z27X-09-0201.PlateDefinition"  # a package of the user's own, to be left alone

CONFIG_BEFORE = (
    b"[General]\r\n"
    b"Language=en\r\n"
    b"PlateNames=G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition,"
    b"Z27X-09 - Custom Plate/Manifold KR/Z27X-09-0201.PlateDefinition,"
    b"R27V-02 - Plate for Budding Cells/Manifold KR/R27V-02-0201.PlateDefinition\r\n"
    b"LastProtocol=C:\\Data\\Protocols\\run 12.prt\r\n"
    b"\r\n"
    b"[Window]\r\n"
    b"Geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\r\n")
PLATE_NAMES_AFTER = (
    b"PlateNames="
    b"D27W-01 - VEXA Mesh Trap Plate/Manifold KR/D27W-01-0201.PlateDefinition,"
    b"H27K-01 - VEXA Narrow Trap Plate 12um/Manifold KR/H27K-01-0201.PlateDefinition,"
    b"R27K-04 - VEXA Narrow Trap Plate 4um/Manifold KR/R27K-04-0201.PlateDefinition,"
    b"R27N-01 - Plate for Budding Cells/Manifold KR/R27N-01-0201.PlateDefinition,"
    b"Z27X-09 - Custom Plate/Manifold KR/Z27X-09-0201.PlateDefinition")
CONFIG_AFTER = CONFIG_BEFORE.replace(CONFIG_BEFORE.split(b"\r\n")[2], PLATE_NAMES_AFTER)

# What the wizard says, as a reader finds and hears it.
DEFAULT_FOLDER = "C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2"
FOLDER_QUESTION = ("Changing folder location may prevent files from properly updating. Would you "
                   "like to continue or revert back to default location?")
COMPLETE = "Installation Complete!"
FAILED = "Installation Failed..."


def overwrite_question(package):
    return ("An existing file name already exists for \\Plates\\%s, overwriting may cause any "
            "custom loading protocols to be deleted. Would you like to continue or skip?" % package)


def failure_text(package, windows=False):
    """The failure page's text: the Windows build asks for administrator rights, the Linux build
    for the Wine prefix's owner."""
    advice = ("please try again as administrator." if windows
              else "please check that you own the Wine prefix and try again.")
    return "Installation failed to install: \\Plates\\%s. Installation aborted, %s" % (package,
                                                                                        advice)


# How long whatever appears in the wizard's window takes no input; a deliberate user waits longer.
SETTLE_TIME = 0.5

LOG_NAME = re.compile(r"^\d{2}-\w{3}-\d{4}-\d{2}_\d{2}_updateLog\.log$")


def pixel(frame, point):
    x, y = point
    offset = (y * WIDTH + x) * 3
    return tuple(frame[offset:offset + 3])


def shows_intro(frame):
    return pixel(frame, NEXT) != BACKGROUND and pixel(frame, LIST_PANEL) == BACKGROUND


def shows_selection(frame):
    return pixel(frame, LIST_PANEL) == LIST_PANEL_COLOUR and pixel(frame, IMPORT) != BACKGROUND


def shows_prompt(frame):
    return pixel(frame, PROMPT_BOX) == PROMPT_BOX_COLOUR


def shows_completion(frame):
    return pixel(frame, PROGRESS_BAR) == BACKGROUND and pixel(frame, FINISH) != BACKGROUND \
        and pixel(frame, LIST_PANEL) == BACKGROUND


def find_change_button(frame):
    """The first stretch down the "Change" column that is as tall as a button: text above it is
    shorter."""
    run = 0
    for y in range(PAGE_TOP_ESTIMATE - 40, PAGE_BOTTOM):
        run = run + 1 if pixel(frame, (CHANGE_X, y)) != BACKGROUND else 0
        if run == 18:
            return (CHANGE_X, y - 8)
    raise Failure("no \"Change\" button down x = %d" % CHANGE_X)


# --- Waiting and failing --------------------------------------------------------------------------

class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, predicate, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %g s waiting for %s" % (timeout, what))
        time.sleep(interval)


def close_like_window_manager(display, window):
    """What a window manager does when the user closes a window."""
    try:
        x11_close_window.close_like_window_manager(display, window)
    except x11_close_window.X11Error as error:
        raise Failure(str(error)) from None


def prepare_run(args, scenarios, missing):
    """What a scenario file's main() does before its first scenario: the tools are there (missing
    says which is not, or None), the scenarios named on the command line exist, the artifacts
    folder is empty, and a timeout's SIGTERM still lets the cleanup run. An exit status when the
    run cannot start, else None."""
    if missing:
        print(missing)
        return 1
    unknown = set(args.scenarios) - {name for name, _ in scenarios}
    if unknown:
        print("unknown scenarios: %s" % ", ".join(sorted(unknown)))
        return 2
    shutil.rmtree(args.artifacts, ignore_errors=True)
    os.makedirs(args.artifacts)
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("terminated"))
    return None


def missing_tool(tools):
    """The first of tools that this machine lacks, said so, or None."""
    for tool in tools:
        if not shutil.which(tool):
            return "%s is missing: scripts/setup.sh --tests installs it" % tool
    return None


def end_process_group(process, timeout=10):
    """Ends a process started in a session of its own, and what it started: politely first."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout)


def run_scenarios(environment, scenarios, setup, on_failure=None):
    """setup(), then each (name, scenario) in turn, each told PASS or FAIL as it ends. The wizards
    that a scenario started end with it, and the environment is stopped at the end whatever
    happened. Returns the names of those that failed, "setup" if setup() did."""
    failed = []
    try:
        setup()
        for name, scenario in scenarios:
            try:
                scenario(environment)
                print("PASS %s" % name, flush=True)
            except Failure as failure:
                failed.append(name)
                print("FAIL %s: %s" % (name, failure), flush=True)
                if on_failure:
                    on_failure(environment)
            finally:
                for wizard in environment.wizards:
                    wizard.kill()
                environment.wizards.clear()
    except Failure as failure:
        failed.append("setup")
        print("FAIL setup: %s" % failure, flush=True)
    finally:
        environment.stop()
    return failed


def summary(failed, started, artifacts):
    """Prints how the run ended and returns the exit code."""
    print("%s after %.1f s; screenshots and program output in %s"
          % ("failed: " + ", ".join(failed) if failed else "passed",
             time.monotonic() - started, artifacts))
    return 1 if failed else 0


# --- The test environment -------------------------------------------------------------------------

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
                                     "tools", "wine-standard-fonts.sh")
                if subprocess.run([fonts], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=out, timeout=120).returncode != 0:
                    raise Failure("%s failed (see %s)" % (fonts, log))
        roaming = os.path.join(self.drive_c, "users", self.user, "AppData", "Roaming")
        check(os.path.isdir(roaming), "wineboot made no roaming folder for %s" % self.user)
        check(os.path.realpath(os.path.join(self.prefix, "dosdevices", "c:"))
              == os.path.realpath(self.drive_c), "dosdevices/c: does not lead to drive_c")
        check(os.path.isdir(os.path.join(self.drive_c, "Program Files (x86)")),
              "the prefix has no Program Files (x86)")

    def start_accessibility_bus(self):
        global pyatspi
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
        pyatspi = importlib.import_module("pyatspi")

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


class Wizard:
    """One start of an executable under the test's X server, in a working folder of its own."""

    def __init__(self, environment, executable, name, with_wine_prefix=True):
        self.environment = environment
        self.name = name
        self.cwd = environment.working_folder(name)
        self.output_path = os.path.join(environment.args.artifacts, name + ".out")
        self.output = open(self.output_path, "wb")
        env = dict(environment.env)
        command = [executable]
        if environment.args.windows:
            # Qt's windows platform through Wine's X11 driver; Qt's warnings go to stderr as from
            # a console.
            command = ["wine", executable]
            env["WINEDLLOVERRIDES"] = "mscoree=;mshtml="
            # Wine passes WINEQT_* on as QT_*, and no QT_* of Linux' own.
            env["WINEQT_FORCE_STDERR_LOGGING"] = "1"
        else:
            env["QT_QPA_PLATFORM"] = "xcb"
        if not with_wine_prefix:
            del env["WINEPREFIX"]
        try:
            self.process = subprocess.Popen(command, cwd=self.cwd, env=env,
                                            stdin=subprocess.DEVNULL, stdout=self.output,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        except OSError as error:
            self.output.close()
            raise Failure("cannot start %s: %s" % (executable, error))
        environment.wizards.append(self)
        self.window = None
        self.reader = None
        self.shot = 0
        self.size = (WIDTH, HEIGHT)  # of the window's pictures

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(10)
        self.output.close()

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=10)

    def visible_windows(self):
        """Mapped windows of this process, and mapped windows titled like the wizard."""
        found = set()
        for criterion in (["--pid", str(self.process.pid)], ["--name", "^%s$" % re.escape(TITLE)]):
            result = self.xdotool("search", "--onlyvisible", *criterion)
            found.update(int(line) for line in result.stdout.split())
        return found

    def ended_early(self):
        if self.process.poll() is not None:
            self.output.flush()
            raise Failure("%s ended with %d before the test was done (see %s)"
                          % (self.name, self.process.returncode, self.output_path))

    def wait_for_window(self, timeout=30):
        def found():
            self.ended_early()
            windows = self.visible_windows()
            return windows and sorted(windows)
        windows = wait_until("the wizard's window", found, timeout, interval=0.02)
        check(len(windows) == 1, "more than one window: %s" % windows)
        self.window = windows[0]
        return self.window

    def update_logs(self):
        return sorted(name for name in os.listdir(self.cwd) if name.endswith("_updateLog.log"))

    def log_text(self):
        logs = self.update_logs()
        check(len(logs) == 1, "expected one update log in %s, found %s" % (self.cwd, logs))
        with open(os.path.join(self.cwd, logs[0]), "rb") as log:
            text = log.read().decode("latin-1")
        if self.environment.args.windows:
            # A Windows text file: every line ends with CR LF.
            check("\n" not in text.replace("\r\n", ""), "the update log has a line end without CR")
            text = text.replace("\r\n", "\n")
        return text

    def save_window(self, window, label):
        """A screenshot of another window of the wizard's, such as a dialog."""
        self.shot += 1
        path = os.path.join(self.environment.args.artifacts,
                            "%s-%02d-%s.png" % (self.name, self.shot, label))
        subprocess.run(["import", "-window", str(window), path], env=self.environment.env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        return path

    def geometry(self):
        result = self.xdotool("getwindowgeometry", "--shell", str(self.window))
        values = dict(line.split("=", 1) for line in result.stdout.decode().split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def grab(self):
        result = subprocess.run(["import", "-window", str(self.window), "-depth", "8", "rgb:-"],
                                env=self.environment.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=20)
        if result.returncode != 0 or len(result.stdout) != self.size[0] * self.size[1] * 3:
            return None
        return result.stdout

    def save(self, frame, label):
        self.shot += 1
        path = os.path.join(self.environment.args.artifacts,
                            "%s-%02d-%s.png" % (self.name, self.shot, label))
        return self.write_png(frame, path)

    def write_png(self, frame, path):
        # No time stamps, and the compression that import gives a window's picture: a picture
        # taken again keeps its bytes as long as its pixels stay.
        result = subprocess.run(["convert", "-size", "%dx%d" % self.size, "-depth", "8",
                                 "rgb:-", "-strip", "-quality", "85",
                                 "-define", "png:exclude-chunks=date,time", path],
                                input=frame, env=self.environment.env, capture_output=True,
                                timeout=20)
        check(result.returncode == 0, "convert failed for %s: %s" % (path, result.stderr))
        return path

    def wait_for_screen(self, label, predicate, timeout=20):
        """Waits until the window shows what predicate expects and has stopped changing (page
        transitions slide), so that a click lands on the page that is meant."""
        previous = None
        last = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.ended_early()
            frame = self.grab()
            if frame is not None:
                last = frame
                if predicate(frame):
                    if frame == previous:
                        self.save(frame, label)
                        return frame
                    previous = frame
                else:
                    previous = None
            time.sleep(0.15)
        where = self.save(last, "timeout-" + label) if last else "no screenshot"
        raise Failure("timed out waiting for the screen '%s' (last seen: %s)" % (label, where))

    def picture(self, name, predicate, timeout=10):
        """One of the README's pictures, name.png, once the page is there and has stayed the same
        for a while: a focus frame can follow the page, and Wine repaints late."""
        frame = self.wait_for_screen(name, predicate)
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(0.3)
            later = self.grab()
            if later is not None and later == frame:
                break
            check(time.monotonic() < deadline, "the page '%s' did not settle" % name)
            frame = later
        return self.write_png(frame, os.path.join(self.environment.pictures, name + ".png"))

    def click(self, point, window=None):
        """A click in the wizard's window, or in another of its windows such as a dialog; in
        the wizard's, once what it shows has settled."""
        if window is None:
            time.sleep(SETTLE_TIME + 0.5)
        x, y = point
        result = self.xdotool("mousemove", "--window", str(window or self.window), str(x), str(y),
                              "click", "1")
        check(result.returncode == 0, "xdotool click failed: %s" % result.stderr)
        # Move away so that the button's hover look does not linger in later screenshots.
        self.xdotool("mousemove", "--window", str(self.window), "2", "2")

    def wait_for_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %g s" % (self.name, timeout))


def read(path):
    with open(path, "rb") as source:
        return source.read()


def press(wizard, name, point):
    """The button called name, by role and name where the wizard has a reader, else at point."""
    if wizard.reader:
        wizard.reader.press(name)
    else:
        wizard.click(point)


def wait_for_page(wizard, label, predicate, button):
    """The page that shows the button called button, or, by position, what predicate expects;
    then its screenshot, once the page transition is over."""
    if wizard.reader:
        wizard.reader.find("push button", button)
        predicate = bool
    wizard.wait_for_screen(label, predicate)


# --- The AT-SPI driver ----------------------------------------------------------------------------

# What a user operates as one object.
CONTROL_ROLES = {"push button", "check box", "text", "progress bar"}

pyatspi = None  # imported once the accessibility bus runs; it connects when imported


def missing_for_atspi():
    """What this machine lacks for the bus, or None."""
    tool = missing_tool(("dbus-launch", "/usr/libexec/at-spi-bus-launcher", "xprop"))
    if tool:
        return tool
    if not importlib.util.find_spec("pyatspi"):
        return ("pyatspi is missing for %s: scripts/setup.sh --tests installs python3-pyatspi"
                % sys.executable)
    return None


def states(accessible):
    return accessible.getState()


def is_showing(accessible):
    try:
        state = states(accessible)
        return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)
    except Exception:  # the object went away
        return False


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield child
            yield from descendants(child)


def describe(accessible):
    if accessible is None:
        return "nothing"
    return "%s %r" % (accessible.getRoleName(), accessible.name)


class Reader:
    """The wizard as assistive technology sees it: its application on the AT-SPI bus. The folder
    chooser is GTK's, which registers the same process on the bus a second time: toolkit "gtk"
    reads that one."""

    def __init__(self, wizard, toolkit="Qt"):
        self.wizard = wizard
        self.toolkit = toolkit
        self.application = wait_until("the wizard on the AT-SPI bus", self._find_application, 30,
                                      interval=0.1)
        # Read afresh each time: the test does not run the event loop that keeps a cache current.
        self.application.set_cache_mask(pyatspi.Atspi.Cache.NONE)

    def _find_application(self):
        self.wizard.ended_early()
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is not None \
                        and application.get_process_id() == self.wizard.process.pid \
                        and application.get_toolkit_name() == self.toolkit:
                    return application
            except Exception:  # an application that has just left the bus
                continue
        return None

    def showing(self, roles=None):
        """Every showing object, in tree order."""
        return [accessible for accessible in descendants(self.application)
                if (roles is None or accessible.getRoleName() in roles) and is_showing(accessible)]

    def texts(self):
        return [label.name for label in self.showing({"label"})]

    def find(self, role, name, timeout=20):
        """Waits for a showing object; the application is on the bus before its controls are."""
        def found():
            self.wizard.ended_early()
            for accessible in self.showing({role}):
                if accessible.name == name:
                    return accessible
            return None
        return wait_until("%s %r" % (role, name), found, timeout, interval=0.1)

    def gone(self, accessible, timeout=10):
        """Waits until an object is no longer shown: a page transition shows both pages."""
        wait_until("%s to go" % describe(accessible), lambda: not is_showing(accessible), timeout,
                   interval=0.05)

    def focused(self):
        """The showing control that has the keyboard, if any."""
        for accessible in self.showing(CONTROL_ROLES):
            if states(accessible).contains(pyatspi.STATE_FOCUSED):
                return accessible
        return None

    def do(self, accessible, action="Press"):
        """A deliberate action, once what the window shows has settled."""
        check(is_showing(accessible), "%s is not shown" % describe(accessible))
        time.sleep(SETTLE_TIME + 0.5)
        self.do_anyway(accessible, action)

    def do_anyway(self, accessible, action="Press"):
        actions = accessible.queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        check(action in names, "%s offers %s, not %s" % (describe(accessible), names, action))
        actions.doAction(names.index(action))

    def press(self, name):
        """The button called name, once it shows and what the window shows has settled."""
        self.do(self.find("push button", name))


# --- The screen reader ----------------------------------------------------------------------------

# Orca's own start-up refuses to run beside another Orca of the same user, whatever its display;
# the test's Orca lives on its own X server and buses and is started past that check. Its debug
# file is written a line at a time, so that the test reads what has been said as it is said.
ORCA_LAUNCHER = """
import sys
source = open("/usr/bin/orca").read()
launcher = {"__name__": "orca_launcher", "__file__": "/usr/bin/orca"}
exec(compile(source, "/usr/bin/orca", "exec"), launcher)
launcher["otherOrcas"] = lambda: []
launcher["open"] = lambda path, mode="r": open(path, mode, buffering=1, encoding="utf-8")
sys.argv[0] = "orca"
sys.exit(launcher["main"]())
"""

# Speech and nothing else: no braille, no key echo, no sounds, Orca's own start message kept.
ORCA_SETTINGS = {
    "enableSpeech": True, "enableBraille": False, "enableBrailleMonitor": False,
    "enableKeyEcho": False, "enableEchoByCharacter": False, "enableEchoByWord": False,
    "enableSound": False, "enableTutorialMessages": False, "enableMnemonicSpeaking": False,
    "enablePositionSpeaking": False, "speakProgressBarUpdates": False,
}

# "SPEECH OUTPUT: 'what is said'" and the voice, if any, to the end of the line.
ORCA_SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)?(?:\{.*\})?$", re.MULTILINE)


def missing_for_orca():
    """What this machine lacks to hear the wizard with Orca, or None."""
    return missing_tool(("/usr/bin/orca", "openbox")) or missing_for_atspi()


class ScreenReader:
    """Orca as Debian ships it, started headless on the environment's X server and buses. It
    speaks into its debug file, no audio: there is no speech server to reach (the one it would
    start is replaced by false), and Orca logs what it says all the same."""

    def __init__(self, environment, name):
        self.environment = environment
        folder = os.path.join(environment.root, "orca-" + name)
        preferences = os.path.join(folder, "preferences")
        os.makedirs(preferences)
        with open(os.path.join(preferences, "user-settings.conf"), "w") as out:
            json.dump({"general": ORCA_SETTINGS, "pronunciations": {}, "keybindings": {},
                       "profiles": {"default": dict(ORCA_SETTINGS,
                                                    profile=["Default", "default"])}}, out)
        self.debug_path = os.path.join(environment.args.artifacts, name + "-orca.debug")
        if os.path.exists(self.debug_path):
            os.remove(self.debug_path)  # an earlier run's would say that Orca listens
        env = dict(environment.env, SPEECHD_CMD="/bin/false",
                   SPEECHD_ADDRESS="unix_socket:" + os.path.join(folder, "speechd.sock"),
                   GSETTINGS_BACKEND="memory")
        self.output = open(os.path.join(environment.args.artifacts, name + "-orca.out"), "wb")
        self.process = subprocess.Popen(
            [sys.executable, "-c", ORCA_LAUNCHER, "--user-prefs", preferences,
             "--debug-file", self.debug_path],
            env=env, stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
            start_new_session=True)
        environment.screen_readers.append(self)
        wait_until("Orca to listen", self._listening, 20, interval=0.2)

    def _debug_text(self):
        try:
            with open(self.debug_path, encoding="utf-8", errors="replace") as debug_file:
                return debug_file.read()
        except FileNotFoundError:
            return ""

    def _listening(self):
        check(self.process.poll() is None, "Orca ended with %s (see %s)"
              % (self.process.returncode, self.debug_path))
        return "ORCA: Starting ATSPI registry." in self._debug_text()

    def spoken(self):
        """Everything Orca has said so far, one utterance an item."""
        return [match.group(1) for match in ORCA_SPEECH.finditer(self._debug_text())]

    def stop(self):
        end_process_group(self.process, 5)
        self.output.close()


# --- The import that several tests run ------------------------------------------------------------

def start_and_check_start_entry(environment, name, with_wine_prefix=True, by_position=False):
    wizard = Wizard(environment, environment.args.importer, name, with_wine_prefix)
    wizard.wait_for_window()
    # The update log writer is created with the scene, before the window is shown.
    logs = wizard.update_logs()
    check(len(logs) == 1, "when the window showed, the working folder held %s" % logs)
    check(LOG_NAME.match(logs[0]), "unexpected update log name %s" % logs[0])
    lines = wizard.log_text().split("\n")
    check(len(lines) >= 2 and lines[1] == "Log file init...",
          "the update log does not begin with the start entry: %r" % lines[:2])
    check(re.match(r"^\w{3} \w{3} {1,2}\d{1,2} \d{2}:\d{2}:\d{2} \d{4}$", lines[0]),
          "the start entry's first line is no date and time: %r" % lines[0])
    geometry = wizard.geometry()
    check(geometry[2:] == (WIDTH, HEIGHT), "window size %dx%d" % geometry[2:])
    if not by_position:
        wizard.reader = environment.reader(wizard)
    wait_for_page(wizard, "intro", shows_intro, "Next")
    return wizard


def whole_import(environment, scenario="whole-import", with_wine_prefix=True, choose=None):
    """choose, when given, picks another installation folder on the introduction page."""
    environment.reset_target()
    for folder, name in WITHDRAWN:
        environment.put(folder, name, b"withdrawn " + name.encode())
    environment.put("Plates", CUSTOM_PACKAGE, b"the user's own plate")
    environment.put("Help", "R27K-04 User Guide.pdf", b"an older edition")

    wizard = start_and_check_start_entry(environment, scenario, with_wine_prefix)
    if choose:
        choose(environment, wizard)
    press(wizard, "Next", NEXT)
    wait_for_page(wizard, "selection", shows_selection, "Import")
    press(wizard, "Import", IMPORT)
    wait_until("the end of the run in the update log",
               lambda: wizard.ended_early() or "\nFinal file: " in wizard.log_text(), 30)
    wait_for_page(wizard, "completion", shows_completion, "Finish")
    press(wizard, "Finish", FINISH)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Finish" % code)

    assets = environment.args.assets
    plates = os.path.join(environment.installation, "Plates")
    help_folder = os.path.join(environment.installation, "Help")
    expected_plates = sorted(CATALOGUE_PACKAGES + [REPLACEMENT_PACKAGE, CUSTOM_PACKAGE])
    check(sorted(os.listdir(plates)) == expected_plates, "Plates holds %s" % os.listdir(plates))
    expected_guides = sorted(guide + " User Guide.pdf" for guide in GUIDES)
    check(sorted(os.listdir(help_folder)) == expected_guides,
          "Help holds %s" % os.listdir(help_folder))
    installed = [(os.path.join(plates, name), os.path.join(assets, "PlateDefinitions", name))
                 for name in CATALOGUE_PACKAGES + [REPLACEMENT_PACKAGE]]
    installed += [(os.path.join(help_folder, name), os.path.join(assets, "UserManuals", name))
                  for name in expected_guides]
    for path, asset in installed:
        check(filecmp.cmp(path, asset, shallow=False), "%s differs from %s" % (path, asset))
        mode = stat.S_IMODE(os.stat(path).st_mode)
        check(mode & 0o222 == 0, "%s is writable (mode %o)" % (path, mode))
    check(read(os.path.join(plates, CUSTOM_PACKAGE)) == b"the user's own plate",
          "the user's own package was changed")

    config = read(environment.config_file)
    check(config == CONFIG_AFTER, "VEXA2.ini after the import:\n%r\nexpected:\n%r"
          % (config, CONFIG_AFTER))

    log = wizard.log_text()
    check(log.count("doNextFileCopy succeeded\n") == 3, "the log does not show three copies")
    check("New replacement: " + PLATE_NAMES_AFTER.decode() + "\n" in log,
          "the log does not show the new PlateNames line")
    check("FAIL" not in log, "the log reports a failure")
    return wizard
