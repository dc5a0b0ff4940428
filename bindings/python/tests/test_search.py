"""boolsplit.search against the built library: a planted expression is
found, the results are those of dolum_ called by hand for any number of
threads, the groups are the ones the search scored, numpy and pandas data
give the same search, Ctrl-C stops a search with KeyboardInterrupt, and
searches from several threads run at the same time."""

import _thread
import io
import os
import random
import signal
import sys
import tempfile
import threading
import time
import unittest

from _support import (HAVE_NUMPY, HAVE_PANDAS, as_term_sets, boolsplit, close, crnch_split,
                      direct_dolum, logrank_split, long_search, planted_regression,
                      planted_survival, weight_by_group)

THREAD_COUNTS = (1, 2, 0)


def with_weights(n, seed):
    rng = random.Random(seed)
    return [rng.choice((0, 1, 1, 1, 2, 3)) for _ in range(n)]


class PlantedExpression(unittest.TestCase):
    def test_regression(self):
        rows, y = planted_regression()
        res = boolsplit.search(rows, y)
        self.assertIn(res.status, (0, 1), res.status_text)
        self.assertEqual(as_term_sets(res.model.terms), {frozenset({"x1", "x2"}), frozenset({"x5"})})
        self.assertEqual(as_term_sets(res.model.complement_terms),
                         {frozenset({"x1", "x5"}), frozenset({"x2", "x5"})})
        # two terms and a transposition of two terms: model size 3
        self.assertEqual(res.chosen_size, 3)
        self.assertEqual([p.size for p in res.hull if p.chosen], [3])
        high, low = res.groups
        self.assertGreater(high.mean, low.mean + 1.5)
        self.assertEqual(high.rows + low.rows, len(rows))
        self.assertEqual(res.evaluate([[1, 1, 0, 0, 0, 0, 0, 0], [1, 0, 0, 0, 0, 0, 0, 0],
                                       [1, 0, 0, 0, -1, 0, 0, 0], [0, 0, 0, 0, 1, 0, 0, -1]]),
                         [1, 0, -1, 1])

    def test_writes_no_file(self):
        rows, y = planted_regression(n=60)
        with tempfile.TemporaryDirectory() as d:
            here = os.getcwd()
            os.chdir(d)
            try:
                boolsplit.search(rows, y)
            finally:
                os.chdir(here)
            self.assertEqual(os.listdir(d), [])

    def test_survival(self):
        rows, time, event = planted_survival()
        res = boolsplit.search(rows, time=time, event=event, names=list("abcdef"),
                               max_sizes=(2, 1))
        self.assertIn(res.status, (0, 1), res.status_text)
        self.assertEqual(res.mode, "survival")
        self.assertEqual(as_term_sets(res.model.terms), {frozenset({"b"}), frozenset({"d"})})
        self.assertEqual(res.model.complement, "NOT b AND NOT d")
        self.assertEqual(res.chosen_size, 2)
        fast, slow = res.groups
        self.assertGreater(fast.events / fast.weight, slow.events / slow.weight)


