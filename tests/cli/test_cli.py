#!/usr/bin/env python3
"""The boolsplit command-line tool, run as a user runs it.

    test_cli.py --tool PATH/boolsplit --library PATH/libboolsplit.so [unittest args]

Checks the planted expression is found under the right column names, the
--json document against dolum_ called directly on the same data (through
ctypes, as any host loads the library), the group summaries against hand
results, the SVG for well-formedness and content, the same document for
any number of threads, progress on a terminal only, Ctrl-C during a long
search (exit status 130, nothing on standard output), and every kind of bad
input for its message, its place in the file and exit status 2 with
nothing on standard output. Python 3 standard library only.
"""
import argparse
import csv
import ctypes
import json
import os
import pty
import random
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
TOOL = None
LIBRARY = None
SVG = "{http://www.w3.org/2000/svg}"


def read_terminal(master, until=None):
    """What the tool wrote to the terminal `master`: everything (until it is
    closed), or up to and including the first chunk that holds `until`."""
    chunks = []
    while until is None or until not in b"".join(chunks):
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        chunks.append(data)
    return b"".join(chunks)


def run_tool(*args, stderr_tty=False):
    """Runs `boolsplit search ARGS`; returns (status, stdout, stderr)."""
    cmd = [TOOL, "search", *args]
    if not stderr_tty:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
        return p.returncode, p.stdout, p.stderr
    master, slave = pty.openpty()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=slave, text=True)
    os.close(slave)
    out = p.stdout.read()
    p.stdout.close()
    err = read_terminal(master)
    os.close(master)
    return p.wait(timeout=600), out, err.decode()


def fixture(name):
    return os.path.join(HERE, name)


def long_search_text(n=3000, nv=60, seed=7):
    """Random data on which --max-sizes 2,2 --threads 1 runs for seconds."""
    rng = random.Random(seed)
    lines = [",".join(["y"] + ["p%d" % j for j in range(nv)])]
    for _ in range(n):
        lines.append(",".join(["%.3f" % rng.random()] + [str(rng.randint(0, 1)) for _ in range(nv)]))
    return "\n".join(lines) + "\n"


LONG_SEARCH = ["--response", "y", "--max-sizes", "2,2", "--threads", "1"]


def interrupt_tool(path, *args, stderr_tty=False):
    """Starts `boolsplit search PATH ARGS`, sends SIGINT once the search runs
    (on a terminal: once its progress line shows; otherwise after half a
    second) and returns (status, stdout, stderr); the tool must end within
    a few seconds of the signal. The tool starts with SIGINT at its default
    (a background job may inherit it ignored, and the tool keeps it so)."""
    cmd = [TOOL, "search", path, *args]
    default_sigint = lambda: signal.signal(signal.SIGINT, signal.SIG_DFL)  # noqa: E731
    if not stderr_tty:
        p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=default_sigint)
        try:
            p.wait(timeout=0.5)
        except subprocess.TimeoutExpired:
            p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=3)
        return p.returncode, out.decode(), err.decode()
    master, slave = pty.openpty()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=slave, preexec_fn=default_sigint)
    os.close(slave)
    seen = read_terminal(master, until=b"% of")
    p.send_signal(signal.SIGINT)
    out = p.stdout.read()
    p.stdout.close()
    status = p.wait(timeout=3)
    seen += read_terminal(master)
    os.close(master)
    return status, out.decode(), seen.decode()


class TempCsv:
    """A CSV file in a temporary folder, removed afterwards."""

    def __init__(self, text, name="data.csv"):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, name)
        with open(self.path, "w", newline="") as f:
            f.write(text)

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        self.dir.cleanup()


# ---- the library, called directly -------------------------------------

def read_numeric(path, response, predictors, event=None, weight=None):
    """The arrays dolum_ takes, read with Python's own csv module."""
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = [r for r in csv.DictReader(f) if any(v.strip() for v in r.values())]
    def value(s):
        s = s.strip()
        return -1 if s in ("", "NA", ".") else int(s)
    x = [value(r[p]) for p in predictors for r in rows]
    if event:
        x += [int(r[event]) for r in rows]
    y = [float(r[response]) for r in rows]
    wt = [int(r[weight]) for r in rows] if weight else [1] * len(rows)
    return x, y, wt, len(rows)


