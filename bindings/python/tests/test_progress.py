"""The progress display of long searches: drawn in a terminal and cleared at
the end, updated in place in a notebook, silent for a short call, off with
progress=False, and never able to change or stop a search."""

import contextlib
import io
import os
import sys
import threading
import types
import unittest
from unittest import mock

from _support import planted_regression

import boolsplit
from boolsplit import _progress


class Terminal(io.StringIO):
    """A stream that says it is a terminal."""

    def isatty(self):
        return True


class Broken(Terminal):
    def write(self, text):
        raise OSError("the terminal went away")


def stepping_clock(step=1.0):
    """A clock that moves ``step`` seconds every time it is read, so that a
    call of a fraction of a second looks like one of many seconds."""
    now = [0.0]

    def clock():
        now[0] += step
        return now[0]
    return clock


def validation_run(progress, **kwargs):
    # a quick search, then 60 permuted searches (about half a second on one thread)
    rows, y = planted_regression(n=400, seed=2)
    return boolsplit.search(rows, y, permutations=60, threads=1, progress=progress, **kwargs)


@contextlib.contextmanager
def environment(switch):
    """BOOLSPLIT_PROGRESS set to ``switch`` (None: unset) inside the block."""
    with mock.patch.dict(os.environ):
        os.environ.pop(_progress.SWITCH, None)
        if switch is not None:
            os.environ[_progress.SWITCH] = switch
        yield


def shown_lines(written):
    """The lines a terminal shows in turn: the texts between the "\\r"s, blank ones dropped."""
    return [part.strip() for part in written.split("\r") if part.strip()]


