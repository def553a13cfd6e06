"""Runs the delaygate console as a child process for the end-to-end tests.

The console is started through a pipe or a pseudo-terminal; a background
thread gathers what it writes so that a test can wait, with a deadline, for
the text it expects without ever blocking on a read.
"""
import os
import shlex
import subprocess
import sys
import threading
import time

PROMPT = "Delaygate(pos, hsec)>"
# Generous: a loaded machine, or Wine starting up, may take a while.
WAIT_SECONDS = 30.0


def console_command(exe):
    """The command that runs the console, behind the cross-build emulator if any."""
    return shlex.split(os.environ.get("DELAYGATE_EMULATOR", "")) + [exe]


def emulated():
    return bool(os.environ.get("DELAYGATE_EMULATOR"))


def line_end():
    """Windows consoles write text-mode line ends."""
    return "\r\n" if os.environ.get("DELAYGATE_TARGET_WINDOWS") else "\n"


class _Collector:
    """Gathers everything readable from fd, which it owns and closes itself.

    Only the reading thread may close its descriptor: were another thread to
    close it while a read is still to come, the number could be handed to the
    next console's pipe or terminal, and this thread would steal its output.
    """

    def __init__(self, fd):
        self._fd = fd
        self._data = bytearray()
        self._closed = False
        self._cond = threading.Condition()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        try:
            while True:
                try:
                    chunk = os.read(self._fd, 65536)
                except OSError:  # a pseudo-terminal reports EIO once the child is gone
                    chunk = b""
                with self._cond:
                    if not chunk:
                        self._closed = True
                        self._cond.notify_all()
                        return
                    self._data += chunk
                    self._cond.notify_all()
        finally:
            os.close(self._fd)

    def text(self):
        with self._cond:
            return self._data.decode("utf-8", "replace")

    def wait_for(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        with self._cond:
            while not predicate(self._data.decode("utf-8", "replace"), self._closed):
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self._cond.wait(left)
            return True

    def join(self, timeout):
        """Waits for the end of the stream; True once the reader is done."""
        self._thread.join(timeout)
        return not self._thread.is_alive()


class Console:
    """One running console; stdin and stdout are a pipe or a terminal."""

    def __init__(self, exe, terminal=False, env=None, args=()):
        self.terminal = terminal
        cmd = console_command(exe) + list(args)
        if terminal:
            import pty
            import termios
            master, slave = pty.openpty()
            attrs = termios.tcgetattr(slave)
            attrs[1] &= ~termios.ONLCR  # keep the console's own line ends
            termios.tcsetattr(slave, termios.TCSANOW, attrs)
            try:
                self.proc = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=slave,
                                             env=env, start_new_session=True)
            finally:
                os.close(slave)
            self._in_fd = master
            self.out = _Collector(os.dup(master))
            self.err = None
        else:
            self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, env=env)
            self._in_fd = self.proc.stdin.fileno()
            self.out = _Collector(self._take_fd(self.proc.stdout))
            self.err = _Collector(self._take_fd(self.proc.stderr))

    @staticmethod
    def _take_fd(stream):
        """A descriptor of the stream's own, for a collector to own."""
        fd = os.dup(stream.fileno())
        stream.close()
        return fd

    def describe(self):
        """What the console has shown so far, for assertion messages."""
        errors = self.err.text() if self.err else ""
        return "output so far: %r; errors: %r; status %r" % (
            self.out.text(), errors, self.proc.poll())

    def type(self, text):
        os.write(self._in_fd, text.encode())

    def end_input(self):
        if self.terminal:
            self.type("\x04")  # Ctrl+D at the start of a line
        else:
            self.proc.stdin.close()

    def expect_count(self, text, count, timeout=WAIT_SECONDS):
        """Waits until text occurs count times in the output; returns the output."""
        self.out.wait_for(lambda out, closed: closed or out.count(text) >= count, timeout)
        output = self.out.text()
        if output.count(text) < count:
            raise AssertionError("waited for %d x %r; %s" % (count, text, self.describe()))
        return output

    def poll(self, pos, hsec):
        """Types one pair and returns the result the console echoes for it."""
        echo = "Delaygate(%d, %d) --> " % (pos, hsec)
        seen = self.out.text().count(echo)
        self.type("%d %d\n" % (pos, hsec))
        out = self.expect_count(echo, seen + 1)
        start = 0
        for _ in range(seen + 1):
            start = out.index(echo, start) + len(echo)
        # The next prompt follows only once the whole echo line is out.
        if not self.out.wait_for(lambda text, _closed: PROMPT in text[start:], WAIT_SECONDS):
            raise AssertionError("no prompt after %r; %s" % (echo, self.describe()))
        return int(self.out.text()[start:].split()[0])

    def finish(self, timeout=WAIT_SECONDS):
        """Ends the input and returns the exit status once all output is in."""
        self.end_input()
        try:
            return self.proc.wait(timeout)
        finally:
            self.close()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # The child is gone, so its streams end: let the collectors read to
        # the end (they close their own descriptors), then close ours.
        for collector in (self.out, self.err):
            if collector and not collector.join(WAIT_SECONDS):
                raise AssertionError("console output did not end; %s" % self.describe())
        if self.terminal:
            if self._in_fd is not None:
                os.close(self._in_fd)
                self._in_fd = None
        elif not self.proc.stdin.closed:
            try:
                self.proc.stdin.close()
            except OSError:  # a broken pipe on the last flush
                pass


class ConsoleAssertions:
    """unittest assertions on a running console that show what it printed."""

    def assertPoll(self, console, pos, hsec, expected, note=""):
        got = console.poll(pos, hsec)
        if got != expected:
            self.fail("Delaygate(%d, %d) gave %d, expected %d%s; %s"
                      % (pos, hsec, got, expected, " " + note if note else "",
                         console.describe()))

    def assertFinishes(self, console, status=0):
        got = console.finish()
        if got != status:
            self.fail("exit status %r, expected %r; %s" % (got, status, console.describe()))


def run_piped(exe, data, env=None, timeout=WAIT_SECONDS, args=()):
    """Runs the console on all of data at once; returns (status, stdout, stderr)."""
    done = subprocess.run(console_command(exe) + list(args), input=data, capture_output=True,
                          env=env, timeout=timeout)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


SKIPPED = 77  # the exit status that ctest counts as a skipped test


def main_with_exe(module_globals):
    """unittest main taking the console's path as the first argument.

    Exits with SKIPPED when every test that ran was skipped, so that ctest
    shows the entry as skipped rather than passed.
    """
    import unittest
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-delaygate [unittest options]" % sys.argv[0])
    module_globals["EXE"] = sys.argv.pop(1)
    result = unittest.main(module=module_globals["__name__"], verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun > 0 and len(result.skipped) == result.testsRun:
        sys.exit(SKIPPED)