def call_dolum(x, y, wt, n, nv, survival, mxterm, mxsize, pen, texp):
    lib = ctypes.CDLL(LIBRARY)
    I, F = ctypes.c_int32, ctypes.c_float
    L = 1 + 100 + 10000
    lst1, lst0 = (I * L)(*([-1] * L)), (I * L)(*([-1] * L))
    hx, hy = (F * 20)(*([-1.0] * 20)), (F * 20)(*([-1.0] * 20))
    hist = (I * 2000)()
    ichos, penv, ierr, ncand = I(0), F(pen), I(-1), I(0)
    best, binw = F(0), F(0)
    nwork = max(1, (n - 1) * (nv + 10) + nv)
    lib.dolum_((I * len(x))(*x), (F * n)(*y), (I * n)(*wt), ctypes.byref(I(n)),
               ctypes.byref(I(nv)), ctypes.byref(I(nwork)), lst1, lst0, hx, hy,
               ctypes.byref(ichos), ctypes.byref(penv), ctypes.byref(ierr), ctypes.byref(ncand),
               ctypes.byref(I(mxterm)), (I * len(mxsize))(*mxsize), ctypes.byref(best), hist,
               ctypes.byref(binw), ctypes.byref(F(texp)), ctypes.byref(I(1 if survival else 0)))
    hull = []
    for i in range(20):
        if hx[i] < 1 or (i and hx[i] <= hx[i - 1]):
            break
        hull.append((int(hx[i]), hy[i]))
    def written(lst):
        out = []
        for v in lst:
            if v < 0:
                break
            out.append(v)
        return out
    return {"status": ierr.value, "chosen_size": ichos.value, "penalty": penv.value,
            "best": best.value, "bin_width": binw.value, "candidates": ncand.value,
            "lst1": written(lst1), "lst0": written(lst0), "hull": hull, "hist": list(hist)}


def term_sets(terms):
    return {frozenset(t) for t in terms}


# ---- tests --------------------------------------------------------------

class PlantedExpression(unittest.TestCase):
    WANTED = {frozenset({"smoker", "diabetic"}), frozenset({"obese"})}

    def check_found(self, path, *args):
        status, out, err = run_tool(path, "--json", *args)
        self.assertEqual(status, 0, err)
        doc = json.loads(out)
        self.assertEqual(term_sets(doc["model"]["terms"]), self.WANTED)
        return doc

    def test_default_search_finds_the_planted_expression(self):
        doc = self.check_found(fixture("planted_small.csv"), "--response", "y")
        status, text, err = run_tool(fixture("planted_small.csv"), "--response", "y")
        self.assertEqual(status, 0, err)
        self.assertIn("expression:  " + doc["model"]["expression"] + "\n", text)
        self.assertIn("complement:  " + doc["model"]["complement"] + "\n", text)
        # The complement names the same predictors, each under NOT.
        comp = doc["model"]["complement_terms"]
        self.assertEqual(set().union(*map(set, comp)), {"smoker", "diabetic", "obese"})
        self.assertEqual(doc["model"]["complement"].count("NOT "), sum(map(len, comp)))

    def test_names_follow_the_columns_when_they_are_reordered(self):
        doc = self.check_found(fixture("planted_small.csv"), "--response", "y", "--predictors",
                               "urban,obese,male,diabetic,exercise,smoker")
        self.assertEqual(doc["predictors"], ["urban", "obese", "male", "diabetic", "exercise", "smoker"])
        # lst1 numbers the predictors in the order given.
        names, terms, term = doc["predictors"], [], []
        for v in doc["lst1"][1:]:
            if v:
                term.append(names[v - 1])
            else:
                terms.append(term)
                term = []
        self.assertEqual(terms, doc["model"]["terms"])

    def test_bundled_example_is_recovered(self):
        doc = self.check_found(os.path.join(EXAMPLES, "planted.csv"), "--response", "sbp")
        self.assertEqual(doc["status"], 0)

    def test_quoted_fields_and_crlf_read_like_the_plain_file(self):
        # The quoted file holds the first 200 rows of the plain one.
        with open(fixture("planted_small.csv")) as f:
            plain = "".join(f.readlines()[:201])
        with TempCsv(plain) as path:
            _, out_plain, _ = run_tool(path, "--response", "y", "--json")
        status, out, err = run_tool(fixture("quoted_crlf.csv"), "--response", "y", "--json")
        self.assertEqual(status, 0, err)
        a, b = json.loads(out_plain), json.loads(out)
        self.assertEqual(b["predictors"], ["smoker, current", 'diabetic "type 2"', "obese", "male",
                                           "exercise", "urban"])
        for key in ("status", "lst1", "lst0", "hull", "hist", "best", "penalty", "candidates"):
            self.assertEqual(a[key], b[key], key)
        self.assertIn("`smoker, current`", b["model"]["expression"])