class TerminalDisplay(unittest.TestCase):
    def test_a_long_run_draws_one_line_in_place_and_clears_it(self):
        out = Terminal()
        res = validation_run(boolsplit.ProgressDisplay(stream=out, clock=stepping_clock()))
        written = out.getvalue()
        self.assertNotIn("\n", written)
        lines = shown_lines(written)
        self.assertTrue(lines, "nothing was drawn")
        self.assertTrue(all(line.startswith(("boolsplit search step ",
                                             "boolsplit validation: search ")) for line in lines),
                        lines)
        self.assertTrue(lines[-1].startswith("boolsplit validation: search "), lines)
        self.assertIn(" of 61, ", lines[-1])
        self.assertIn("elapsed", lines[-1])
        # the end: the line overwritten by blanks, the cursor back at its start
        tail = written[written.rindex(lines[-1]) + len(lines[-1]):]
        self.assertRegex(tail, r"^ *\r +\r$")
        self.assertGreaterEqual(len(tail) - 2, max(map(len, lines)))
        self.assertEqual(res.to_dict(), validation_run(False).to_dict())

    def test_a_search_of_another_thread_draws_and_clears_its_own_line(self):
        # off the main thread the library's callbacks draw the display themselves
        out, found = Terminal(), []
        worker = threading.Thread(target=lambda: found.append(validation_run(
            boolsplit.ProgressDisplay(stream=out, clock=stepping_clock()))))
        worker.start()
        worker.join()
        self.assertEqual(len(found), 1)
        self.assertIn("\rboolsplit validation: search 61 of 61, 100.0 % done", out.getvalue())
        self.assertRegex(out.getvalue(), r"\r +\r$")

    def test_calls_side_by_side_share_a_terminal_line_in_turn(self):
        # the first display to draw holds the line until its call ends; the
        # other call's display stays silent meanwhile, then may draw
        out = Terminal()
        first = boolsplit.ProgressDisplay(stream=out, clock=stepping_clock())
        second = boolsplit.ProgressDisplay(stream=out, clock=stepping_clock())
        elsewhere = boolsplit.ProgressDisplay(stream=Terminal(), clock=stepping_clock())
        for d in (first, second, elsewhere):
            d.start()
            d.run("validation", 3, 10, 0.3)
        first.tick()
        second.tick()
        elsewhere.tick()
        lines = shown_lines(out.getvalue())
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("boolsplit validation: search 3 of 10, 30.0 % done"),
                        lines)
        self.assertIn("search 3 of 10", elsewhere.stream.getvalue())
        first.close()
        drawn = len(out.getvalue())
        second.run("validation", 7, 10, 0.7)
        second.tick()
        self.assertIn("search 7 of 10", out.getvalue()[drawn:])
        second.close()
        elsewhere.close()
        self.assertEqual(_progress._LINE_HOLDERS, {})
        # two searches in threads at once, each with the default display
        out = Terminal()
        with environment(None), mock.patch.object(sys, "stderr", out), \
                mock.patch.object(boolsplit.ProgressDisplay, "DELAY", 0.0):
            workers = [threading.Thread(target=validation_run, args=(None,)) for _ in range(2)]
            for w in workers:
                w.start()
            for w in workers:
                w.join()
        lines = shown_lines(out.getvalue())
        self.assertTrue(lines)
        # one line at a time: its counts never go down while one call holds it
        shown = [int(line.split(" search ", 1)[1].split(" of ")[0]) for line in lines
                 if line.startswith("boolsplit validation: search ")]
        turns = sum(1 for a, b in zip(shown, shown[1:]) if b < a)
        self.assertLessEqual(turns, 1, lines)
        self.assertEqual(_progress._LINE_HOLDERS, {})

    def test_silent_calls(self):
        # (what, progress, standard error, the variable BOOLSPLIT_PROGRESS)
        cases = [
            ("progress=False on a terminal", False, Terminal(), None),
            ("progress=False with the variable on", False, Terminal(), "1"),
            ("the default in a pipe", None, io.StringIO(), None),
            ("the default turned off by the variable", None, Terminal(), "0"),
            # a microsecond a reading: short on its clock however long a busy machine takes
            ("a short call", boolsplit.ProgressDisplay(stream=Terminal(),
                                                       clock=stepping_clock(1e-6)), None, None),
        ]
        for label, progress, stderr, switch in cases:
            delay = 2.0 if stderr is None else 0.0
            with self.subTest(label), environment(switch), \
                    mock.patch.object(sys, "stderr", sys.stderr if stderr is None else stderr), \
                    mock.patch.object(boolsplit.ProgressDisplay, "DELAY", delay):
                validation_run(progress)
                if stderr is not None:
                    self.assertEqual(stderr.getvalue(), "")
                else:
                    self.assertEqual(progress.stream.getvalue(), "")

    def test_the_default_shows_on_a_terminal_and_when_asked(self):
        cases = [("the default on a terminal", None, Terminal(), None, "\r"),
                 ("the variable in a pipe", None, io.StringIO(), "1", "\n"),
                 ("progress=True in a pipe", True, io.StringIO(), "0", "\n")]
        for label, progress, stderr, switch, end in cases:
            with self.subTest(label), environment(switch), \
                    mock.patch.object(sys, "stderr", stderr), \
                    mock.patch.object(boolsplit.ProgressDisplay, "DELAY", 0.0):
                validation_run(progress)
                written = stderr.getvalue()
                self.assertIn("boolsplit validation: search ", written)
                # a pipe gets whole lines, never a "\r"
                self.assertEqual("\r" in written, end == "\r")

    def test_a_failing_display_never_stops_the_search(self):
        for label, display in (
                ("the stream fails", boolsplit.ProgressDisplay(stream=Broken(),
                                                               clock=stepping_clock())),
                ("the clock fails", boolsplit.ProgressDisplay(stream=Terminal(),
                                                              clock=lambda: 1 / 0))):
            with self.subTest(label):
                res = validation_run(display)
                self.assertEqual(res.to_dict()["permutation_test"],
                                 validation_run(False).to_dict()["permutation_test"])

    def test_search_steps_and_time_left(self):
        # the lines drawn from the library's counts, on a clock set by hand
        now = [0.0]
        display = boolsplit.ProgressDisplay(stream=Terminal(), clock=lambda: now[0])
        display.start()
        cases = [  # (time, the callback and its counts, the line expected)
            (0.5, ("search", 1, 100, 1000), None),  # before the delay nothing is drawn
            (3.0, ("search", 2, 0, 2_000_000),
             "boolsplit search step 2: 0% of 2,000,000 candidates, 3.0 s elapsed"),
            (7.0, ("search", 2, 500_000, 2_000_000),
             "boolsplit search step 2: 25% of 2,000,000 candidates, 7.0 s elapsed, about 12 s "
             "left in this step"),
            (8.0, ("validation", 1, 10, 0.1), "boolsplit validation: search 1 of 10, 10.0 % "
             "done, 8.0 s elapsed"),
            (68.0, ("validation", 5, 10, 0.5), "boolsplit validation: search 5 of 10, 50.0 % "
             "done, 1 min 08 s elapsed, about 1 min 00 s left"),
            (70.0, ("bootstrap", 20, 20, 1.0), "boolsplit bootstrap: resample 20 of 20, "
             "100.0 % done, 1 min 10 s elapsed"),
        ]
        for at, (kind, *counts), expected in cases:
            now[0] = at
            if kind == "search":
                display.search(*counts)
            else:
                display.run(kind, *counts)
            before = display.stream.getvalue()
            display.tick()
            drawn = display.stream.getvalue()[len(before):]
            with self.subTest(at=at):
                if expected is None:
                    self.assertEqual(drawn, "")
                else:
                    self.assertEqual(drawn.rstrip(" "), "\r" + expected)
        display.close()
        self.assertTrue(display.stream.getvalue().endswith("\r"))

    def test_refused_values(self):
        rows, y = planted_regression(n=40, seed=1)
        for value in ("yes", 1, 0.5):
            with self.subTest(value=value), self.assertRaises(ValueError):
                boolsplit.search(rows, y, progress=value)
        for kwargs in ({"style": "html"}, {"after": -1}, {"after": "2"}):
            with self.subTest(**kwargs), self.assertRaises(ValueError):
                boolsplit.ProgressDisplay(**kwargs)


