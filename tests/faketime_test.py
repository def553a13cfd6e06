"""The built console on its real clock, with the time of day set by libfaketime.

Usage: faketime_test.py PATH-TO-delaygate [TestClass ...]
DELAYGATE_TIME_BASE names the build's time base (local or steady),
DELAYGATE_PERIODIC_PROBE the probe program that polls a periodic slot, and
DELAYGATE_DAYS_PROBE the one that drives a timer of days.
Exits with status 77 (skipped) where libfaketime is not installed.
"""
import calendar
import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_driver import (PROMPT, SKIPPED, Console, ConsoleAssertions,  # noqa: E402
                            main_with_exe)

EXE = None
TIME_BASE = os.environ.get("DELAYGATE_TIME_BASE", "local")
STEADY = TIME_BASE == "steady"
LOCAL_ONLY = "the steady time base does not follow the wall clock"
DAY_SECONDS = 86400


def find_libfaketime():
    for pattern in ("/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
                    "/usr/local/lib/faketime/libfaketime.so.1"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


LIBFAKETIME = find_libfaketime()


def epoch(utc_text):
    """POSIX seconds of a UTC time written "YYYY-MM-DD hh:mm:ss"."""
    return calendar.timegm(time.strptime(utc_text, "%Y-%m-%d %H:%M:%S"))


class FakeTimeCase(ConsoleAssertions, unittest.TestCase):
    def environment(self, tz, **faketime):
        env = dict(os.environ, TZ=tz, LD_PRELOAD=LIBFAKETIME, **faketime)
        # A sanitizer build insists on its runtime coming first; here the
        # preloaded clock must, and the two do not interfere.
        env["ASAN_OPTIONS"] = ":".join(
            filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env.pop("DELAYGATE_EMULATOR", None)
        return env

    def start(self, env, args=()):
        console = Console(EXE, env=env, args=args)
        self.addCleanup(console.close)
        console.expect_count(PROMPT, 1)
        return console

    def wall_clock_from_noon(self):
        """An environment whose wall clock runs at its real pace from about
        noon UTC, whatever the real time of day, with the monotonic clock
        left real; and set_back(seconds), which sets that wall clock back
        from there."""
        handle, offset_file = tempfile.mkstemp(prefix="delaygate-offset-")
        os.close(handle)
        self.addCleanup(os.unlink, offset_file)
        now = time.time()
        to_noon = int(now - now % DAY_SECONDS + DAY_SECONDS // 2 - now)

        def set_back(seconds):
            with open(offset_file, "w") as f:
                f.write("%+d\n" % (to_noon - seconds))

        set_back(0)
        env = self.environment("UTC", FAKETIME_TIMESTAMP_FILE=offset_file, FAKETIME_NO_CACHE="1",
                               DONT_FAKE_MONOTONIC="1")
        return env, set_back


@unittest.skipIf(STEADY, LOCAL_ONLY)
class SteppedClock(FakeTimeCase):
    """A stopped clock that the test moves to exact instants between polls."""

    def start_at(self, tz, when, fmt=None):
        handle, self.clock_file = tempfile.mkstemp(prefix="delaygate-time-")
        os.close(handle)
        self.addCleanup(os.unlink, self.clock_file)
        self.set_clock(when)
        extra = {"FAKETIME_FMT": fmt} if fmt else {}
        return self.start(self.environment(tz, FAKETIME_TIMESTAMP_FILE=self.clock_file,
                                           FAKETIME_NO_CACHE="1", **extra))

    def set_clock(self, when):
        with open(self.clock_file, "w") as f:
            f.write(when + "\n")

    def expect_polls(self, console, steps):
        """steps: (clock setting, pos, hsec, expected result) in order."""
        for when, pos, hsec, expected in steps:
            self.set_clock(when)
            self.assertPoll(console, pos, hsec, expected, "at %s" % when)

    def test_delay_across_midnight_ends_on_the_hundredth(self):
        console = self.start_at("America/New_York", "2026-12-13 23:59:59.50")
        self.expect_polls(console, [
            ("2026-12-13 23:59:59.50", 1, 100, -1),
            ("2026-12-14 00:00:00.05", 1, 100, -1),
            ("2026-12-14 00:00:00.49", 1, 100, -1),
            ("2026-12-14 00:00:00.50", 1, 100, 0),
        ])

    def test_slot_polled_next_morning_runs_to_its_time_that_evening(self):
        console = self.start_at("Asia/Tokyo", "2026-12-13 20:00:00")
        self.expect_polls(console, [
            ("2026-12-13 20:00:00", 1, 100, -1),
            ("2026-12-14 09:00:00", 1, 100, -1),
            ("2026-12-14 20:00:00.99", 1, 100, -1),
            ("2026-12-14 20:00:01", 1, 100, 0),
            ("2026-12-14 20:00:01", 1, 100, -1),  # re-armed
        ])

    def test_negative_delay_just_after_midnight_leaves_no_stuck_slot(self):
        console = self.start_at("Europe/Berlin", "2026-12-14 00:00:00.10")
        self.expect_polls(console, [
            ("2026-12-14 00:00:00.10", 3, -50, 0),
            ("2026-12-14 00:00:00.20", 3, -2147483648, 0),
            ("2026-12-14 00:00:00.30", 3, 100, -1),
            ("2026-12-14 00:00:01.29", 3, 100, -1),
            ("2026-12-14 00:00:01.30", 3, 100, 0),
        ])

    def test_spring_daylight_saving_change_shortens_a_delay_by_the_skipped_hour(self):
        # Berlin, 2027-03-28: 02:00 CET becomes 03:00 CEST. A 1 s delay armed
        # at 01:59:59.50 is due at 02:00:00.50, a wall time that never comes;
        # 03:00:00.00, half a second later, is past it.
        change = epoch("2027-03-28 01:00:00")
        console = self.start_at("Europe/Berlin", "%d.50" % (change - 1), fmt="%s")
        self.expect_polls(console, [
            ("%d.50" % (change - 1), 1, 100, -1),
            ("%d.99" % (change - 1), 1, 100, -1),
            ("%d.00" % change, 1, 100, 0),
        ])

    def test_autumn_daylight_saving_change_lengthens_a_delay_by_the_repeated_hour(self):
        # Berlin, 2027-10-31: 03:00 CEST becomes 02:00 CET. A 1 s delay armed
        # at 02:59:59.50 CEST is due at wall time 03:00:00.50, which comes
        # round again only an hour and a second later.
        change = epoch("2027-10-31 01:00:00")
        console = self.start_at("Europe/Berlin", "%d.50" % (change - 1), fmt="%s")
        self.expect_polls(console, [
            ("%d.50" % (change - 1), 1, 100, -1),
            ("%d.50" % change, 1, 100, -1),          # 02:00:00.50 CET
            ("%d.49" % (change + 3600), 1, 100, -1),  # 03:00:00.49 CET
            ("%d.50" % (change + 3600), 1, 100, 0),
        ])

    def test_autumn_change_holds_what_has_at_most_eleven_hours_left_and_ends_longer_ones(self):
        # The same change with long delays. The half-day rule cannot tell
        # the step back of an hour from a midnight: a delay with more than
        # 12 h - 1 h left when the clock goes back is taken to be over.
        change = epoch("2027-10-31 01:00:00")
        console = self.start_at("Europe/Berlin", "%d.50" % (change - 1), fmt="%s")
        self.expect_polls(console, [
            ("%d.50" % (change - 1), 1, 3960000, -1),   # 11 h, due 13:59:59.50
            ("%d.50" % (change - 1), 2, 4140000, -1),   # 11.5 h
            ("%d.50" % change, 1, 3960000, -1),          # 02:00:00.50 CET: held
            ("%d.50" % change, 2, 4140000, 0),           # a second after arming: 11.5 h early
            ("%d.49" % (change + 11 * 3600 + 3599), 1, 3960000, -1),  # 13:59:59.49 CET
            ("%d.50" % (change + 11 * 3600 + 3599), 1, 3960000, 0),
        ])

    def test_spring_change_shortens_an_eleven_and_a_half_hour_delay_by_the_hour(self):
        # Armed at 01:59:59.50 CET, due at wall time 13:29:59.50 CEST:
        # 10.5 h later by a steady clock.
        change = epoch("2027-03-28 01:00:00")
        console = self.start_at("Europe/Berlin", "%d.50" % (change - 1), fmt="%s")
        due = change + 10 * 3600 + 1799
        self.expect_polls(console, [
            ("%d.50" % (change - 1), 1, 4140000, -1),
            ("%d.00" % change, 1, 4140000, -1),  # 03:00:00 CEST
            ("%d.49" % due, 1, 4140000, -1),
            ("%d.50" % due, 1, 4140000, 0),
        ])


@unittest.skipIf(STEADY, LOCAL_ONLY)
class RunningClock(FakeTimeCase):
    """The clock starts at a set time and runs on at its real pace."""

    def test_delay_armed_just_before_midnight_ends_one_second_later(self):
        console = self.start(self.environment(
            "America/New_York", FAKETIME="@2026-12-13 23:59:59.50"))
        self.assertPoll(console, 1, 100, -1)
        armed = time.monotonic()
        # The clock started no later than the arming poll was answered, so
        # 0.55 s on it is past midnight (about 00:00:00.05), and about 0.45 s
        # short of the deadline: a margin for a slow machine.
        time.sleep(0.55)
        result = console.poll(1, 100)
        if time.monotonic() - armed >= 0.95:
            self.skipTest("the machine took too long to answer to tell the second apart")
        self.assertEqual(result, -1, "0.55 s after arming; %s" % console.describe())
        time.sleep(max(0.0, armed + 1.1 - time.monotonic()))
        self.assertPoll(console, 1, 100, 0, "1.1 s after arming")
        self.assertFinishes(console)


class WallClockChanges(FakeTimeCase):
    """The wall clock changes while delays run; the monotonic clock stays real.

    The local time base follows the wall clock, so a delay or a period
    spanning the change stretches with it; the steady base does not.
    """

    def test_wall_clock_set_back_an_hour_during_a_short_and_a_long_delay(self):
        # The build's time base, then each clock --clock chooses at run time.
        for clock in (None, "steady", "local"):
            with self.subTest(clock=clock):
                self.set_back_an_hour(clock, clock == "steady" or (clock is None and STEADY))

    def set_back_an_hour(self, clock, steady):
        # From about noon: set back across midnight, a reading would fall in
        # the day before, which the midnight rule (it only moves a reading
        # forward) takes as past the short delay's deadline.
        env, set_back = self.wall_clock_from_noon()
        console = self.start(env, args=("--clock", clock) if clock else ())
        self.assertPoll(console, 1, 100, -1, "arming")
        armed = time.monotonic()
        self.assertPoll(console, 2, 4140000, -1, "arming 11.5 h")
        set_back(3600)
        # On the local time of day, more than 12 h - 1 h left is taken to
        # be over; a steady clock does not see the step.
        self.assertPoll(console, 2, 4140000, -1 if steady else 0,
                        "11.5 h delay after the wall clock went back an hour")
        # The delay is over by a steady clock 1 s after the arming poll's
        # reading, which came before `armed`: 1.3 s leaves a margin.
        time.sleep(max(0.0, armed + 1.3 - time.monotonic()))
        if steady:
            self.assertPoll(console, 1, 100, 0, "1.3 s after arming, steady clock")
        else:
            self.assertPoll(console, 1, 100, -1, "1.3 s after arming: the wall clock is an hour back")
            time.sleep(max(0.0, armed + 3.0 - time.monotonic()))
            self.assertPoll(console, 1, 100, -1, "3 s after arming: it ends an hour late")
        self.assertFinishes(console)

    def test_periodic_slot_across_berlins_autumn_change(self):
        # 2027-10-31 00:59:58 UTC is 02:59:58 CEST; at 01:00:00 UTC the wall
        # clock goes back from 03:00 CEST to 02:00 CET. A periodic slot of
        # half a second, polled for 4 s, ends 8 times by a steady clock. On
        # the local time of day its next deadline, 03:00:00.xx, lies an hour
        # ahead once the clock has gone back: it stalls after at most 4.
        probe = os.environ.get("DELAYGATE_PERIODIC_PROBE")
        if not probe:
            self.skipTest("DELAYGATE_PERIODIC_PROBE is not set")
        start = epoch("2027-10-31 00:59:58")
        env = self.environment("Europe/Berlin", FAKETIME="@%d" % start, FAKETIME_FMT="%s",
                               DONT_FAKE_MONOTONIC="1")
        done = subprocess.run([probe, "4", "50"], env=env, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        ends = int(done.stdout)
        if STEADY:
            # 8 by the clock; a loaded machine may end the run a little
            # early or answer a period late (one 0 for two periods).
            self.assertGreaterEqual(ends, 6, "steady base: ends in 4 s of half-second periods")
            self.assertLessEqual(ends, 8)
        else:
            self.assertLessEqual(ends, 4, "local base: stalls at the change")


class DaysOfTheWallClock(FakeTimeCase):
    """A timer of days on the real clock while the wall clock moves.

    Both time bases keep a date: the local base the local date, the steady
    base its count of days. A delay of days ends at its point however long
    nobody polls it, and a step of the wall clock moves it by the step on
    the local base, not at all on the steady base, and never by a day.
    """

    HOUR = 360000
    DAY = 8640000

    def probe(self, env):
        probe = os.environ.get("DELAYGATE_DAYS_PROBE")
        if not probe:
            self.skipTest("DELAYGATE_DAYS_PROBE is not set")
        process = subprocess.Popen([probe], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)

        def close():
            process.stdin.close()
            process.wait(timeout=30)
            process.stdout.close()
        self.addCleanup(close)

        def ask(command):
            process.stdin.write(command + "\n")
            process.stdin.flush()
            line = process.stdout.readline()
            self.assertTrue(line, "the probe answered nothing to %r" % command)
            return int(line)
        return ask

    def stepped(self, when, fmt=None):
        """A stopped clock at `when`, which set() moves; the monotonic
        clock moves with it, so that the steady base follows too."""
        handle, clock_file = tempfile.mkstemp(prefix="delaygate-time-")
        os.close(handle)
        self.addCleanup(os.unlink, clock_file)

        def set_clock(moment):
            with open(clock_file, "w") as f:
                f.write(moment + "\n")
        set_clock(when)
        extra = {"FAKETIME_FMT": fmt} if fmt else {}
        env = self.environment("Europe/Berlin", FAKETIME_TIMESTAMP_FILE=clock_file,
                               FAKETIME_NO_CACHE="1", **extra)
        return self.probe(env), set_clock

    def test_moved_on_by_days_a_delay_and_a_period_of_days_end_at_their_points(self):
        ask, set_clock = self.stepped("2026-12-13 10:00:00")
        self.assertEqual(ask("delay %d" % (2 * self.DAY)), -1, "armed for two days")
        set_clock("2026-12-15 09:59:59.99")
        self.assertEqual(ask("left"), 1, "a hundredth before its end, with no poll between")
        self.assertEqual(ask("due"), 1)
        self.assertEqual(ask("delay %d" % (2 * self.DAY)), -1)
        set_clock("2026-12-18 17:00:00")
        self.assertEqual(ask("left"), 0, "three days past its end")
        self.assertEqual(ask("delay %d" % (2 * self.DAY)), 0, "its end, taken three days late")
        self.assertEqual(ask("period %d" % self.DAY), -1, "a daily period armed at 17:00")
        set_clock("2026-12-21 16:00:00")
        self.assertEqual(ask("period %d" % self.DAY), 0, "one end for a poll two days late")
        self.assertEqual(ask("left"), self.HOUR, "on its phase: 17:00")

    @unittest.skipIf(STEADY, "the stepped clock moves the monotonic clock back too")
    def test_local_base_set_back_an_hour_lengthens_a_delay_of_two_days_by_the_hour(self):
        # Armed at 02:30 and polled every five minutes; at 03:00 the clock is
        # set back to 02:00. The delay runs 49 hours of real time, to 02:30
        # on the wall clock two days on.
        start = epoch("2026-12-13 01:30:00")  # 02:30 in Berlin, in UTC seconds
        ask, set_clock = self.stepped("%d" % start, fmt="%s")
        self.assertEqual(ask("delay %d" % (2 * self.DAY)), -1)
        ended = None
        for polls in range(1, 50 * 12):
            real = start + polls * 300
            wall = real if real < start + 1800 else real - 3600
            set_clock("%d" % wall)
            if ask("delay %d" % (2 * self.DAY)) == 0:
                ended = (real - start) / 3600
                break
        self.assertEqual(ended, 49, "hours of real time until its end")

    def test_wall_clock_set_back_an_hour_moves_a_delay_of_days_by_the_step_or_not_at_all(self):
        # The wall clock runs at its real pace; the monotonic clock is left
        # real. Set back an hour, the local base's delay has an hour more
        # left, the steady base's the same.
        env, set_back = self.wall_clock_from_noon()
        ask = self.probe(env)
        self.assertEqual(ask("delay %d" % (2 * self.DAY)), -1)
        before = ask("left")
        set_back(3600)
        after = ask("left")
        moved = 0 if STEADY else self.HOUR
        # Real time passes between the two queries: a second is a wide margin.
        self.assertLessEqual(after, before + moved, "left %d before, %d after" % (before, after))
        self.assertGreater(after, before + moved - 100, "left %d before, %d after" % (before, after))


if __name__ == "__main__":
    if LIBFAKETIME is None:
        print("skipped: libfaketime is not installed (Debian packages faketime, libfaketime)")
        sys.exit(SKIPPED)
    main_with_exe(globals())