class JsonAgainstLibrary(unittest.TestCase):
    CASES = [
        # file, columns, settings passed to dolum_, extra options
        ("planted_small.csv", dict(response="y"), dict(mxterm=2, mxsize=[3, 1], pen=-1.0, texp=0.0), []),
        ("planted_small.csv", dict(response="y"), dict(mxterm=3, mxsize=[2, 2, 1], pen=-1.0, texp=0.0),
         ["--max-terms", "3", "--max-sizes", "2,2,1"]),
        ("planted_small.csv", dict(response="y"), dict(mxterm=2, mxsize=[2, 1], pen=0.25, texp=1.0),
         ["--max-sizes", "2,1", "--penalty", "0.25", "--balance", "1"]),
        ("survival_small.csv", dict(response="time", event="died", weight="w"),
         dict(mxterm=2, mxsize=[3, 1], pen=-1.0, texp=0.0), []),
        ("survival_small.csv", dict(response="time", event="died", weight="w"),
         dict(mxterm=1, mxsize=[1], pen=0.5, texp=0.5),
         ["--max-terms", "1", "--max-sizes", "1", "--penalty", "0.5", "--balance", "0.5"]),
    ]

    def test_every_output_matches_dolum(self):
        for name, cols, settings, extra in self.CASES:
            with self.subTest(name=name, extra=extra):
                path = fixture(name)
                args = ["--weight", cols["weight"]] if "weight" in cols else []
                if "event" in cols:
                    args += ["--time", cols["response"], "--event", cols["event"]]
                else:
                    args += ["--response", cols["response"]]
                status, out, err = run_tool(path, "--json", *args, *extra)
                self.assertEqual(status, 0, err)
                doc = json.loads(out)
                x, y, wt, n = read_numeric(path, cols["response"], doc["predictors"],
                                           cols.get("event"), cols.get("weight"))
                lib = call_dolum(x, y, wt, n, len(doc["predictors"]), "event" in cols, **settings)
                for key in ("status", "chosen_size", "penalty", "best", "bin_width", "candidates",
                            "lst1", "lst0"):
                    self.assertEqual(doc[key], lib[key], key)
                self.assertEqual([(h["size"], h["score"]) for h in doc["hull"]], lib["hull"])
                self.assertEqual([c for size in doc["hist"] for c in size], lib["hist"])
                self.assertEqual([h["chosen"] for h in doc["hull"]],
                                 [s == lib["chosen_size"] for s, _ in lib["hull"]])
                for h in doc["hull"]:
                    self.assertAlmostEqual(h["penalised"], h["score"] - lib["penalty"] * h["size"],
                                           delta=1e-5 * max(1.0, abs(h["score"])))
                self.assertEqual(doc["mode"], "survival" if "event" in cols else "regression")
                self.assertEqual(doc["settings"]["max_terms"], settings["mxterm"])
                self.assertEqual(doc["settings"]["max_sizes"], settings["mxsize"])

    def test_any_number_of_threads_gives_the_same_document(self):
        for name, cols, _, extra in self.CASES[1:4]:
            args = ["--time", cols["response"], "--event", cols["event"], "--weight", cols["weight"]] \
                if "event" in cols else ["--response", cols["response"]]
            docs = {}
            for threads in ("1", "2", "0"):
                status, out, err = run_tool(fixture(name), "--json", *args, *extra, "--threads", threads)
                self.assertEqual(status, 0, err)
                docs[threads] = json.loads(out)
                del docs[threads]["seconds"]
            with self.subTest(name=name, extra=extra):
                self.assertEqual(docs["2"], docs["1"])
                self.assertEqual(docs["0"], docs["1"])


