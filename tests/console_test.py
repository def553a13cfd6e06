"""End-to-end tests of the delaygate console through a pipe and a terminal.

Usage: console_test.py PATH-TO-delaygate
"""
try:
    import fcntl
except ImportError:  # Windows
    fcntl = None
import os
import selectors
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_driver import (PROMPT, WAIT_SECONDS, Console, ConsoleAssertions,  # noqa: E402
                            console_command, emulated, line_end, main_with_exe, run_piped)

EXE = None


def echo(pos, hsec, result):
    return "Delaygate(%d, %d) --> %d" % (pos, hsec, result) + line_end()


def shown(status, out, err):
    return "status %r; output: %r; errors: %r" % (status, out, err)


class PipedDialogue(unittest.TestCase):
    def run_console(self, text):
        status, out, err = run_piped(EXE, text.encode())
        self.assertEqual(status, 0, shown(status, out, err))
        return out, err

    def test_pairs_on_one_line_split_over_lines_and_with_any_whitespace(self):
        out, err = self.run_console("10 500 11 500\n12\n500\r\n\t13 \t 500 \n")
        expected = "".join(PROMPT + echo(pos, 500, -1) for pos in (10, 11, 12, 13))
        self.assertEqual(out, expected + PROMPT + line_end())
        self.assertEqual(err, "", out)

    def test_cancel_and_slot_numbers_out_of_range(self):
        out, err = self.run_console(
            "3 500\n3 0\n3 0\n150 10\n-1 10\n100 1\n-2147483648 2147483647\n")
        self.assertEqual(out, PROMPT + echo(3, 500, -1) + PROMPT + echo(3, 0, 0)
                         + PROMPT + echo(3, 0, 0) + PROMPT + echo(150, 10, 0)
                         + PROMPT + echo(-1, 10, 0) + PROMPT + echo(100, 1, 0)
                         + PROMPT + echo(-2147483648, 2147483647, 0) + PROMPT + line_end())
        # One line each on standard error for the slots out of range; the
        # cancels are valid and say nothing.
        self.assertEqual(err.splitlines(), [
            "delaygate: slot %d is outside 0..99; the poll answers 0" % pos
            for pos in (150, -1, 100, -2147483648)], out)

    def test_delays_that_cannot_run_get_one_line_each_and_the_same_echo(self):
        # 5000000 is over half a day: its arming poll answers 0 whenever its
        # two readings lie less than 680000 hundredths apart.
        out, err = self.run_console("4 -5\n4 5000000\n4 4320000\n4 -2147483648\n")
        self.assertEqual(out, PROMPT + echo(4, -5, 0) + PROMPT + echo(4, 5000000, 0)
                         + PROMPT + echo(4, 4320000, -1) + PROMPT + echo(4, -2147483648, -1)
                         + PROMPT + line_end())
        limits = "hundredths cannot run; delays are 1..4320000 (0 cancels)"
        self.assertEqual(err.splitlines(), [
            "delaygate: a delay of %d %s" % (hsec, limits) for hsec in (-5, 5000000, -2147483648)])

    def test_a_message_never_says_what_the_echo_line_contradicts(self):
        # A delay that cannot run still polls a running slot: its answer is
        # the echo's to tell.
        out, err = self.run_console("3 400\n3 -1\n")
        self.assertEqual(out, PROMPT + echo(3, 400, -1) + PROMPT + echo(3, -1, -1) + PROMPT + line_end())
        self.assertEqual(err, "delaygate: a delay of -1 hundredths cannot run; delays are 1..4320000"
                         " (0 cancels)" + line_end())

    def test_bad_tokens_get_one_message_each_and_spare_the_next_line(self):
        out, err = self.run_console(
            "abc 1 2\n4 x 9 9\n99999999999 1\n5 6000\n" + "junk " * 200000 + "\n7 8000\n")
        self.assertEqual(out, PROMPT * 4 + echo(5, 6000, -1) + PROMPT * 2 + echo(7, 8000, -1)
                         + PROMPT + line_end())
        lines = err.splitlines()
        self.assertEqual(len(lines), 4, err)
        self.assertIn('"abc" is not a whole decimal number', lines[0])
        self.assertIn('"x" is not a whole decimal number', lines[1])
        self.assertIn('"99999999999" is outside -2147483648..2147483647', lines[2])
        self.assertIn('"junk"', lines[3])
        for line in lines:
            self.assertRegex(line, "^delaygate: ")

    def test_end_of_input_ends_the_console_and_names_a_half_pair(self):
        # Blank lines in piped input ask for nothing: one prompt per pair.
        half = ("delaygate: the input ended after 7 with no delay to pair it with;"
                " it was not polled")
        for text, errors in (("", []), ("  \n\n", []), ("5 6000 7", [half]),
                             ("\n5 6000\n7\n\n", [half])):
            with self.subTest(text=text):
                out, err = self.run_console(text)
                polled = [echo(5, 6000, -1)] if "5" in text else []
                self.assertEqual(out, "".join(PROMPT + e for e in polled) + PROMPT + line_end())
                self.assertEqual(err.splitlines(), errors, out)

    def test_messages_stand_after_their_echo_lines_when_both_streams_are_one(self):
        # Messages wait in a buffer as the output does; where standard error
        # is the same pipe or file as standard output, the order a reader
        # sees is still the dialogue's.
        text = b"1 6000\n150 1\n2 x\n1 6000\n-1 5\n"
        slot = "delaygate: slot %d is outside 0..99; the poll answers 0" + line_end()
        expected = (PROMPT + echo(1, 6000, -1) + PROMPT + slot % 150 + echo(150, 1, 0) + PROMPT
                    + 'delaygate: "x" is not a whole decimal number; skipping the rest of the line'
                    + line_end() + PROMPT + echo(1, 6000, -1) + PROMPT + slot % -1 + echo(-1, 5, 0)
                    + PROMPT + line_end())
        with tempfile.TemporaryFile() as same_file:
            for target in (subprocess.PIPE, same_file):
                with self.subTest(target="pipe" if target == subprocess.PIPE else "file"):
                    done = subprocess.run(console_command(EXE), input=text, stdout=target,
                                          stderr=subprocess.STDOUT, timeout=WAIT_SECONDS)
                    out = done.stdout
                    if target != subprocess.PIPE:
                        same_file.seek(0)
                        out = same_file.read()
                    self.assertEqual((done.returncode, out.decode("utf-8", "replace")),
                                     (0, expected))

    @unittest.skipIf(emulated() or not hasattr(fcntl, "F_SETPIPE_SZ"),
                     "reads the two pipes as they fill, on a Linux host")
    def test_on_two_pipes_no_message_arrives_ahead_of_the_echo_lines_before_it(self):
        # Far more messages than their 64 KiB buffer holds, among echo lines,
        # in input that arrives in one piece. Whenever a message can be read,
        # the echo lines before it must be readable too: read a message, then
        # what the other pipe has at that moment.
        count = 6000
        text = "".join("%d 1\nx%d\n" % (k % 100, k) for k in range(count)).encode()
        proc = subprocess.Popen(console_command(EXE) + ["-q"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Room in standard error's pipe for every message: the console can
        # only ever wait to write echo lines.
        fcntl.fcntl(proc.stderr.fileno(), fcntl.F_SETPIPE_SZ, 1 << 20)
        feeder = threading.Thread(target=lambda: (proc.stdin.write(text), proc.stdin.close()))
        feeder.start()
        pending = {"out": b"", "err": b""}
        ended = {"out": False, "err": False}
        streams = {"out": proc.stdout.fileno(), "err": proc.stderr.fileno()}

        def take(name, wait):
            """Whole lines from one read of the stream: all it has at this
            moment (a pipe holds far less than the read asks for)."""
            os.set_blocking(streams[name], wait)
            try:
                chunk = os.read(streams[name], 1 << 21)
            except BlockingIOError:
                return []
            ended[name] = ended[name] or not chunk
            *lines, pending[name] = (pending[name] + chunk).split(b"\n")
            return [line.decode() for line in lines]

        # Let the echo lines fill their pipe first, so that the console waits
        # to write more while the messages after them may still be written.
        time.sleep(0.5)
        echoes = 0
        messages = 0
        with selectors.DefaultSelector() as selector:
            for name, fd in streams.items():
                selector.register(fd, selectors.EVENT_READ, name)
            while not all(ended.values()):
                ready = {key.data for key, _ in selector.select(WAIT_SECONDS)}
                self.assertTrue(ready, "the console went quiet after %d echo lines" % echoes)
                if "err" in ready and not ended["err"]:
                    lines = take("err", True)
                    echoes += len(take("out", False))
                    for line in lines:
                        token = int(line.split('"x')[1].split('"')[0])
                        self.assertGreater(echoes, token, "%r readable before its echo line" % line)
                    messages += len(lines)
                elif "out" in ready and not ended["out"]:
                    echoes += len(take("out", True))
                for name, fd in streams.items():
                    if ended[name] and fd in selector.get_map():
                        selector.unregister(fd)
        feeder.join()
        self.assertEqual((proc.wait(WAIT_SECONDS), echoes, messages), (0, count, count))
        proc.stdout.close()
        proc.stderr.close()

    @unittest.skipIf(emulated(), "reads the pipes as the console writes them, on the host")
    def test_on_two_pipes_a_message_is_out_before_the_console_waits_for_input(self):
        console = Console(EXE)
        self.addCleanup(console.close)
        console.type("150 1\n")
        console.expect_count(echo(150, 1, 0), 1)
        self.assertTrue(console.err.wait_for(lambda text, _closed: "slot 150" in text, WAIT_SECONDS),
                        "no message while the console waits; %s" % console.describe())
        self.assertEqual(console.finish(), 0)

    @unittest.skipIf(os.name != "posix" or emulated() or os.environ.get("DELAYGATE_TARGET_WINDOWS"),
                     "a directory as standard input is a POSIX host's")
    def test_a_read_error_is_told_and_ends_the_console_with_status_1(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        done = subprocess.run(console_command(EXE) + ["-q"], stdin=directory, capture_output=True,
                              timeout=WAIT_SECONDS)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, "delaygate: cannot read standard input\n"), done.stdout)

    @unittest.skipIf(os.name != "posix" or emulated() or os.environ.get("DELAYGATE_TARGET_WINDOWS"),
                     "closes a descriptor in the child, on a POSIX host")
    def test_standard_output_closed_ends_the_console_with_status_1(self):
        # As `yes '7 1' | delaygate -q >&-`: input without end, nowhere to
        # write the answers.
        proc = subprocess.Popen(console_command(EXE) + ["-q"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                preexec_fn=lambda: os.close(1))

        def feed():
            try:
                while True:
                    proc.stdin.write(b"7 1\n" * 4096)
            except (BrokenPipeError, ValueError, OSError):
                pass
        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
        try:
            status = proc.wait(WAIT_SECONDS)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        err = proc.stderr.read().decode()
        proc.stderr.close()
        self.assertEqual((status, err), (1, "delaygate: cannot write standard output\n"))

    def test_quiet_prints_the_results_alone(self):
        for flag in ("-q", "--quiet"):
            status, out, err = run_piped(EXE, b"1 6000\n\n2 x\n150 1\n1 6000 9", args=(flag,))
            self.assertEqual((status, out), (0, echo(1, 6000, -1) + echo(150, 1, 0) + echo(1, 6000, -1)),
                             shown(status, out, err))
            self.assertEqual(len(err.splitlines()), 3, err)
            self.assertIn('"x" is not a whole decimal number', err)
            self.assertIn("slot 150 is outside 0..99", err)
            self.assertIn("ended after 9 with no delay", err)


class Arguments(unittest.TestCase):
    """-h, --help and --version answer and exit; anything else is refused before any prompt."""

    def run_with(self, *args):
        return run_piped(EXE, b"1 6000\n", args=args)

    def test_help_and_version_answer_without_a_dialogue(self):
        for flag in ("--help", "-h"):
            status, out, err = self.run_with(flag)
            self.assertEqual((status, err), (0, ""), shown(status, out, err))
            self.assertTrue(out.startswith("Usage: delaygate [-q | --quiet] [--clock steady|local]"
                                           " [-h | --help | --version]" + line_end()),
                            shown(status, out, err))
            time_base = os.environ.get("DELAYGATE_TIME_BASE", "local")
            for needed in ("100 slots", "the %s time base" % time_base, "slot number",
                           "hundredths of a second", "to quit", "print no prompts",
                           "--clock steady|local   time by a steady clock"):
                self.assertIn(needed, out)
            self.assertNotIn(PROMPT, out)

        # Any order, with --quiet too; the first question asked is answered.
        for args in (("-q", "--help"), ("--help", "--version"), ("--version", "-h", "--quiet")):
            with self.subTest(args=args):
                status, out, err = self.run_with(*args)
                usage = out.startswith("Usage: ")
                self.assertEqual((status, err, usage), (0, "", "--version" not in args[0]),
                                 shown(status, out, err))

        status, out, err = self.run_with("--version")
        version = "%s (time base: %s)" % (os.environ.get("DELAYGATE_VERSION", ""),
                                          os.environ.get("DELAYGATE_TIME_BASE", "local"))
        self.assertEqual((status, out, err), (0, "delaygate %s" % version + line_end(), ""),
                         "expected version %r" % version)

    def test_clock_chooses_steady_or_local_and_refuses_any_other(self):
        for args in (("--clock", "steady"), ("--clock=local",), ("-q", "--clock", "local")):
            with self.subTest(args=args):
                status, out, err = self.run_with(*args)
                self.assertEqual((status, err), (0, ""), shown(status, out, err))
                self.assertIn(echo(1, 6000, -1), out)
        for args, shown_name in ((("--clock", "utc"), ', not "utc"'), (("--clock",), ""),
                                 (("--clock=",), ', not ""')):
            with self.subTest(args=args):
                status, out, err = self.run_with(*args)
                self.assertEqual((status, out), (2, ""), shown(status, out, err))
                self.assertEqual(err, "delaygate: --clock takes steady or local" + shown_name
                                 + line_end())

    def test_any_other_argument_is_named_and_refused_with_status_2(self):
        for args in (("-x",), ("--versions",), ("7",), ("--help", "extra"), ("-h", "-v"), ("",),
                     ("-q", "-Q"), ("-qh",)):
            with self.subTest(args=args):
                status, out, err = self.run_with(*args)
                bad = [a for a in args
                       if a not in ("-h", "--help", "--version", "-q", "--quiet")][0]
                self.assertEqual((status, out), (2, ""), shown(status, out, err))
                self.assertEqual(err, 'delaygate: unknown argument "%s"; see delaygate --help'
                                 % bad + line_end())


class LiveConsole(ConsoleAssertions, unittest.TestCase):
    """Typing into a running console, through a pipe and through a terminal."""

    def start(self, terminal):
        console = Console(EXE, terminal=terminal)
        self.addCleanup(console.close)
        return console

    def terminals(self):
        # Wine's console does not drive a Unix pseudo-terminal as Windows would.
        return (False,) if emulated() else (False, True)

    def test_prompt_is_shown_before_anything_is_typed(self):
        for terminal in self.terminals():
            with self.subTest(terminal=terminal):
                console = self.start(terminal)
                self.assertEqual(console.expect_count(PROMPT, 1), PROMPT, console.describe())
                self.assertFinishes(console)

    def test_a_pair_typed_over_two_lines_gets_no_prompt_between(self):
        for terminal in self.terminals():
            with self.subTest(terminal=terminal):
                console = self.start(terminal)
                console.expect_count(PROMPT, 1)
                console.type("4\n")
                time.sleep(0.2)
                console.type("700\n")
                out = console.expect_count(PROMPT, 2)
                self.assertEqual(out.count(PROMPT), 2, out)
                self.assertIn(echo(4, 700, -1), out)
                self.assertFinishes(console)

    def test_real_delay_runs_out_then_rearms(self):
        for terminal in self.terminals():
            with self.subTest(terminal=terminal):
                console = self.start(terminal)
                console.expect_count(PROMPT, 1)
                # A 1 s delay, armed after `start` and no later than `armed`.
                start = time.monotonic()
                self.assertPoll(console, 1, 100, -1)
                armed = time.monotonic()
                self.assertPoll(console, 2, 6000, -1)
                again = console.poll(1, 100)
                if time.monotonic() - start >= 0.9:
                    self.skipTest("the machine took too long to answer to tell the second apart")
                self.assertEqual(again, -1, "polled again within 0.9 s; " + console.describe())
                time.sleep(max(0.0, armed + 1.1 - time.monotonic()))
                self.assertPoll(console, 1, 100, 0, "1.1 s after arming")
                self.assertPoll(console, 1, 100, -1, "(the 0 left it idle: re-armed)")
                self.assertPoll(console, 2, 6000, -1, "(the long one still runs)")
                self.assertFinishes(console)

    def test_bad_input_at_a_terminal_keeps_the_dialogue(self):
        if emulated():
            self.skipTest("no pseudo-terminal under the emulator")
        console = self.start(True)
        console.expect_count(PROMPT, 1)
        # A pair and a bad token on one line: the pair's echo and the prompt
        # that follows it come first, then the message, then a new prompt.
        # The terminal echoes what is typed.
        console.type("8 300 hello 5\n")
        out = console.expect_count(PROMPT, 3)
        self.assertEqual(out, PROMPT + "8 300 hello 5\n" + echo(8, 300, -1) + PROMPT
                         + 'delaygate: "hello" is not a whole decimal number;'
                         + " skipping the rest of the line\n" + PROMPT, console.describe())
        self.assertPoll(console, 6, 100, -1)
        self.assertFinishes(console)
        self.assertTrue(console.out.text().endswith(PROMPT + "\n"), console.describe())

    def test_an_empty_line_at_a_terminal_asks_again(self):
        if emulated():
            self.skipTest("no pseudo-terminal under the emulator")
        console = self.start(True)
        console.expect_count(PROMPT, 1)
        # Enter alone, then blanks and Enter: a prompt for each. Inside a
        # pair a line break is only a separator and asks for nothing.
        console.type("\n")
        console.expect_count(PROMPT, 2)
        console.type(" \t\n")
        console.expect_count(PROMPT, 3)
        console.type("9\n")
        time.sleep(0.2)
        console.type("\n4000\n")
        out = console.expect_count(PROMPT, 4)
        self.assertEqual(out, PROMPT + "\n" + PROMPT + " \t\n" + PROMPT + "9\n\n4000\n"
                         + echo(9, 4000, -1) + PROMPT, console.describe())
        self.assertFinishes(console)


class HeapUse(unittest.TestCase):
    def allocations(self, text):
        counter = os.environ.get("DELAYGATE_ALLOC_COUNTER")
        if not counter:
            self.skipTest("no allocation counter in this build")
        with tempfile.TemporaryDirectory() as tmp:
            report = os.path.join(tmp, "allocations")
            env = dict(os.environ, LD_PRELOAD=counter, DELAYGATE_ALLOC_REPORT=report)
            status, out, err = run_piped(EXE, text.encode(), env=env)
            self.assertEqual(status, 0, shown(status, out[-200:], err))
            with open(report) as f:
                return int(f.read())

    def test_allocations_do_not_grow_with_the_input(self):
        def pairs(n):
            # Slots in and out of range; delays that arm, cancel or are unusable.
            return "".join("%d %d\n" % (i % 120, (i * 37) % 600 - 100)
                           for i in range(n)) + "x y\n"
        self.assertEqual(self.allocations(pairs(10)), self.allocations(pairs(20000)))


if __name__ == "__main__":
    main_with_exe(globals())