class SameAsDolumCalledByHand(unittest.TestCase):
    """Every output of the search is what dolum_ returns for the same data."""

    def compare(self, res, raw):
        written = lambda lst: tuple(lst[:lst.index(-1)])  # noqa: E731
        self.assertEqual(res.status, raw["ierr"])
        self.assertEqual((res.lst1, res.lst0), (written(raw["lst1"]), written(raw["lst0"])))
        self.assertEqual([(float(p.size), p.score) for p in res.hull],
                         [(a, b) for a, b in zip(raw["hx"], raw["hy"]) if a >= 1])
        self.assertEqual(res.chosen_size or 0, raw["ichos"])
        self.assertEqual((res.best, res.penalty, res.bin_width, res.candidates),
                         (raw["best"], raw["pen"], raw["binw"], raw["ncand"]))
        self.assertEqual([c for row in res.hist for c in row], raw["hist"])

    def test_regression_with_weights_and_missing_values(self):
        rows, y = planted_regression(n=250, seed=4, missing=0.05)
        wt = with_weights(len(rows), 1)
        raw = direct_dolum(rows, y, wt, 3, [2, 1, 1])
        for threads in THREAD_COUNTS:
            with self.subTest(threads=threads):
                res = boolsplit.search(rows, y, weights=wt, max_terms=3, max_sizes=(2, 1, 1),
                                       threads=threads)
                self.compare(res, raw)
        self.assertGreater(res.candidates, 0)

    def test_survival_with_penalty_and_balance(self):
        rows, times, event = planted_survival(n=200, seed=9)
        wt = with_weights(len(rows), 2)
        raw = direct_dolum(rows, times, wt, 2, [2, 1], pen=0.5, texp=1.0, events=event)
        for threads in THREAD_COUNTS:
            with self.subTest(threads=threads):
                res = boolsplit.search(rows, time=times, event=event, weights=wt, penalty=0.5,
                                       balance=1.0, max_sizes=(2, 1), threads=threads)
                self.compare(res, raw)
        self.assertEqual(res.penalty, 0.5)

    def test_status_two_from_a_large_penalty(self):
        rows, y = planted_regression(n=60)
        res = boolsplit.search(rows, y, penalty=1e6)
        self.assertEqual((res.status, res.model, res.hull), (2, None, ()))
        self.assertEqual(res.candidates, 8)  # the single variables only
        self.assertEqual(sum(map(sum, res.hist)), 0)
        self.compare(res, direct_dolum(rows, y, [1] * len(rows), 2, [2, 1], pen=1e6))

    def test_status_five_raises(self):
        # 2000 predictors: the counts of terms of size 3 do not fit 32 bits
        with self.assertRaises(boolsplit.SearchError) as cm:
            boolsplit.search([[0] * 2000, [1] * 2000], [1.0, 2.0], max_sizes=3)
        self.assertEqual(cm.exception.status, 5)
        # C(N, 3) x 3 fits 32 bits up to N = 1626: 1625 predictors
        self.assertIn("at most 1625 predictors with a first term size of 3, not 2000",
                      str(cm.exception))
        with self.assertRaises(boolsplit.SearchError) as cm:
            boolsplit.search([[0] * 1626, [1] * 1626], [1.0, 2.0], max_sizes=[3, 1])
        self.assertIn("not 1626", str(cm.exception))