class GroupSummaries(unittest.TestCase):
    def test_regression_groups_by_hand(self):
        # x splits the rows; the weight-0 row and the negative response are
        # left out, the row with x missing is in neither group.
        text = "y,x,w\n1,1,1\n2,1,1\n3,1,1\n10,0,1\n20,0,3\n99,0,0\n-5,1,1\n7,NA,1\n"
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--response", "y", "--weight", "w", "--json")
        self.assertEqual(status, 0, err)
        self.assertIn("1 row has a y below 0", err)
        doc = json.loads(out)
        ones, zeros = doc["groups"]
        self.assertEqual(doc["model"]["expression"], "x")
        self.assertEqual(doc["model"]["complement"], "NOT x")
        self.assertEqual((ones["rows"], ones["weight"], ones["mean"]), (3, 3, 2.0))
        self.assertEqual((zeros["rows"], zeros["weight"], zeros["mean"]), (2, 4, 17.5))
        self.assertEqual((doc["unclassified_rows"], doc["left_out_rows"]), (1, 2))

    def test_survival_medians_by_hand(self):
        # x = 1: events at 1, 2, 3, so the estimate falls to 1/3 at time 2.
        # x = 0: an event at 5 of 3 at risk, then censored: never below 2/3.
        text = "t,d,x\n1,1,1\n2,1,1\n3,1,1\n5,1,0\n6,0,0\n7,0,0\n"
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--time", "t", "--event", "d", "--json")
            _, report, _ = run_tool(path, "--time", "t", "--event", "d")
        self.assertEqual(status, 0, err)
        ones, zeros = json.loads(out)["groups"]
        self.assertEqual((ones["events"], ones["median_time"]), (3, 2.0))
        self.assertEqual((zeros["events"], zeros["median_time"]), (1, None))
        self.assertIn("not reached", report)


