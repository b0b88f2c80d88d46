"""Orca, the screen reader that Debian ships, listening to the wizard: started headless on the
environment's X server and buses, speaking into its debug file."""

import json
import os
import re
import subprocess
import sys

from .atspi import missing_for_atspi
from .waiting import check, end_process_group, missing_tool, wait_until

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