def default_sigint(test):
    """Python's own SIGINT handler for the test (one started in the
    background may have SIGINT ignored, and interrupt_main then does nothing)."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    test.addCleanup(signal.signal, signal.SIGINT, previous)


class Interruption(unittest.TestCase):
    """Ctrl-C (here _thread.interrupt_main from a timer thread) during a
    long search of the main thread: KeyboardInterrupt soon after, nothing
    printed by ctypes, the SIGINT handler as it was."""

    @classmethod
    def setUpClass(cls):
        cls.rows, cls.y = long_search()

    def long_search(self):
        return boolsplit.search(self.rows, self.y, max_sizes=(2, 2), threads=1)

    def setUp(self):
        default_sigint(self)
        self.unraisable = []
        hook, sys.unraisablehook = sys.unraisablehook, self.unraisable.append
        self.addCleanup(setattr, sys, "unraisablehook", hook)

    def long_validation(self):
        # a quick search, then permutations that take many seconds
        rows, y = planted_regression(n=400, seed=2)
        return boolsplit.search(rows, y, permutations=100000, threads=1,
                                progress=lambda *_: False)

    def displayed_search(self):
        # the progress display drawn from the start: Ctrl-C still stops the search
        self.terminal = io.StringIO()
        self.terminal.isatty = lambda: True
        return boolsplit.search(self.rows, self.y, max_sizes=(2, 2), threads=1,
                                progress=boolsplit.ProgressDisplay(stream=self.terminal, after=0))

    def test_ctrl_c_raises_keyboard_interrupt(self):
        # (what, the call, seconds before Ctrl-C: the display's first count comes
        # about 0.3 s into the call)
        for label, run, delay in (("search", self.long_search, 0.3),
                                  ("validation", self.long_validation, 0.3),
                                  ("search with the progress display", self.displayed_search, 1.0)):
            with self.subTest(label):
                sent = []

                def interrupt():
                    sent.append(time.monotonic())
                    _thread.interrupt_main()
                timer = threading.Timer(delay, interrupt)
                # started inside the block, so that however late the
                # interrupt comes it meets the block, never the test runner
                with self.assertRaises(KeyboardInterrupt):
                    timer.start()
                    run()
                stopped = time.monotonic()
                timer.join()
                # the whole run takes several seconds on one thread
                self.assertLess(stopped - sent[0], 1.5)
                self.assertEqual(self.unraisable, [])
                self.assertIs(signal.getsignal(signal.SIGINT), signal.default_int_handler)
                if run == self.displayed_search:  # drawn, then cleared
                    self.assertIn("boolsplit search step ", self.terminal.getvalue())
                    self.assertRegex(self.terminal.getvalue(), r"\r +\r$")
        # the next search runs as usual
        rows, y = planted_regression()
        self.assertIn(boolsplit.search(rows, y).status, (0, 1))

    def test_a_handler_that_does_not_raise_lets_the_search_finish(self):
        rows, y = planted_regression(n=2000, nv=30, seed=3)
        expected = boolsplit.search(rows, y, max_sizes=(2, 2)).to_dict()
        calls = []
        previous = signal.signal(signal.SIGINT, lambda signum, frame: calls.append(signum))
        self.addCleanup(signal.signal, signal.SIGINT, previous)
        timer = threading.Timer(0.05, _thread.interrupt_main)
        timer.start()
        got = boolsplit.search(rows, y, max_sizes=(2, 2), threads=1)
        timer.join()
        time.sleep(0.01)  # the handler runs on the main thread between bytecodes
        self.assertEqual(got.to_dict(), expected)
        self.assertEqual(calls, [signal.SIGINT])
        self.assertEqual(self.unraisable, [])


class SearchesFromSeveralThreads(unittest.TestCase):
    def test_a_search_in_another_thread_ends_while_the_main_thread_searches(self):
        # The other thread's search ends, then interrupts the main thread's
        # long search: were searches taking turns, it would wait for the
        # long one and the interrupt would come too late.
        default_sigint(self)
        rows, y = planted_regression(n=400, seed=5)
        expected = boolsplit.search(rows, y).to_dict()
        long_rows, long_y = long_search()
        found = []
        go = threading.Event()

        def other():
            go.wait()
            found.append(boolsplit.search(rows, y, threads=1).to_dict())
            _thread.interrupt_main()
        worker = threading.Thread(target=other)
        worker.start()
        # The other search starts only inside the block, so that its
        # interrupt, however soon it ends, meets the block and never the
        # test runner.
        with self.assertRaises(KeyboardInterrupt):
            go.set()
            boolsplit.search(long_rows, long_y, max_sizes=(2, 2), threads=1)
        worker.join()
        self.assertEqual(found, [expected])

    def test_two_threads_at_once_give_the_results_of_one_at_a_time(self):
        jobs = [(planted_regression(n=600, seed=s), {"max_terms": 3, "max_sizes": (2, 2, 1)})
                for s in (1, 2)]
        jobs.append((planted_survival(n=500, seed=3), {}))
        expected = [self.run_job(job) for job in jobs]
        got = [None] * len(jobs)

        def run(k):
            got[k] = self.run_job(jobs[k])
        workers = [threading.Thread(target=run, args=(k,)) for k in range(len(jobs))]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        self.assertEqual(got, expected)

    @staticmethod
    def run_job(job):
        data, options = job
        if len(data) == 3:
            rows, times, event = data
            return boolsplit.search(rows, time=times, event=event, threads=2, **options).to_dict()
        rows, y = data
        return boolsplit.search(rows, y, threads=2, **options).to_dict()


class GroupsAreTheScoredGroups(unittest.TestCase):
    """The chosen model's groups, as evaluate forms them on the search's own
    data, have the weights and the score that the library's scoring gives
    the chosen hull point."""

    def test_regression(self):
        rows, y = planted_regression(n=300, seed=8, missing=0.08)
        wt = with_weights(len(rows), 3)
        res = boolsplit.search(rows, y, weights=wt)
        m = res.model
        groups = res.evaluate(rows)
        self.assertIn(-1, groups)
        nexp, ntrn, score = crnch_split(rows, y, wt, m.term_indices, m.complement_term_indices)
        self.assertEqual(weight_by_group(groups, wt), (nexp, ntrn))
        self.assertEqual((res.groups[0].weight, res.groups[1].weight), (nexp, ntrn))
        self.assertEqual(score, [p.score for p in res.hull if p.chosen][0])

    def test_survival(self):
        rows, time, event = planted_survival(n=300, seed=12)
        rng = random.Random(4)
        rows = [[-1 if rng.random() < 0.05 else v for v in r] for r in rows]
        wt = with_weights(len(rows), 5)
        res = boolsplit.search(rows, time=time, event=event, weights=wt)
        groups = res.evaluate(rows)
        ng0, ng1, score = logrank_split(rows, time, event, wt, res.model.term_indices)
        self.assertEqual(weight_by_group(groups, wt), (ng1, ng0))
        self.assertTrue(close(score, [p.score for p in res.hull if p.chosen][0], 1e-5))


@unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
class NumpyData(unittest.TestCase):
    def test_same_search_as_lists(self):
        import numpy as np
        rows, y = planted_regression(n=200, seed=21, missing=0.05)
        wt = with_weights(len(rows), 6)
        expected = boolsplit.search(rows, y, weights=wt).to_dict()
        X = np.array(rows, dtype=float)
        X[X == -1] = np.nan
        got = boolsplit.search(X, np.array(y), weights=np.array(wt))
        self.assertEqual(got.to_dict(), expected)
        self.assertEqual(got.evaluate(X).tolist(), got.evaluate(rows))

    def test_survival_from_arrays(self):
        import numpy as np
        rows, time, event = planted_survival(n=150, seed=2)
        expected = boolsplit.search(rows, time=time, event=event).to_dict()
        got = boolsplit.search(np.array(rows, dtype=np.int8), time=np.array(time),
                               event=np.array(event, dtype=bool))
        self.assertEqual(got.to_dict(), expected)


@unittest.skipUnless(HAVE_PANDAS, "pandas is not installed")
class PandasData(unittest.TestCase):
    def test_same_search_as_lists(self):
        import pandas as pd
        rows, y = planted_regression(n=200, seed=22, missing=0.05)
        names = [f"v{j}" for j in range(8)]
        expected = boolsplit.search(rows, y, names=names).to_dict()
        df = pd.DataFrame(rows, columns=names).mask(lambda d: d == -1).astype("Int8")
        got = boolsplit.search(df, pd.Series(y))
        self.assertEqual(got.to_dict(), expected)
        shuffled = df[names[::-1]].set_index(pd.Index(range(100, 300)))
        groups = got.evaluate(shuffled)
        self.assertEqual(list(groups.index), list(range(100, 300)))
        self.assertEqual(groups.tolist(), got.evaluate(rows))


class Estimate(unittest.TestCase):
    def test_plan_and_time_of_the_search(self):
        rows, y = planted_regression()
        rows_s, time_s, event_s = planted_survival()
        # 8 predictors, shapes (1), (1,1), (2,1), (3,1): 8 + 28 + 28 x 6 +
        # 56 x 5 candidates (the single outside the larger term); later over
        # 9 with the previous best: 801 - 484. 6 predictors: 6 + 15 + 15 x 4
        # + 20 x 3; later 273 - 141.
        cases = (("regression", dict(X=rows, y=y), (484, 8 + 2 * 476, 317, 634)),
                 ("survival", dict(X=rows_s, time=time_s, event=event_s), (141, 276, 132, 264)))
        for what, data, counts in cases:
            for threads in (1, 3):
                with self.subTest(what=what, threads=threads):
                    e = boolsplit.estimate(**data, threads=threads)
                    self.assertEqual((e.first_step_candidates, e.first_step_scorings,
                                      e.later_step_candidates, e.later_step_scorings), counts)
                    self.assertTrue(e.exact)
                    self.assertEqual(e.threads, threads)
                    self.assertGreater(e.passes_per_second, 0)
                    rate = e.passes_per_second * threads
                    self.assertAlmostEqual(e.fastest_seconds, (counts[1] + counts[3]) / rate)
                    self.assertAlmostEqual(e.slowest_seconds, (counts[1] + 10 * counts[3]) / rate)

    def test_refusals_are_those_of_search(self):
        rows, y = planted_regression()
        with self.assertRaises(boolsplit.InputError):
            boolsplit.estimate(rows, y, max_sizes=[1, 2])
        bad = list(y)
        bad[4] = float("inf")
        with self.assertRaisesRegex(boolsplit.InputError, "row 4"):
            boolsplit.estimate(rows, bad)
        with self.assertRaises(ValueError):
            boolsplit.estimate(rows)
        # weights the library refuses row by row: the text of search's refusal
        for label, weights in (("a negative weight", [1] * 7 + [-3] + [1] * (len(y) - 8)),
                               ("weights past 2^31 - 1", [2 ** 30] * len(y))):
            with self.subTest(label):
                with self.assertRaises(boolsplit.InputError) as by_search:
                    boolsplit.search(rows, y, weights=weights)
                with self.assertRaises(boolsplit.InputError) as by_estimate:
                    boolsplit.estimate(rows, y, weights=weights)
                self.assertEqual(str(by_estimate.exception), str(by_search.exception))


class ReadmeExample(unittest.TestCase):
    def test_prints_what_its_comments_say(self):
        import contextlib
        import io
        import os
        import re
        from _support import REPO_ROOT
        text = open(os.path.join(REPO_ROOT, "README.md")).read()
        section = text.split("## Python", 1)[1].split("\n## ", 1)[0]
        code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(compile(code, "README.md", "exec"), {})
        said = re.findall(r"print\(.*#\s*(.*)$", code, re.M)
        self.assertEqual(len(said), 2)
        lines = printed.getvalue().splitlines()
        self.assertEqual(lines[0], said[0])
        self.assertTrue(said[1].startswith("groups of new rows: " + lines[1]), (lines, said))


if __name__ == "__main__":
    unittest.main()