class SvgPlot(unittest.TestCase):
    def plot(self, path, *args):
        with tempfile.TemporaryDirectory() as d:
            svg = os.path.join(d, "out.svg")
            status, out, err = run_tool(path, "--plot", svg, "--json", *args)
            self.assertEqual(status, 0, err)
            return json.loads(out), ET.parse(svg).getroot()

    def test_hull_chosen_penalty_and_histogram_are_drawn(self):
        doc, root = self.plot(fixture("planted_small.csv"), "--response", "y")
        self.assertEqual(root.tag, SVG + "svg")
        circles = root.iter(SVG + "circle")
        classes = [c.get("class") for c in circles]
        self.assertEqual(classes.count("hull-point"), len(doc["hull"]))
        self.assertEqual(classes.count("chosen"), 1)
        self.assertEqual(len([e for e in root.iter(SVG + "line") if e.get("class") == "penalty"]), 1)
        bars = sum(1 for g in root.iter(SVG + "g") if g.get("class") == "histogram"
                   for _ in g.iter(SVG + "rect"))
        self.assertEqual(bars, sum(1 for size in doc["hist"] for c in size if c > 0))
        self.assertEqual(len(root.findall(SVG + "polyline")), 1)

    def test_survival_curves_are_those_of_the_group_table(self):
        path = fixture("survival_small.csv")
        doc, root = self.plot(path, "--time", "time", "--event", "died", "--weight", "w")
        with open(path, newline="") as f:
            rows = list(csv.DictReader(f))

        def holds(terms, value, row):
            return any(all(row[name] == value for name in term) for term in terms)

        # the rows of each group, put there by hand from the model's terms
        members = {1: [], 0: []}
        for row in rows:
            if row["w"] == "0":
                continue
            if holds(doc["model"]["terms"], "1", row):
                members[1].append(row)
            elif holds(doc["model"]["complement_terms"], "0", row):
                members[0].append(row)
        groups = {g.get("data-group"): g for g in root.iter(SVG + "g") if g.get("class") == "km"}
        self.assertEqual(sorted(groups), ["0", "1"])
        for table, code in zip(doc["groups"], (1, 0)):
            drawn = groups[str(code)]
            curve = drawn.find(SVG + "path")
            numbers = {k: [float(v) for v in curve.get("data-" + k).split()]
                       for k in ("time", "survival", "at-risk", "events", "censored")}
            self.assertEqual((int(drawn.get("data-rows")), int(drawn.get("data-weight")),
                              int(drawn.get("data-events"))),
                             (table["rows"], table["weight"], table["events"]))
            median = drawn.get("data-median")
            self.assertEqual(None if median == "none" else float(median), table["median_time"])
            # the weighted Kaplan-Meier estimate of the hand-made group
            times = sorted({float(r["time"]) for r in members[code]})
            at_risk, survival, expected = table["weight"], 1.0, []
            for t in times:
                here = [r for r in members[code] if float(r["time"]) == t]
                deaths = sum(int(r["w"]) for r in here if r["died"] == "1")
                if deaths:
                    survival *= 1 - deaths / at_risk
                expected.append((at_risk, deaths, survival))
                at_risk -= sum(int(r["w"]) for r in here)
            self.assertEqual(len(numbers["time"]), len(times))
            for k, t in enumerate(times):
                self.assertAlmostEqual(numbers["time"][k], t, places=5)
                self.assertEqual(numbers["at-risk"][k], expected[k][0])
                self.assertEqual(numbers["events"][k], expected[k][1])
                self.assertAlmostEqual(numbers["survival"][k], expected[k][2], places=12)
            risk_counts = {float(t.get("data-time")): int(t.text) for t in drawn.iter(SVG + "text")
                           if t.get("class") == "at-risk"}
            self.assertEqual(risk_counts[0.0], table["weight"])
            for t, count in risk_counts.items():
                self.assertEqual(count, sum(int(r["w"]) for r in members[code]
                                            if float(r["time"]) >= t - 1e-6))
        # regression pictures have no such panel
        _, root = self.plot(fixture("planted_small.csv"), "--response", "y")
        self.assertFalse([g for g in root.iter(SVG + "g") if g.get("class") == "km"])

    def test_markup_in_column_names_is_escaped(self):
        text = '"a&b<c>",y\n' + "".join("%d,%d\n" % (i % 2, 10 * (i % 2) + i % 3) for i in range(30))
        with TempCsv(text) as path:
            doc, root = self.plot(path, "--response", "y")
        self.assertEqual(root.find(SVG + "title").text, "boolsplit: `a&b<c>`")


class Progress(unittest.TestCase):
    def test_plan_goes_to_a_terminal_only(self):
        status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", stderr_tty=True)
        self.assertEqual(status, 0, err)
        # Six predictors, shapes (1), (1,1), (2,1), (3,1): 6 + 15 + 90 + 120
        # term sets in step 1, 6 single passes + 2 x 225; seven variables
        # later: 7 + 21 + 147 + 245 term sets, 189 of them with the derived
        # variable.
        self.assertIn("step 1:       231 term sets over 6 predictors, 456 scorings", err)
        self.assertIn("steps 2-11:   420 term sets each, 378 scorings", err)
        self.assertNotIn("Search plan", out)
        status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y")
        self.assertEqual(err, "")
        status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", "-q",
                                    stderr_tty=True)
        self.assertEqual(err, "")


class Interrupt(unittest.TestCase):
    """Ctrl-C during a long search: status 130, no report, the progress line
    cleared; on a terminal the line shows the step and its share done."""

    @classmethod
    def setUpClass(cls):
        cls.data = TempCsv(long_search_text())
        cls.path = cls.data.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.data.__exit__(None, None, None)

    def test_progress_line_then_interrupt_on_a_terminal(self):
        status, out, err = interrupt_tool(self.path, *LONG_SEARCH, stderr_tty=True)
        self.assertEqual((status, out), (130, ""), err)
        self.assertRegex(err, r"\r  step 1: \d+% of [\d,]+ candidates, [\d.]+ s elapsed")
        self.assertTrue(err.endswith("\r\x1b[Kboolsplit: interrupted\r\n"), err[-200:])

    def test_interrupt_without_a_terminal(self):
        for extra in ([], ["--json"]):
            with self.subTest(extra=extra):
                status, out, err = interrupt_tool(self.path, *LONG_SEARCH, *extra)
                self.assertEqual((status, out), (130, ""), err)
                # the plan of a long search, but no progress line
                self.assertTrue(err.endswith("\n\nboolsplit: interrupted\n"), err)
                self.assertNotIn("\r", err)


