"""Debian's own Orca, unchanged, listening to the real program in the test's private session: a
speech-dispatcher of the session's own with its dummy module, and Orca's debug record, from
which what Orca speaks is read."""

import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_driver import Failure, wait_for  # noqa: E402

# An utterance as Orca's record gives it: its text in quotes, then the voice, if any.
# An utterance of several lines goes on in lines indented under the first.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?=\s*[\[{]|[ \t]*$)", re.MULTILINE | re.DOTALL)


def write_settings(home):
    """speech-dispatcher with only its dummy module; Orca with its defaults."""
    speechd = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(speechd, exist_ok=True)
    with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
        conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                   'AudioOutputMethod "alsa"\nLogLevel 0\n')


class Orca:
    def __init__(self, out):
        self.record = os.path.join(out, "orca-debug.out")
        write_settings(os.environ["HOME"])
        self.log = open(os.path.join(out, "orca.stderr"), "w")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "launch", self.record],
            stdout=self.log, stderr=self.log)
        self.read = 0
        # Orca 43 and Orca 48 say so in their own words.
        wait_for("Orca to listen", lambda: re.search(
            "ORCA: Starting (ATSPI registry|Atspi main event loop)", self._text()) or self._ended())

    def _ended(self):
        if self.proc.poll() is not None:
            raise Failure("Orca ended (status %d)" % self.proc.returncode)
        return False

    def _text(self):
        try:
            with open(self.record, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def spoken(self):
        """Everything Orca has spoken since the last call, one utterance a line."""
        text = self._text()
        new = text[self.read:]
        self.read = len(text)
        return [re.sub(r"\n +", "\n", m.group(1)).strip() for m in SPOKEN.finditer(new)]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def launch(record):
    """Runs /usr/bin/orca as it is, except that it neither renames this process "orca" nor
    refuses to start beside another process of the same user named orca."""
    loader = importlib.machinery.SourceFileLoader("orca_launcher", "/usr/bin/orca")
    found = importlib.util.spec_from_loader("orca_launcher", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    module.setProcessName = lambda name: True
    module.otherOrcas = lambda: []
    # Orca's debug record at its level for what it presents, written line by line so that the
    # test reads each utterance as it is spoken (Orca's own --debug-file is block-buffered).
    from orca import debug
    debug.debugLevel = debug.LEVEL_INFO
    debug.debugFile = open(record, "w", buffering=1)
    sys.argv = ["orca"]
    sys.exit(module.main())


if __name__ == "__main__" and len(sys.argv) == 3 and sys.argv[1] == "launch":
    launch(sys.argv[2])