class NotebookDisplay(unittest.TestCase):
    """A running kernel, stood in for by IPython modules that record what is
    displayed."""

    def kernel(self, running=True):
        shown = []

        class Handle:
            def update(self, data, raw=False):
                shown.append(("update", data["text/plain"], raw))

        def display(data, raw=False, display_id=False):
            shown.append(("display", data["text/plain"], raw, display_id))
            return Handle()
        shell = types.SimpleNamespace(kernel=object()) if running else types.SimpleNamespace()
        ipython = types.ModuleType("IPython")
        ipython.get_ipython = lambda: shell
        ipython.display = types.ModuleType("IPython.display")
        ipython.display.display = display
        modules = mock.patch.dict(sys.modules, {"IPython": ipython,
                                                "IPython.display": ipython.display})
        return shown, modules

    def test_one_output_updated_in_place_then_emptied(self):
        shown, modules = self.kernel()
        stderr = Terminal()
        with modules, mock.patch.object(sys, "stderr", stderr), environment(None), \
                mock.patch.object(boolsplit.ProgressDisplay, "DELAY", 0.0):
            validation_run(None)
        self.assertEqual(stderr.getvalue(), "")
        self.assertGreaterEqual(len(shown), 2)
        self.assertEqual(shown[0][0], "display")
        self.assertEqual(shown[0][2:], (True, True))
        self.assertTrue(shown[0][1].startswith("boolsplit validation: search "))
        self.assertEqual({entry[0] for entry in shown[1:]}, {"update"})
        self.assertEqual(shown[-1], ("update", "", True))

    def test_without_a_kernel_the_terminal_is_used(self):
        shown, modules = self.kernel(running=False)  # IPython without a kernel
        stderr = Terminal()
        with modules, mock.patch.object(sys, "stderr", stderr), environment(None), \
                mock.patch.object(boolsplit.ProgressDisplay, "DELAY", 0.0):
            validation_run(None)
        self.assertEqual(shown, [])
        self.assertIn("\rboolsplit validation: search ", stderr.getvalue())


if __name__ == "__main__":
    unittest.main()