BASE = "y,a,b\n1.5,0,1\n2.5,1,0\n"
SURV = "t,d,a\n1,1,0\n2,0,1\n"
WIDE = ",".join("p%d" % i for i in range(40)) + ",y\n" + ",".join(["0"] * 40) + ",1\n"

BAD_INPUT = [
    # (what, file text, options, message parts)
    ("unknown response", BASE, ["--response", "z"], ['line 1: no column named "z"', "y, a, b"]),
    ("unknown predictor", BASE, ["--response", "y", "--predictors", "a,q"], ['no column named "q"']),
    ("duplicate name", "y,a,a\n1,0,1\n", ["--response", "y"],
     ["line 1, column 3 (a): duplicate column name: column 2"]),
    ("empty name", "y,,a\n1,0,1\n", ["--response", "y"], ["line 1, column 2: this column has no name"]),
    ("short record", "y,a,b\n1,0,1\n2,1\n", ["--response", "y"],
     ["line 3, column 3 (b): this record has 2 fields but the header has 3 columns"]),
    ("long record", "y,a,b\n1,0,1,1\n", ["--response", "y"], ["line 2, column 4: this record has more fields"]),
    ("predictor 2", "y,a,b\n1,0,1\n2,2,0\n", ["--response", "y"],
     ['line 3, column 2 (a): predictor value "2" is not 0, 1 or missing']),
    ("predictor word", "y,a,b\n1,0,yes\n", ["--response", "y"], ['line 2, column 3 (b): predictor value "yes"']),
    ("predictor fraction", "y,a\n1,0.5\n", ["--response", "y"], ['line 2, column 2 (a): predictor value "0.5"']),
    ("response word", "y,a\n1,0\nabc,1\n", ["--response", "y"],
     ['line 3, column 1 (y): response "abc" is not a number']),
    ("response empty", "y,a\n1,0\n,1\n", ["--response", "y"], ["line 3, column 1 (y): the response is missing"]),
    ("response NA", "a,y\n1,NA\n", ["--response", "y"], ["line 2, column 2 (y): the response is missing"]),
    ("response overflow", "y,a\n1e39,0\n", ["--response", "y"], ["line 2, column 1 (y)", "32-bit floats"]),
    ("time word", "t,d,a\n1,1,0\nsoon,0,1\n", ["--time", "t", "--event", "d"],
     ['line 3, column 1 (t): time "soon" is not a number']),
    ("time missing", "t,d,a\n.,1,0\n", ["--time", "t", "--event", "d"], ["line 2, column 1 (t): the time is missing"]),
    ("event 2", "t,d,a\n1,2,0\n", ["--time", "t", "--event", "d"], ['line 2, column 2 (d): event value "2" is not 0 or 1']),
    ("event missing", "t,d,a\n1,,0\n", ["--time", "t", "--event", "d"],
     ["line 2, column 2 (d): the event indicator is missing"]),
    ("weight negative", "y,w,a\n1,-1,0\n", ["--response", "y", "--weight", "w"],
     ['line 2, column 2 (w): weight "-1" is negative']),
    ("weight fraction", "y,w,a\n1,1,0\n1,1.5,0\n", ["--response", "y", "--weight", "w"],
     ['line 3, column 2 (w): weight "1.5" is not a whole number']),
    ("weight word", "y,w,a\n1,heavy,0\n", ["--response", "y", "--weight", "w"], ['weight "heavy" is not a number']),
    ("weight missing", "y,w,a\n1,NA,0\n", ["--response", "y", "--weight", "w"], ["line 2, column 2 (w): the weight is missing"]),
    ("weight total", "y,w,a\n1,2000000000,0\n1,2000000000,1\n", ["--response", "y", "--weight", "w"],
     ["line 3, column 2 (w): the weights add up to more than 2147483647"]),
    ("empty file", "", ["--response", "y"], ["the file is empty"]),
    ("blank lines only", "\ufeff\n  \r\n\n", ["--response", "y"], ["the file is empty"]),
    ("header only", "y,a\r\n", ["--response", "y"], ["no data rows"]),
    ("open quote", 'y,a\n1,"0\n2,1\n', ["--response", "y"], ["line 2, column 2: the quoted field opened here is never closed"]),
    ("text after quote", 'y,a\n1,"0"x\n', ["--response", "y"], ["line 2, column 2: unexpected text after the closing quote"]),
    ("line count after a quoted line break", '"y\nmore",a\n1,0\n2,5\n', ["--response", "y\nmore"],
     ['line 4, column 2 (a): predictor value "5"']),
    ("too many predictors for the sizes", WIDE, ["--response", "y", "--max-sizes", "10,1"],
     ["40 predictors are too many for terms of up to 10 members", "at most 34 predictors"]),
]

BAD_USAGE = [
    (["--response", "y", "--time", "a", "--event", "b"], "excludes"),
    ([], "give --response COL"),
    (["--time", "a"], "--event"),
    (["--response", "y", "--weight", "y"], 'column "y" is given to both --response and --weight'),
    (["--response", "y", "--predictors", "a,a"], 'predictor "a" is listed twice'),
    (["--response", "y", "--predictors", "y,a"], 'column "y" is given to --response'),
    (["--response", "y", "--max-sizes", "1,2"], "must not increase"),
    (["--response", "y", "--max-sizes", "2,0"], "at least 1"),
    (["--response", "y", "--max-terms", "11"], "from 1 to 10"),
    (["--response", "y", "--max-terms", "1", "--max-sizes", "2,1"], "lists 2 sizes"),
    (["--response", "y", "--balance", "-1"], "--balance"),
    (["--response", "y", "--penalty", "lots"], "--penalty"),
    (["--response", "y", "--plot", "/nonexistent-folder/p.svg"], "cannot write the plot"),
    (["--response", "y", "--threads", "-1"],
     '--threads must be a whole number from 0 (one thread per core) to 256; not "-1"'),
    (["--response", "y", "--threads", "two"], 'to 256; not "two"'),
    (["--response", "y", "--threads", "1.5"], 'to 256; not "1.5"'),
    (["--response", "y", "--threads", "257"], 'to 256; not "257"'),
    (["--response", "y", "--threads", ""], 'to 256; not ""'),
]


class BadInput(unittest.TestCase):
    def assert_refused(self, status, out, err, parts):
        self.assertEqual(status, 2, err)
        self.assertEqual(out, "")
        for part in parts:
            self.assertIn(part, err)

    def test_bad_files(self):
        for what, text, options, parts in BAD_INPUT:
            with self.subTest(what), TempCsv(text, "in.csv") as path:
                status, out, err = run_tool(path, *options)
                self.assert_refused(status, out, err, [path + ": "] + parts)
                status, out, err = run_tool(path, "--json", *options)
                self.assert_refused(status, out, err, parts)

    def test_bad_command_lines(self):
        for options, part in BAD_USAGE:
            with self.subTest(options=options), TempCsv(BASE) as path:
                self.assert_refused(*run_tool(path, *options), [part])

    def test_missing_file(self):
        self.assert_refused(*run_tool("/nonexistent/x.csv", "--response", "y"),
                            ["/nonexistent/x.csv: cannot open the file"])

    def test_penalty_too_large_for_the_data(self):
        self.assert_refused(*run_tool(fixture("planted_small.csv"), "--response", "y",
                                      "--penalty", "1e9"),
                            ["--penalty 1000000000 is too large for these data",
                             "the penalty may be at most"])


def main():
    global TOOL, LIBRARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--library", required=True)
    args, rest = parser.parse_known_args()
    TOOL, LIBRARY = os.path.abspath(args.tool), os.path.abspath(args.library)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
