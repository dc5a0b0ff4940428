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
import math
import os
import pty
import random
import re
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


# The floors off, for hand-made data sets of a few rows that the automatic
# floors (at least 5 of weight and 5 events in each group) leave without a
# split.
NO_FLOORS = ("--min-group", "0", "--min-events", "0")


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


def run_tool(*args, stderr_tty=False, stdin=None, **popen):
    """Runs `boolsplit search ARGS`; returns (status, stdout, stderr).
    ``stdin``: text for standard input; ``popen``: more subprocess.run
    arguments (a user, a resource limit)."""
    cmd = [TOOL, "search", *args]
    if not stderr_tty:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=600, input=stdin,
                           errors="replace", **popen)
        return p.returncode, p.stdout, p.stderr
    master, slave = pty.openpty()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=slave, text=True)
    os.close(slave)
    out = p.stdout.read()
    p.stdout.close()
    err = read_terminal(master)
    os.close(master)
    return p.wait(timeout=600), out, err.decode()


def run_predict(*args, stdin=None):
    """Runs `boolsplit predict ARGS`; returns (status, stdout, stderr)."""
    p = subprocess.run([TOOL, "predict", *args], capture_output=True, text=True, timeout=600,
                       input=stdin, errors="replace")
    return p.returncode, p.stdout, p.stderr


def predicted(out):
    """The (group, reason) pairs of predict's CSV, in row order."""
    rows = list(csv.reader(out.splitlines()))
    assert rows[0] == ["group", "reason"], rows[0]
    return [(int(g) if g else -1, reason) for g, reason in rows[1:]]


def import_python_package(case):
    """The Python package on the built library, or skips `case`."""
    os.environ["BOOLSPLIT_LIBRARY"] = os.path.abspath(LIBRARY)
    sys.path.insert(0, os.path.join(HERE, "..", "..", "bindings", "python"))
    try:
        import boolsplit
    except ImportError as e:  # pragma: no cover - the package is part of the tree
        case.skipTest("the Python package cannot be imported: %s" % e)
    finally:
        sys.path.pop(0)
    return boolsplit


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


def interrupt_tool(path, *args, stderr_tty=False, until=b"% of"):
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
    seen = read_terminal(master, until=until)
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


class CsvCase(unittest.TestCase):
    """Tests that share one CSV file, of the text TEXT() gives, at self.path."""

    TEXT = None

    @classmethod
    def setUpClass(cls):
        cls.data = TempCsv(cls.TEXT())
        cls.path = cls.data.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.data.__exit__(None, None, None)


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


def as_searched(y, wt, survival):
    """The response as the search receives it: a regression response is
    shifted to a minimum of 0 over the rows with a weight (the fixtures'
    spread needs no power of two); times stay as they are."""
    if survival:
        return y
    lowest = min(v for v, w in zip(y, wt) if w > 0)
    return [v - lowest for v in y]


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
        self.assertIn('"smoker, current"', b["model"]["expression"])

    def test_logical_spellings_and_spaced_lists_read_like_the_plain_file(self):
        # R's write.csv writes logical columns as TRUE/FALSE; the 0/1 columns
        # (the weights aside) spelt so must search exactly like the plain file.
        def spelt(path, columns, one, zero):
            with open(path, newline="") as f:
                rows = list(csv.reader(f))
            keep = [i for i, h in enumerate(rows[0]) if h in columns]
            for r in rows[1:]:
                for i in keep:
                    r[i] = {"1": one, "0": zero}.get(r[i], r[i])
            return "\n".join(",".join(r) for r in rows) + "\n"
        planted = ["smoker", "diabetic", "obese", "male", "exercise", "urban"]
        survival = ["died", "anemia", "stage3", "smoker", "male", "statins"]
        for what, name, columns, args in [
                ("regression", "planted_small.csv", planted,
                 ["--response", "y", "--predictors", " smoker ,diabetic, obese,male ,exercise,\turban"]),
                ("survival", "survival_small.csv", survival,
                 ["--time", "time", "--event", "died", "--weight", "w", "--predictors",
                  "anemia, stage3, smoker, male, statins"])]:
            _, plain, _ = run_tool(fixture(name), "--json", "-q",
                                   *[a.replace(" ", "").replace("\t", "") for a in args])
            for one, zero in (("TRUE", "FALSE"), ("true", "false")):
                with self.subTest(what, spelling=one), \
                        TempCsv(spelt(fixture(name), columns, one, zero)) as path:
                    status, out, err = run_tool(path, "--json", "-q", *args)
                    self.assertEqual(status, 0, err)
                    a, b = json.loads(plain), json.loads(out)
                    for key in ("predictors", "lst1", "lst0", "hull", "hist", "best", "groups",
                                "neither"):
                        self.assertEqual(a[key], b[key], key)

    def test_names_that_are_not_plain_are_written_as_json_strings(self):
        # smoker, diabetic and obese renamed: the expression must read back
        # as the same three names, whatever they hold.
        names = {"smoker": 'smoker "now"', "diabetic": "AND", "obese": "(x) OR \\y"}
        with open(fixture("planted_small.csv")) as f:
            header, rest = f.read().split("\n", 1)
        header = ",".join('"' + names[h].replace('"', '""') + '"' if h in names else h
                          for h in header.split(","))
        with TempCsv(header + "\n" + rest) as path:
            status, out, err = run_tool(path, "--response", "y", "--json")
        self.assertEqual(status, 0, err)
        model = json.loads(out)["model"]
        self.assertEqual(term_sets(model["terms"]),
                         {frozenset({'smoker "now"', "AND"}), frozenset({"(x) OR \\y"})})
        quoted = {'smoker "now"': r'"smoker \"now\""', "AND": '"AND"', "(x) OR \\y": r'"(x) OR \\y"'}
        self.assertEqual({json.loads(q) for q in quoted.values()}, set(quoted))
        expected = " OR ".join(("(%s)" if len(t) > 1 else "%s") % " AND ".join(quoted[m] for m in t)
                               for t in model["terms"])
        self.assertEqual(model["expression"], expected)


class ShownNames(unittest.TestCase):
    """Names and values with control bytes or characters that do not show
    are printed escaped everywhere: the text report, the messages, the plot
    (still valid XML); the JSON holds them as they are."""

    CASES = [
        # (raw text, as printed)
        ("sm\x1b[31moker", "sm\\x1b[31moker"),
        ("smo\nker", "smo\\nker"),
        ("smo\tker", "smo\\tker"),
        ("smo\u00a0ker", "smo\\u00a0ker"),
        ("\ufeffsmoker", "\\ufeffsmoker"),
        ("smo\u200bker", "smo\\u200bker"),
        ("smo\u202eker", "smo\\u202eker"),
        ("smo\x7f\x01ker", "smo\\x7f\\x01ker"),
    ]
    RAW = re.compile("[\x00-\x08\x0b-\x1f\x7f-\xa0\u00ad\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff]")

    def renamed(self, name):
        with open(fixture("planted_small.csv")) as f:
            header, rest = f.read().split("\n", 1)
        quote = lambda s: '"' + s.replace('"', '""') + '"'  # noqa: E731
        return header.replace("smoker", quote(name), 1).replace(",y", "," + quote("y" + name)) \
            + "\n" + rest, "y" + name

    def test_every_output_escapes_the_name(self):
        for raw, shown in self.CASES:
            text, response = self.renamed(raw)
            with self.subTest(shown=shown), TempCsv(text) as path, tempfile.TemporaryDirectory() as d:
                svg = os.path.join(d, "p.svg")
                status, report, err = run_tool(path, "--response", response, "--plot", svg, "-q",
                                               "--cv", "2")
                self.assertEqual(status, 0, err)
                self.assertIsNone(self.RAW.search(report), repr(report[:300]))
                self.assertIn("(response: y%s)" % shown, report)
                self.assertIn("mean y" + shown, report)
                # the plot is XML still, its title the printed form
                title = ET.parse(svg).getroot().find(SVG + "title").text
                self.assertIn("AND diabetic) OR obese", title)
                self.assertIsNone(self.RAW.search(title), repr(title))
                # the JSON document holds the name itself
                status, out, err = run_tool(path, "--response", response, "--json", "-q")
                self.assertIn(raw, json.loads(out)["predictors"])
                # the list of columns of a message, and a value in a message
                status, out, err = run_tool(path, "--response", "nothing" + raw)
                self.assertEqual(status, 2)
                self.assertIsNone(self.RAW.search(err), repr(err))
                self.assertIn('no column named "nothing%s"' % shown, err)
                self.assertIn("the columns are: " + shown + ", diabetic", err)
                bad = "y,a\n1,0\n2,%s\n" % raw.replace("\n", " ").replace("\r", " ")
                with TempCsv(bad) as bad_path:
                    status, out, err = run_tool(bad_path, "--response", "y")
                self.assertIsNone(self.RAW.search(err), repr(err))
                self.assertIn('predictor value "%s"' % shown.replace("\\n", " "), err)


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
                y = as_searched(y, wt, "event" in cols)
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
        # x splits the rows; -5 is a value (the search sees y + 5), the
        # weight-0 row and the row with x missing are in neither group.
        text = "y,x,w\n1,1,1\n2,1,1\n3,1,1\n10,0,1\n20,0,3\n99,0,0\n-5,1,1\n7,NA,1\n"
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--response", "y", "--weight", "w", "--json",
                                        *NO_FLOORS)
        self.assertEqual(status, 0, err)
        # a negative response is an ordinary value: nothing to note
        self.assertEqual(err, "")
        doc = json.loads(out)
        ones, zeros = doc["groups"]
        self.assertEqual(doc["model"]["expression"], "x")
        self.assertEqual(doc["model"]["complement"], "NOT x")
        self.assertEqual((ones["rows"], ones["weight"], ones["mean"]), (4, 4, 0.25))
        self.assertEqual((zeros["rows"], zeros["weight"], zeros["mean"]), (2, 4, 17.5))
        self.assertEqual(doc["neither"], {"missing_predictor": 1, "zero_weight": 1,
                                          "missing_response": 0})
        self.assertEqual(doc["response_shift"], -5.0)
        # (1/2)(1/2)(17.5 - 0.25)^2, as the search scored it
        self.assertAlmostEqual(doc["groups_score"], 0.25 * 17.25 ** 2, places=9)
        self.assertAlmostEqual(doc["hull"][0]["score"], doc["groups_score"], places=4)

    def test_groups_are_the_scored_groups_with_missing_values(self):
        # Cells of the predictors blanked in a pattern: the groups printed
        # leave out every row that misses a predictor of the model, and they
        # give back the score of the chosen model.
        for name, mode in (("planted_small.csv", ["--response", "y"]),
                           ("survival_small.csv", ["--time", "time", "--event", "died",
                                                   "--weight", "w"])):
            with open(fixture(name), newline="") as f:
                rows = list(csv.reader(f))
            header = rows[0]
            blanked = [header]
            for i, row in enumerate(rows[1:]):
                row = list(row)
                for j, col in enumerate(header):
                    if col not in ("y", "time", "died", "w") and (i * 7 + j * 3) % 11 == 0:
                        row[j] = "NA"
                blanked.append(row)
            text = "\n".join(",".join(r) for r in blanked) + "\n"
            with self.subTest(name), TempCsv(text) as path:
                status, out, err = run_tool(path, "--json", *mode)
                self.assertEqual(status, 0, err)
                doc = json.loads(out)
                chosen = [h for h in doc["hull"] if h["chosen"]][0]
                self.assertAlmostEqual(doc["groups_score"], chosen["score"],
                                       delta=2e-5 * chosen["score"])
                ones, zeros = doc["groups"]
                self.assertGreater(doc["neither"]["missing_predictor"], 0)
                self.assertEqual(ones["rows"] + zeros["rows"] + sum(doc["neither"].values()),
                                 len(rows) - 1)
                _, report, _ = run_tool(path, *mode)
                self.assertIn("in neither group", report)
                self.assertIn("(missing a predictor the model names)", report)

    def test_units_do_not_change_the_model(self):
        with open(fixture("planted_small.csv"), newline="") as f:
            rows = list(csv.reader(f))
        status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", "--json")
        base = json.loads(out)
        for scale, shift in ((1e18, 0.0), (1e-18, 0.0), (1e-12, 0.0), (1.0, -60.0)):
            text = ",".join(rows[0]) + "\n" + "".join(
                ",".join(r[:-1] + [repr(float(r[-1]) * scale + shift)]) + "\n" for r in rows[1:])
            with self.subTest(scale=scale, shift=shift), TempCsv(text) as path:
                status, out, err = run_tool(path, "--response", "y", "--json")
                self.assertEqual(status, 0, err)
                doc = json.loads(out)
                self.assertEqual(doc["model"], base["model"])
                self.assertEqual(doc["chosen_size"], base["chosen_size"])
                for a, b in zip(base["hull"], doc["hull"]):
                    self.assertAlmostEqual(b["score"] / scale ** 2, a["score"],
                                           delta=1e-5 * a["score"])
                self.assertAlmostEqual(doc["penalty"] / scale ** 2, base["penalty"],
                                       delta=1e-5 * base["penalty"])
                mean = base["groups"][0]["mean"] * scale + shift
                self.assertAlmostEqual(doc["groups"][0]["mean"], mean, delta=1e-6 * abs(mean))

    def test_no_split_found_for_a_constant_response(self):
        text = "y,a,b\n" + "".join("4,%d,%d\n" % (i % 2, i % 3 == 0) for i in range(20))
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--response", "y", "--json")
            _, report, _ = run_tool(path, "--response", "y")
        self.assertEqual(status, 0, err)
        doc = json.loads(out)
        self.assertEqual((doc["split_found"], doc["model"], doc["groups"]), (False, None, []))
        self.assertIn("No split found", report)
        self.assertNotIn("expression:", report)

    def test_median_at_exactly_one_half_is_the_midpoint(self):
        # x = 1: events at 1, 2, 3, 4: the estimate is 1/2 from 2 to 3.
        text = "t,d,x\n1,1,1\n2,1,1\n3,1,1\n4,1,1\n5,0,0\n6,1,0\n7,0,0\n"
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--time", "t", "--event", "d", "--json",
                                        *NO_FLOORS)
        self.assertEqual(status, 0, err)
        ones, zeros = json.loads(out)["groups"]
        self.assertEqual(ones["median_time"], 2.5)

    def test_large_weights_keep_the_columns_apart(self):
        text = "y,x,w\n1,1,2000000000\n2,1,1\n30,0,100000000\n40,0,7\n-1,1,1\n5,NA,1\n"
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--response", "y", "--weight", "w", *NO_FLOORS)
        self.assertEqual(status, 0, err)
        table = out.split("\n\n")[2].splitlines()
        self.assertEqual(table[0].split(), ["group", "rows", "weight", "mean", "y"])
        cells = [line[2:].split("  ") for line in table[1:3]]
        self.assertEqual([[c.strip() for c in row if c.strip()] for row in cells],
                         [["expression true", "3", "2,000,000,002", "1.000000"],
                          ["complement true", "2", "100,000,007", "30.0000"]])
        # Right-aligned columns end in the same place on every line.
        self.assertEqual(len({len(line) for line in table[:3]}), 1, table)

    def test_survival_medians_by_hand(self):
        # x = 1: events at 1, 2, 3, so the estimate falls to 1/3 at time 2.
        # x = 0: an event at 5 of 3 at risk, then censored: never below 2/3.
        text = "t,d,x\n1,1,1\n2,1,1\n3,1,1\n5,1,0\n6,0,0\n7,0,0\n"
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--time", "t", "--event", "d", "--json",
                                        *NO_FLOORS)
            _, report, _ = run_tool(path, "--time", "t", "--event", "d", *NO_FLOORS)
        self.assertEqual(status, 0, err)
        ones, zeros = json.loads(out)["groups"]
        self.assertEqual((ones["events"], ones["median_time"]), (3, 2.0))
        self.assertEqual((zeros["events"], zeros["median_time"]), (1, None))
        self.assertIn("not reached", report)


def planted_offset_text(offset, n=240, seed=11):
    """A planted split of size 2 ((a AND b) OR c adds 2 to y) whose
    responses are quarters, so that y + offset is exact in a double for
    every offset up to 1e15 and the file holds the same differences."""
    rng = random.Random(seed)
    lines = ["a,b,c,d,y"]
    for _ in range(n):
        x = [rng.randint(0, 1) for _ in range(4)]
        y = (2.0 if (x[0] and x[1]) or x[2] else 0.0) + rng.choice((0, 0.25, 0.5, 0.75, 1.0))
        lines.append(",".join(map(str, x)) + "," + repr(y + offset))
    return "\n".join(lines) + "\n"


class ResponseOffsets(unittest.TestCase):
    """A response's offset is no part of its signal: the search sees every
    regression response shifted to a minimum of 0."""

    def test_an_offset_changes_nothing_but_the_means(self):
        docs = {}
        for offset in (0.0, 1e8, -1e8, 1e9, -1e9, 1e15, -1e15):
            with self.subTest(offset=offset), TempCsv(planted_offset_text(offset)) as path:
                status, out, err = run_tool(path, "--response", "y", "--json")
                self.assertEqual((status, err), (0, ""))
                docs[offset] = doc = json.loads(out)
                _, text, _ = run_tool(path, "--response", "y")
                self.assertIn("expression:  (a AND b) OR c\n", text)
                base = docs[0.0]
                self.assertEqual(doc["response_shift"], base["response_shift"] + offset)
                # the search sees the same floats: the same numbers, bit for bit
                for key in ("model", "hull", "best", "penalty", "bin_width", "hist", "lst1",
                            "lst0", "neither", "chosen_size", "candidates"):
                    self.assertEqual(doc[key], base[key], key)
                # the groups' score is worked out from the file's values
                self.assertAlmostEqual(doc["groups_score"], base["groups_score"],
                                       delta=1e-6 * base["groups_score"])
                for g, h in zip(doc["groups"], base["groups"]):
                    self.assertEqual((g["rows"], g["weight"]), (h["rows"], h["weight"]))
                    self.assertAlmostEqual(g["mean"], h["mean"] + offset,
                                           delta=2.5e-16 * abs(offset) + 1e-9)
        self.assertEqual(docs[0.0]["model"]["size"], 3)

    def test_responses_the_floats_cannot_tell_apart_are_noted(self):
        # 1 + k 1e-9: distinct doubles, but the floats of their shifted
        # values keep about one in eight of them apart.
        text = "y,a\n" + "".join("%r,%d\n" % (1 + k * 1e-9 + 3 * (k % 2), k % 2)
                                 for k in range(200))
        with TempCsv(text) as path:
            status, out, err = run_tool(path, "--response", "y")
        self.assertEqual(status, 0, err)
        self.assertIn("expression:  a\n", out)
        self.assertRegex(err, r"^boolsplit: note: 200 distinct responses become \d+ distinct values "
                              r"in the search's 32-bit floats")


class OptionsTable(unittest.TestCase):
    """tests/options_table.json, the library's reading of the options and
    its refusals, through the command line: the same reading of the term
    sizes, the same refusal text after the option's name."""

    # The table's options as the tool spells them ("--opt=value", so that
    # a negative value is not taken for an option).
    SPELLING = {"penalty": "--penalty", "balance": "--balance", "threads": "--threads",
                "permutations": "--permutations", "folds": "--cv"}
    # A text for the table's non-finite numbers.
    NUMBER = {"NaN": "nan", "Infinity": "inf", "-Infinity": "-inf"}

    def data(self, nv, rows):
        rng = random.Random(nv)
        header = ",".join(["p%d" % j for j in range(nv)] + ["y"])
        lines = [",".join([str(rng.randint(0, 1)) for _ in range(nv)] + ["%.2f" % rng.random()])
                 for _ in range(rows)]
        return TempCsv(header + "\n" + "\n".join(lines) + "\n")

    def test_the_table(self):
        with open(os.path.join(HERE, "..", "options_table.json")) as f:
            cases = json.load(f)["cases"]
        for case in cases:
            nv = case.get("nv", 10)
            if "size" in case or "bootstrap" in case or nv < 1:
                # the tool has no --size or --bootstrap, and a file without
                # predictors is refused on reading it
                continue
            args = ["--response", "y", "-q", "--json", "--max-terms=%d" % case["max_terms"]]
            if case["max_sizes"]:
                args.append("--max-sizes=" + ",".join(map(str, case["max_sizes"])))
            for key, option in self.SPELLING.items():
                if key in case:
                    value = case[key]
                    args.append("%s=%s" % (option, self.NUMBER.get(value, repr(value))))
            # A whole search where it is quick; else one usable row, which
            # the library refuses only after the options pass.
            quick = nv == 10 and not case.get("permutations") and not case.get("folds")
            with self.subTest(case["about"]), self.data(nv, 16 if quick else 1) as path:
                status, out, err = run_tool(path, *args)
                if "refusal" in case:
                    self.assertEqual((status, out), (2, ""), err)
                    self.assertIn(": " + case["refusal"] + "\n", err)
                elif quick:
                    self.assertEqual(status, 0, err)
                    settings = json.loads(out)["settings"]
                    self.assertEqual(settings["max_terms"], case["max_terms"])
                    self.assertEqual(settings["max_sizes"], case["reading"])
                else:
                    self.assertEqual((status, out), (2, ""), err)
                    self.assertIn("only one row has both a weight above 0 and a response", err)


class SameGroupsAsThePythonPackage(unittest.TestCase):
    """The tool and the Python package (bindings/python, on the same
    library) report the same groups on data with missing values, negative
    responses and missing responses."""

    def python_search(self, *args, **kwargs):
        os.environ["BOOLSPLIT_LIBRARY"] = os.path.abspath(LIBRARY)
        sys.path.insert(0, os.path.join(HERE, "..", "..", "bindings", "python"))
        try:
            import boolsplit
        except ImportError as e:  # pragma: no cover - the package is part of the tree
            self.skipTest("the Python package cannot be imported: %s" % e)
        finally:
            sys.path.pop(0)
        import warnings
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return boolsplit.search(*args, **kwargs)

    def test_groups_agree(self):
        import random
        rng = random.Random(5)
        n = 240
        rows = [[rng.randint(0, 1) for _ in range(5)] for _ in range(n)]
        for r in rows:
            for j in range(5):
                if rng.random() < 0.08:
                    r[j] = -1
        high = [(r[0] == 1 and r[1] == 1) or r[3] == 1 for r in rows]
        y = [(2.0 if h else -1.0) + rng.gauss(0, 1) for h in high]
        y[7] = None
        time = [round(rng.expovariate(3.0 if h else 1.0), 4) + 0.001 for h in high]
        event = [1 if rng.random() < 0.8 else 0 for _ in rows]
        wt = [rng.choice((0, 1, 1, 2)) for _ in rows]
        names = ["a", "b", "c", "p", "q"]
        text = "y,t,d,w," + ",".join(names) + "\n" + "".join(
            "%s,%r,%d,%d,%s\n" % ("NA" if v is None else repr(v), t, e, w,
                                  ",".join("NA" if x == -1 else str(x) for x in r))
            for v, t, e, w, r in zip(y, time, event, wt, rows))
        with TempCsv(text) as path:
            for mode, cli_args, kwargs in (
                    ("regression", ["--response", "y", "--predictors", "a,b,c,p,q"],
                     dict(y=y)),
                    ("survival", ["--time", "t", "--event", "d", "--predictors", "a,b,c,p,q"],
                     dict(time=time, event=event))):
                with self.subTest(mode):
                    status, out, err = run_tool(path, "--json", "--weight", "w", *cli_args)
                    self.assertEqual(status, 0, err)
                    doc = json.loads(out)
                    res = self.python_search(rows, weights=wt, names=names, **kwargs)
                    mine = res.to_dict()
                    self.assertEqual(mine["model"]["expression"], doc["model"]["expression"])
                    self.assertEqual(mine["neither"], doc["neither"])
                    self.assertEqual(mine["groups_score"], doc["groups_score"])
                    for a, b in zip(mine["groups"], doc["groups"]):
                        for key in ("rows", "weight", "mean", "events", "median_time"):
                            self.assertEqual(a.get(key), b.get(key), key)
                    self.assertGreater(doc["neither"]["missing_predictor"], 0)


def missing_values_data(seed=5, n=240):
    """Rows of five 0/1 predictors with about 8% missing (-1) and a response
    planted on (a AND b) OR p."""
    rng = random.Random(seed)
    rows = [[rng.randint(0, 1) for _ in range(5)] for _ in range(n)]
    for r in rows:
        for j in range(5):
            if rng.random() < 0.08:
                r[j] = -1
    y = [(2.0 if (r[0] == 1 and r[1] == 1) or r[3] == 1 else -1.0) + rng.gauss(0, 1) for r in rows]
    return rows, y


class Predict(unittest.TestCase):
    """`boolsplit predict MODEL.json DATA.csv`: the saved model applied to
    rows found by column name."""

    NAMES = ["a", "b", "c", "p", "q"]
    MISSING = ("NA", "", "-1", ".")

    def neither_text(self):
        lib = ctypes.CDLL(LIBRARY)
        lib.boolsplit_neither_text.restype = ctypes.c_char_p
        return lib.boolsplit_neither_text(-1).decode()

    def saved_search(self, d, rows, y, *args):
        """Searches rows and y (written with NA for missing) and saves the
        --json report; returns its path and document."""
        text = "y," + ",".join(self.NAMES) + "\n" + "".join(
            "%r,%s\n" % (v, ",".join("NA" if x == -1 else str(x) for x in r)) for v, r in zip(y, rows))
        data = os.path.join(d, "train.csv")
        with open(data, "w") as f:
            f.write(text)
        status, out, err = run_tool(data, "--json", "-q", "--response", "y", *args)
        self.assertEqual(status, 0, err)
        model = os.path.join(d, "model.json")
        with open(model, "w") as f:
            f.write(out)
        return data, model, json.loads(out)

    def new_data(self, d, rows):
        """The rows under shuffled columns with an extra one and every
        spelling of a missing value."""
        order = ["q", "extra", "p", "c", "b", "a"]
        lines = [",".join(order)]
        for i, r in enumerate(rows):
            value = dict(zip(self.NAMES, r), extra=7)
            lines.append(",".join(self.MISSING[i % 4] if value[k] == -1 else str(value[k])
                                  for k in order))
        path = os.path.join(d, "new.csv")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def test_groups_are_the_fits_and_the_python_packages(self):
        rows, y = missing_values_data()
        with tempfile.TemporaryDirectory() as d:
            data, model, doc = self.saved_search(d, rows, y)
            status, out, err = run_predict(model, self.new_data(d, rows))
            self.assertEqual(status, 0, err)
            groups = predicted(out)
            self.assertEqual(len(groups), len(rows))
            # On the training rows (no weights, no missing response): the fit's groups.
            counts = {g: sum(1 for x, _ in groups if x == g) for g in (1, 0, -1)}
            self.assertEqual((counts[1], counts[0], counts[-1]),
                             (doc["groups"][0]["rows"], doc["groups"][1]["rows"],
                              doc["neither"]["missing_predictor"]))
            self.assertGreater(counts[-1], 0)
            self.assertEqual({r for g, r in groups if g == -1}, {self.neither_text()})
            self.assertEqual({r for g, r in groups if g != -1}, {""})
            # Standard input and --output give the same text.
            with open(self.new_data(d, rows)) as f:
                self.assertEqual(run_predict(model, "-", stdin=f.read())[1], out)
            target = os.path.join(d, "groups.csv")
            self.assertEqual(run_predict(model, self.new_data(d, rows), "--output", target)[:2], (0, ""))
            with open(target) as f:
                self.assertEqual(f.read(), out)
            # Every size of the report against the package's model of that size.
            boolsplit = import_python_package(self)
            import warnings
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                res = boolsplit.search(rows, y, names=self.NAMES, cv=2)
            self.assertEqual([g for g, _ in groups], res.evaluate(rows))
            self.assertEqual([m["size"] for m in doc["models"]], [s.size for s in res.sizes])
            for row in res.sizes:
                with self.subTest(size=row.size):
                    status, out, err = run_predict(model, self.new_data(d, rows),
                                                   "--size", str(row.size))
                    self.assertEqual(status, 0, err)
                    self.assertEqual([g for g, _ in predicted(out)], row.model.evaluate(rows))

    def test_bad_reports_data_and_options(self):
        rows, y = missing_values_data()
        with tempfile.TemporaryDirectory() as d:
            data, model, doc = self.saved_search(d, rows, y)
            sizes = ", ".join(str(m["size"]) for m in doc["models"])
            named = doc["model"]["terms"][0][0]
            without = os.path.join(d, "without.csv")
            keep = [n for n in self.NAMES if n != named]
            with open(without, "w") as f:
                f.write(",".join(keep) + "\n" + ",".join("0" for _ in keep) + "\n")
            bad_value = os.path.join(d, "bad.csv")
            with open(bad_value, "w") as f:
                f.write(",".join(self.NAMES) + "\n0,0,0,0,0\n" + ",".join("2" for _ in self.NAMES) + "\n")
            not_json = os.path.join(d, "not.json")
            with open(not_json, "w") as f:
                f.write("y,a\n1,0\n")
            constant = os.path.join(d, "constant.csv")
            with open(constant, "w") as f:
                f.write("y,a,b\n" + "5,0,1\n5,1,0\n5,1,1\n")
            no_model = os.path.join(d, "none.json")
            with open(no_model, "w") as f:
                f.write(run_tool(constant, "--json", "-q", "--response", "y")[1])
            for what, args, status, part in [
                    ("size not saved", [model, data, "--size", "19"], 2,
                     "--size: the report has no model of size 19 (its sizes: %s)" % sizes),
                    ("size in hexadecimal", [model, data, "--size", "0x2"], 2,
                     '--size: "0x2" is not a whole number'),
                    ("size a word", [model, data, "--size", "two"], 2, '--size: "two" is not a whole number'),
                    ("model predictor missing", [model, without], 2,
                     'line 1: no column named "%s" (a predictor of the model)' % named),
                    ("bad predictor value", [model, bad_value], 2,
                     'line 3, column %d (%s): predictor value "2" is not 0, 1 or missing'
                     % (self.NAMES.index(named) + 1, named)),
                    ("not a report", [not_json, data], 2, "this is not a JSON document"),
                    ("no model", [no_model, data], 2, "the report holds no model"),
                    ("missing report", [os.path.join(d, "gone.json"), data], 2, "gone.json: no such file"),
                    ("both on standard input", ["-", "-"], 2, "cannot both come from standard input"),
                    ("output onto the data", [model, data, "--output", data], 2,
                     "--output %s is the input file" % data),
                    ("output folder missing", [model, data, "--output", os.path.join(d, "no", "g.csv")], 2,
                     "cannot write the groups to"),
                    ("no data file", [model], 2, "DATA.csv is required")]:
                with self.subTest(what):
                    before = folder_state(d)
                    code, out, err = run_predict(*args)
                    self.assertEqual((code, out), (status, ""), err)
                    self.assertIn(part, err)
                    self.assertEqual(folder_state(d), before)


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
        self.assertEqual(len(list(root.iter(SVG + "polyline"))), 1)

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
        self.assertEqual(root.find(SVG + "title").text, 'boolsplit: "a&b<c>"')

    def test_a_long_title_is_wrapped_and_bars_stay_in_their_column(self):
        # Ten long names and no penalty: a long expression over many sizes.
        names = ["predictor_with_a_rather_long_name_%02d" % k for k in range(10)]
        rows = ["%s,%s" % (",".join(str((i >> k) & 1) for k in range(10)), (i * 7919) % 101)
                for i in range(300)]
        with TempCsv(",".join(names) + ",y\n" + "\n".join(rows) + "\n") as path:
            doc, root = self.plot(path, "--response", "y", "--penalty", "0", "--max-terms", "3",
                                  "--max-sizes", "3,2,2")
        title = root.find(SVG + "title").text
        self.assertGreater(len(title), 200)
        lines = [t.text for t in root.iter(SVG + "tspan")]
        self.assertGreater(len(lines), 1)
        self.assertEqual(" ".join(lines), title)
        for line in lines:
            self.assertLessEqual(len(line), 105, line)
        self.assertEqual(float(root.get("height")), 490 + 19 * (len(lines) - 1))
        # Columns of the histogram: 380 points shared by the sizes shown.
        sizes = max(max(h["size"] for h in doc["hull"]),
                    max(s + 1 for s, row in enumerate(doc["hist"]) if any(row)))
        column = 380 / sizes
        for g in root.iter(SVG + "g"):
            if g.get("class") != "histogram":
                continue
            size = int(g.find(SVG + "title").text.split()[1].rstrip(":"))
            centre = 540 + (size - 0.5) * column
            for bar in g.iter(SVG + "rect"):
                left, width = float(bar.get("x")), float(bar.get("width"))
                self.assertLessEqual(width, 0.8 * column + 0.02)
                self.assertAlmostEqual(left + width / 2, centre, delta=0.02)
        # A name longer than a line is set smaller, and cut past half the size.
        for length, cut in ((150, False), (400, True)):
            text = "x" * length + ",y\n" + "".join("%d,%d\n" % (i % 2, 10 * (i % 2) + i % 3)
                                                   for i in range(30))
            with TempCsv(text) as path:
                _, small = self.plot(path, "--response", "y")
            (span,) = small.iter(SVG + "tspan")
            self.assertEqual(span.text.endswith("\u2026"), cut)
            self.assertLessEqual(len(span.text), 210)
            self.assertGreaterEqual(float(span.get("font-size")), 7.5)
            self.assertEqual(small.find(SVG + "title").text, "boolsplit: " + "x" * length)
        key = [g for g in root.iter(SVG + "g") if g.get("class") == "width-key"]
        self.assertEqual(len(key), 1)
        most = max(c for row in doc["hist"] for c in row)
        self.assertIn("{:,}".format(most), [t.text for t in key[0].iter(SVG + "text")])


class Progress(unittest.TestCase):
    def test_plan_goes_to_a_terminal_only(self):
        status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", stderr_tty=True)
        self.assertEqual(status, 0, err)
        # Six predictors, shapes (1), (1,1), (2,1), (3,1): 6 + 15 + 15 x 4 +
        # 20 x 3 candidates in step 1 (the single outside the larger term),
        # 6 single passes + 2 x 135; seven variables later: 7 + 21 + 21 x 5
        # + 35 x 4 = 273 candidates, 132 of them with the derived variable.
        self.assertIn("step 1:       141 candidates over 6 predictors, 276 scorings", err)
        self.assertIn("steps 2-11:   132 candidates each (those that hold the previous best), "
                      "264 scorings", err)
        self.assertRegex(err, r"estimated time: under a second on \d+ threads? "
                              r"\(at [\d,]+ scorings a second on one\)\r\n")
        self.assertNotIn("Search plan", out)
        status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y")
        self.assertEqual(err, "")
        status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", "-q",
                                    stderr_tty=True)
        self.assertEqual(err, "")


class Interrupt(CsvCase):
    """Ctrl-C during a long search: status 130, no report, the progress line
    cleared; on a terminal the line shows the step and its share done."""

    TEXT = staticmethod(long_search_text)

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


def planted_text(n=400, nv=25, seed=3):
    """Random data with y raised where p0 AND p1: a whole-data search of a
    twentieth of a second, a run of 1000 permutations of minutes."""
    rng = random.Random(seed)
    lines = [",".join(["y"] + ["p%d" % j for j in range(nv)])]
    for _ in range(n):
        x = [rng.randint(0, 1) for _ in range(nv)]
        lines.append(",".join(["%.3f" % (rng.random() + x[0] * x[1])] + [str(v) for v in x]))
    return "\n".join(lines) + "\n"


class InterruptedValidation(CsvCase):
    """Ctrl-C in the validation run: the whole-data search is reported in
    full (text, JSON with the validation marked interrupted, the plot),
    then how far the run came on standard error, with status 130."""

    RUN = ["--response", "y", "--threads", "1", "--permutations", "1000"]

    TEXT = staticmethod(planted_text)

    def interrupted_line(self, err):
        found = re.search(r"boolsplit: validation interrupted after (\d+) of 1001 searches\n$", err)
        self.assertIsNotNone(found, err[-300:])
        self.assertTrue(1 <= int(found.group(1)) < 1001, found.group(0))

    def test_the_text_report_of_the_search_then_the_interruption(self):
        with tempfile.TemporaryDirectory() as folder:
            plot = os.path.join(folder, "plot.svg")
            status, out, err = interrupt_tool(self.path, *self.RUN, "--plot", plot)
            self.assertEqual(status, 130, err)
            self.assertIn("Model of size 2:\n  expression:  p0 AND p1\n", out)
            self.assertIn("expression true", out)
            self.assertIn("<- chosen", out)
            self.assertNotIn("Permutation test", out)
            self.interrupted_line(err)
            self.assertNotIn("boolsplit: interrupted", err)
            self.assertTrue(ET.parse(plot).getroot().tag.endswith("svg"))

    def test_json_marks_the_validation_interrupted(self):
        status, out, err = interrupt_tool(self.path, *self.RUN, "--json")
        self.assertEqual(status, 130, err)
        doc = json.loads(out)
        self.assertEqual((doc["status"], doc["size"]), (0, 2))
        self.assertEqual(doc["model"]["expression"], "p0 AND p1")
        self.assertEqual(len(doc["groups"]), 2)
        run = doc["validation"]
        self.assertIs(run["interrupted"], True)
        self.assertEqual(run["planned_searches"], 1001)
        self.assertNotIn("permutation_test", doc)
        self.interrupted_line(err)
        self.assertIn("boolsplit: validation interrupted after %d of 1001 searches" % run["searches"],
                      err)

    def test_a_penalty_too_large_keeps_its_note_and_reports_no_model(self):
        # status 2: no model to report; the note on the penalty, then how far
        # the run came; the JSON has the status and the run marked interrupted
        run = ["--response", "y", "--threads", "1", "--permutations", "100000", "--penalty", "100"]
        for json_asked in (False, True):
            with self.subTest(json=json_asked):
                status, out, err = interrupt_tool(self.path, *run, *(["--json"] if json_asked else []))
                self.assertEqual(status, 130, err)
                self.assertIn("boolsplit: note: --penalty: the penalty 100 is too large", err)
                found = re.search(r"boolsplit: validation interrupted after (\d+) of 100001 "
                                  r"searches\n$", err)
                self.assertIsNotNone(found, err[-300:])
                self.assertTrue(1 <= int(found.group(1)) < 100001, found.group(0))
                self.assertNotIn("boolsplit: interrupted", err)
                if not json_asked:
                    self.assertEqual(out, "")
                    continue
                doc = json.loads(out)
                self.assertEqual((doc["status"], doc["model"]), (2, None))
                self.assertIs(doc["validation"]["interrupted"], True)
                self.assertEqual(doc["validation"]["searches"], int(found.group(1)))
                self.assertNotIn("permutation_test", doc)

    def test_the_progress_line_shows_the_time_left(self):
        status, out, err = interrupt_tool(self.path, *self.RUN, stderr_tty=True, until=b" left")
        self.assertEqual(status, 130, err)
        self.assertRegex(err, r"\r\x1b\[K  validating: search \d+ of 1001, [\d.]+ % done, "
                              r"[\d.]+ s elapsed, about [\d.]+ (s|min [\d]+ s) left")
        self.assertIn("Model of size 2:", out)
        self.assertTrue(err.endswith("searches\r\n"), err[-200:])


class ReadmeSample(unittest.TestCase):
    def test_the_readme_shows_what_the_demo_prints(self):
        root = os.path.join(HERE, "..", "..")
        with open(os.path.join(root, "README.md")) as f:
            readme = f.read()
        block = readme.split("### What `make demo` prints", 1)[1].split("```\n", 2)[1]
        runs = block.split("$ boolsplit search ")[1:]
        self.assertEqual(len(runs), 2)
        for run in runs:
            command, shown = run.split("\n", 1)
            p = subprocess.run([TOOL, "search", *command.split()], cwd=root, capture_output=True,
                               text=True, timeout=600)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(without_time(p.stdout).rstrip("\n"), without_time(shown).rstrip("\n"))

    def test_the_readme_shows_what_the_validation_run_prints(self):
        # the sample shows the report from the permutation test on, after "..."
        root = os.path.join(HERE, "..", "..")
        with open(os.path.join(root, "README.md")) as f:
            readme = f.read()
        block = readme.split("### Is the split real, and which size holds up?", 1)[1].split("```\n", 2)[1]
        command, shown = block.split("...\n", 1)
        args = command.replace("$ boolsplit search ", "").replace("\\\n", " ").split()
        p = subprocess.run([TOOL, "search", *args], cwd=root, capture_output=True, text=True,
                           timeout=600)
        self.assertEqual(p.returncode, 0, p.stderr)
        seconds = re.compile(r"searches in [0-9.]+ s$", re.M)
        tail = p.stdout[p.stdout.index("Permutation test"):]
        self.assertEqual(seconds.sub("searches in S", tail).rstrip("\n"),
                         seconds.sub("searches in S", shown).rstrip("\n"))


    def test_the_readme_shows_the_effect_and_the_bootstrap(self):
        # excerpts of the report, each after "..."
        root = os.path.join(HERE, "..", "..")
        with open(os.path.join(root, "README.md")) as f:
            readme = f.read()
        block = readme.split("### How large is the difference, and how stable is the model?",
                             1)[1].split("```\n", 2)[1]
        command, *shown = block.split("...\n")
        args = command.replace("$ boolsplit search ", "").replace("\\\n", " ").split()
        p = subprocess.run([TOOL, "search", *args], cwd=root, capture_output=True, text=True,
                           timeout=600)
        self.assertEqual(p.returncode, 0, p.stderr)
        seconds = re.compile(r"searches in [0-9.]+ s$", re.M)
        self.assertEqual(len(shown), 2)
        for part in shown:
            self.assertIn(seconds.sub("searches in S", part).rstrip("\n"),
                          seconds.sub("searches in S", p.stdout))


BASE = "y,a,b\n1.5,0,1\n2.5,1,0\n"
SURV = "t,d,a\n1,1,0\n2,0,1\n"
WIDE = ",".join("p%d" % i for i in range(40)) + ",y\n" + (",".join(["0"] * 40) + ",1\n") * 2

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
     ['line 3, column 1 (y): response "abc" is not a decimal number']),
    ("one row with a response", "y,a\n1,0\n,1\n", ["--response", "y"],
     ["cannot search", "only one row has both a weight above 0 and a response"]),
    ("no response", "a,y\n1,NA\n0,NaN\n", ["--response", "y"],
     ["cannot search", "no row has both a weight above 0 and a response"]),
    ("one row", "y,a\n1,0\n", ["--response", "y"], ["only one row"]),
    ("every weight 0", "y,w,a\n1,0,0\n2,0,1\n", ["--response", "y", "--weight", "w"],
     ["no row has both a weight above 0"]),
    ("response overflow", "y,a\n1e400,0\n", ["--response", "y"],
     ["line 2, column 1 (y)", "beyond the range of 64-bit floats"]),
    ("time word", "t,d,a\n1,1,0\nsoon,0,1\n", ["--time", "t", "--event", "d"],
     ['line 3, column 1 (t): time "soon" is not a decimal number']),
    ("time negative", "t,d,a\n1,1,0\n-2,1,1\n", ["--time", "t", "--event", "d"],
     ['line 3, column 1 (t): a survival time is below 0: "-2"']),
    ("no events", "t,d,a\n1,0,0\n2,0,1\n", ["--time", "t", "--event", "d"],
     ["no row of the search has an event"]),
    ("event 2", "t,d,a\n1,2,0\n", ["--time", "t", "--event", "d"], ['line 2, column 2 (d): event value "2" is not 0 or 1']),
    ("event missing", "t,d,a\n1,,0\n", ["--time", "t", "--event", "d"],
     ["line 2, column 2 (d): the event indicator is missing"]),
    ("weight negative", "y,w,a\n1,-1,0\n", ["--response", "y", "--weight", "w"],
     ['line 2, column 2 (w): weight "-1" is negative']),
    ("weight fraction", "y,w,a\n1,1,0\n1,1.5,0\n", ["--response", "y", "--weight", "w"],
     ['line 3, column 2 (w): weight "1.5" is not a whole number']),
    ("weight word", "y,w,a\n1,heavy,0\n", ["--response", "y", "--weight", "w"], ['weight "heavy" is not a decimal number']),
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
    ("blank first line", "\ny,a\n1,0\n", ["--response", "y"],
     ["line 1: the first line is blank: the header row (the column names) must come first"]),
    ("no header row", "\n1,0,1\n2,1,0\n", ["--response", "y"], ["line 1: the first line is blank"]),
    ("hexadecimal response", "y,a\n0x10,0\n", ["--response", "y"],
     ['line 2, column 1 (y): response "0x10" is not a decimal number']),
    ("hexadecimal weight", "y,w,a\n1,0x10,0\n", ["--response", "y", "--weight", "w"],
     ['line 2, column 2 (w): weight "0x10" is not a decimal number']),
    ("response inf", "y,a\n1,0\ninf,1\n", ["--response", "y"], ['response "inf" is not a decimal number']),
    ("time nan", "t,d,a\nnan,1,0\n", ["--time", "t", "--event", "d"],
     ["cannot search", "no row has both a weight above 0 and a response"]),
    ("response beyond doubles", "y,a\n1e400,0\n", ["--response", "y"],
     ['line 2, column 1 (y): response "1e400" is beyond the range of 64-bit floats']),
    ("weight beyond doubles", "y,w,a\n1,1e400,0\n", ["--response", "y", "--weight", "w"],
     ['weight "1e400" is above 2147483647']),
    ("NUL byte in a cell", "y,a\n1,0\x00 1\n", ["--response", "y"],
     ['line 2, column 2 (a): predictor value "0\\x00 1" is not 0, 1 or missing']),
    ("NUL byte in a name", "y,a\x00b\n1,0\n", ["--response", "y"],
     ['line 1, column 2: the column name "a\\x00b" holds a NUL byte']),
    ("huge cell", "y,a\n1," + "x" * 10_000_000 + "\n", ["--response", "y"],
     ['line 2, column 2 (a): predictor value "' + "x" * 40 + '"... (10000000 bytes) is not 0, 1']),
    ("huge column name", "y," + "n" * 100_000 + "\n1,7\n", ["--response", "y"],
     ["line 2, column 2 (" + "n" * 40 + "... (100000 bytes)): predictor value \"7\""]),
    ("too many predictors for the sizes", WIDE, ["--response", "y", "--max-sizes", "10,1"],
     ["too many predictors for the term sizes: at most 34 predictors with a first term size of 10,"
      " not 40", "give smaller max_sizes"]),
]

BAD_USAGE = [
    (["--response", "y", "--time", "a", "--event", "b"], "excludes"),
    ([], "give --response COL"),
    (["--time", "a"], "--event"),
    (["--response", "y", "--weight", "y"], 'column "y" is given to both --response and --weight'),
    (["--response", "y", "--predictors", "a,a"], 'predictor "a" is listed twice'),
    (["--response", "y", "--predictors", "y,a"], 'column "y" is given to --response'),
    (["--response", "y", "--max-sizes", "1,2"], "must not increase"),
    (["--response", "y", "--max-sizes", "2,0"], "--max-sizes: max_sizes: every size must be from 1 to 10"),
    (["--response", "y", "--max-terms", "11"], "from 1 to 10"),
    (["--response", "y", "--max-terms", "1", "--max-sizes", "2,1"], "lists 2 sizes"),
    (["--response", "y", "--balance", "-1"], "--balance"),
    (["--response", "y", "--penalty", "lots"], "--penalty"),
    (["--response", "y", "--plot", "/nonexistent-folder/p.svg"], "cannot write the plot"),
    (["--response", "y", "--threads", "-1"],
     "--threads: threads must be 0 (one thread per core) or more, not -1"),
    (["--response", "y", "--threads", "-99999999999"], '--threads: "-99999999999" is beyond 32 bits'),
    (["--response", "y", "--threads", "two"], '--threads: "two" is not a whole number'),
    (["--response", "y", "--threads", "1.5"], '--threads: "1.5" is not a whole number'),
    (["--response", "y", "--threads", ""], '--threads: "" is not a whole number'),
    # counts are decimal whole numbers; a seed is one from 0 to 2^64 - 1
    (["--response", "y", "--threads", "0x10"], '--threads: "0x10" is not a whole number'),
    (["--response", "y", "--permutations", "0x10"], '--permutations: "0x10" is not a whole number'),
    (["--response", "y", "--cv", "1e1"], '--cv: "1e1" is not a whole number'),
    (["--response", "y", "--max-terms", "0b11"], '--max-terms: "0b11" is not a whole number'),
    (["--response", "y", "--max-sizes", "2,0x1"], '--max-sizes: "0x1" is not a whole number'),
    (["--response", "y", "--max-sizes", "3,,1"], '--max-sizes: "3,,1" has an empty entry'),
    (["--response", "y", "--max-sizes", "3,"], '--max-sizes: "3," has an empty entry'),
    (["--response", "y", "--plot", ""], "--plot: the path is empty"),
] + [(["--response", "y", "--seed", seed],
      '--seed: "%s" is not a whole number from 0 to 18446744073709551615' % seed)
     for seed in ("-1", str(2 ** 64), "99999999999999999999999", "0x10", "+5", "1.0", "", " 7")]


class ValidationOptions(unittest.TestCase):
    """The floors, the weights' reading, the cross-validation's criterion and
    repeats and the test's statistic, as the library runs them."""

    def json_of(self, *args, path=None):
        status, out, err = run_tool(path or fixture("planted_small.csv"), "--json", "-q", *args)
        self.assertEqual(status, 0, err)
        return json.loads(out)

    def test_refusals_name_the_option_with_the_librarys_reason(self):
        cases = [(["--cv-criterion", "best"], "--cv-criterion: \"best\" is neither gain nor score"),
                 (["--statistic", "size:0", "--permutations", "3"],
                  "--statistic: statistic_size must be from 1 to 20, not 0"),
                 (["--statistic", "largest"], "--statistic: \"largest\" is none of"),
                 (["--cv-repeats", "1001", "--cv", "3"], "--cv-repeats: cv_repeats must be from 0 to 1000"),
                 (["--min-group", "x"], "--min-group: \"x\" is not a whole number")]
        for args, words in cases:
            with self.subTest(args=args):
                status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", *args)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(words, err)

    def test_the_floors_in_force_are_reported(self):
        rows = 600  # planted_small.csv: all weights 1
        cases = [([], 30, True, "at least 30 of weight (automatic"),
                 (["--min-group", "0"], 0, False, "none (every group size allowed)"),
                 (["--min-group", "250"], 250, False, "at least 250 of weight (given)")]
        for args, floor, automatic, words in cases:
            with self.subTest(args=args):
                doc = self.json_of("--response", "y", *args)
                self.assertEqual(doc["floors"]["min_group"], floor)
                self.assertEqual(doc["floors"]["automatic_min_group"], automatic)
                self.assertEqual(doc["floors"]["min_events"], 0)  # regression
                ones, zeros = doc["groups"]
                self.assertGreaterEqual(min(ones["weight"], zeros["weight"]), floor)
                self.assertLessEqual(ones["weight"] + zeros["weight"], rows)
                _, text, _ = run_tool(fixture("planted_small.csv"), "-q", "--response", "y", *args)
                self.assertIn("Floors:      " if floor else "Floors:      none", text)
                self.assertIn(words, text)

    def test_cross_validation_tables_agree_with_the_fold_values(self):
        for criterion in ("gain", "score"):
            with self.subTest(criterion=criterion):
                doc = self.json_of("--response", "y", "--cv", "4", "--cv-repeats", "3",
                                   "--cv-criterion", criterion, "--seed", "5")
                cv = doc["cross_validation"]
                self.assertEqual((cv["criterion"], cv["repeats"]), (criterion, 3))
                self.assertEqual(cv["chosen_size"], cv[criterion + "_chosen_size"])
                self.assertEqual(sum(c["repeats"] for c in cv["chosen_count"]), 3)
                self.assertEqual(len(cv["fold_values"]), 3)
                for column, table in (("gain", cv["gain_table"]), ("score", cv["table"])):
                    for row in table:
                        values = [f[column][row["size"]] for rep in cv["fold_values"] for f in rep
                                  if f[column][row["size"]] is not None]
                        self.assertEqual(len(values), row["folds"])
                        if values:
                            self.assertAlmostEqual(row["mean"], sum(values) / len(values), places=9)
                self.assertEqual(cv["gain_table"][0]["mean"], 0.0)  # no split gains nothing
                # every row with a response is held out once per repeat
                for folds in cv["row_folds"]:
                    self.assertEqual(len(folds), 600)
                    self.assertEqual(set(folds), {1, 2, 3, 4})

    def test_weights_as_copies_changes_the_units_but_not_unit_weights(self):
        # with every weight 1 both readings give the same run; with weights
        # of 2 the copies double the units and lose the rows' folds
        with open(fixture("planted_small.csv"), newline="") as f:
            rows = list(csv.reader(f))
        text = ",".join(rows[0] + ["w"]) + "\n" + "".join(
            ",".join(r + ["2"]) + "\n" for r in rows[1:])
        base = ("--response", "y", "--cv", "3", "--permutations", "9")
        plain = self.json_of(*base)
        copies = self.json_of(*base, "--weights-as-copies")
        self.assertEqual(plain["cross_validation"]["gain_table"],
                         copies["cross_validation"]["gain_table"])
        self.assertEqual(plain["permutation_test"]["permuted"], copies["permutation_test"]["permuted"])
        with TempCsv(text) as path:
            rows_doc = self.json_of(*base, "--weight", "w", path=path)
            copy_doc = self.json_of(*base, "--weight", "w", "--weights-as-copies", path=path)
        self.assertEqual((rows_doc["validation"]["rows"], rows_doc["validation"]["units"]), (600, 1200))
        self.assertEqual(copy_doc["validation"]["rows"], 1200)
        self.assertIsNotNone(rows_doc["cross_validation"]["row_folds"])
        self.assertIsNone(copy_doc["cross_validation"]["row_folds"])

    def test_the_statistic_choice_and_per_size_p_values(self):
        base = ("--response", "y", "--permutations", "19", "--seed", "3")
        penalised = self.json_of(*base)["permutation_test"]
        doc = self.json_of(*base, "--statistic", "size:1")
        test = doc["permutation_test"]
        size1 = [s for s in test["size_p_values"] if s["size"] == 1][0]
        # the statistic of size 1 is the size-1 row of the per-size test
        self.assertEqual((test["exceed"], test["p_value"]), (size1["exceed"], size1["p_value"]))
        self.assertEqual(test["size_p_values"], penalised["size_p_values"])
        self.assertAlmostEqual(test["statistic"], doc["sizes"][0]["score"], delta=1e-5 * test["statistic"])
        self.assertLessEqual(test["p_low"], test["exceed"] / 19)
        self.assertGreaterEqual(test["p_high"], test["exceed"] / 19)
        _, text, _ = run_tool(fixture("planted_small.csv"), "-q", *base, "--statistic", "size:1")
        self.assertIn("(the best score of size 1)", text)
        self.assertIn("  95 % interval:     ", text)


class Validation(unittest.TestCase):
    """--permutations, --cv and --seed: the library's validation run."""

    PLANTED = ("--response", "y", "--permutations", "19", "--cv", "4", "--seed", "11")

    def json_of(self, path, *args):
        status, out, err = run_tool(path, "--json", "-q", *args)
        self.assertEqual(status, 0, err)
        return json.loads(out)

    def test_planted_split_is_significant_and_keeps_its_size(self):
        doc = self.json_of(fixture("planted_small.csv"), *self.PLANTED)
        test = doc["permutation_test"]
        self.assertEqual((test["permutations"], test["seed"], test["exceed"]), (19, 11, 0))
        self.assertEqual(test["p_value"], 1 / 20)
        self.assertEqual(test["statistic"], doc["best"])
        self.assertTrue(all(p < test["statistic"] for p in test["permuted"]))
        self.assertEqual(len(test["quantiles"]), 5)
        cv = doc["cross_validation"]
        self.assertEqual((cv["folds"], cv["seed"], cv["rule"]), (4, 11, "one standard error"))
        self.assertEqual(cv["chosen_size"], doc["chosen_size"])
        self.assertEqual(term_sets(cv["model"]["terms"]), term_sets(doc["model"]["terms"]))
        chosen = cv["table"][cv["chosen_size"] - 1]
        self.assertEqual((chosen["size"], chosen["folds"]), (cv["chosen_size"], 4))
        # every size of the hull is in the size table, marked so
        hull = {p["size"]: p["score"] for p in doc["hull"]}
        on_hull = {r["size"]: r["score"] for r in doc["sizes"] if r["on_hull"]}
        self.assertEqual(on_hull, hull)
        status, text, err = run_tool(fixture("planted_small.csv"), "-q", *self.PLANTED)
        self.assertEqual(status, 0, err)
        for part in ("Best expression of every model size", "p-value:           0.05 = (1 + 0) / (19 + 1)",
                     "Cross-validation of the model size (4 folds, seed 11",
                     "chosen size:       %d" % cv["chosen_size"]):
            self.assertIn(part, text)

    def test_the_run_sees_the_response_the_search_sees(self):
        # negative responses: the library shifts the response for every search
        with open(fixture("planted_small.csv"), newline="") as f:
            rows = list(csv.reader(f))
        text = ",".join(rows[0]) + "\n" + "".join(
            ",".join(r[:-1] + ["%.2f" % (float(r[-1]) - 60)]) + "\n" for r in rows[1:])
        with TempCsv(text) as path:
            doc = self.json_of(path, "--response", "y", "--permutations", "4", "--cv", "3")
        self.assertNotEqual(doc["response_shift"], 0)
        self.assertEqual(doc["permutation_test"]["statistic"], doc["best"])
        self.assertEqual({r["size"]: r["score"] for r in doc["sizes"] if r["on_hull"]},
                         {p["size"]: p["score"] for p in doc["hull"]})
        self.assertEqual(doc["permutation_test"]["p_value"], 1 / 5)

    def test_a_seed_fixes_the_results_and_another_changes_them(self):
        args = ("--time", "time", "--event", "died", "--weight", "w", "--permutations", "9",
                "--cv", "3")
        path = fixture("survival_small.csv")
        first = self.json_of(path, *args, "--seed", "5")
        again = self.json_of(path, *args, "--seed", "5")
        other = self.json_of(path, *args, "--seed", "6")
        for key in ("permutation_test", "cross_validation", "sizes"):
            self.assertEqual(first[key], again[key])
        self.assertNotEqual(first["permutation_test"]["permuted"], other["permutation_test"]["permuted"])
        self.assertNotEqual(first["cross_validation"]["table"], other["cross_validation"]["table"])
        # only what was asked for
        plain = self.json_of(path, "--time", "time", "--event", "died", "--weight", "w", "--cv", "3")
        self.assertNotIn("permutation_test", plain)
        self.assertEqual(plain["cross_validation"]["seed"], 1)
        self.assertNotIn("cross_validation", self.json_of(path, *args[:6]))

    def test_permuted_searches_the_penalty_is_too_large_for(self):
        # Such a search (status 2) counts max(0, best single - penalty): below
        # the penalty, where a completed search reaches it. The same seed
        # permutes alike under another penalty, so single = statistic + penalty
        # must agree between the two runs.
        path = fixture("planted_small.csv")
        runs = {}
        for penalty in (0.1, 0.12):
            args = ("--response", "y", "--permutations", "19", "--seed", "3", "--penalty", str(penalty))
            runs[penalty] = self.json_of(path, *args)["permutation_test"]["permuted"]
            status, text, err = run_tool(path, "-q", *args)
            self.assertEqual(status, 0, err)
            self.assertIn("a permuted search for which it is too large (status 2) counts its best "
                          "single score minus the penalty, or 0 when that is below 0", text)
        low, high = runs[0.1], runs[0.12]
        # With the chosen size's score as the statistic such a search counts
        # its best single score itself, below twice the penalty: the
        # penalised statistic plus the penalty where that is above 0, else
        # a score below the penalty (not the penalty).
        args = ("--response", "y", "--permutations", "19", "--seed", "3", "--penalty", "0.1",
                "--statistic", "chosen")
        single = self.json_of(path, *args)["permutation_test"]["permuted"]
        status, text, err = run_tool(path, "-q", *args)
        self.assertIn("a permuted search for which it is too large (status 2) counts its best "
                      "single score\n", text)
        for v, s in zip(low, single):
            if v == 0.0:
                self.assertTrue(0.0 <= s < 0.1, (v, s))
            elif v < 0.1:
                self.assertAlmostEqual(s, v + 0.1, places=5)
        self.assertIn(0.0, low)
        clipped = [k for k, v in enumerate(low) if 0 < v < 0.1]
        self.assertTrue(clipped, low)
        for k, v in enumerate(low):
            self.assertGreaterEqual(v, 0.0)
            if k in clipped and v > 0.02:
                self.assertAlmostEqual(v + 0.1, high[k] + 0.12, places=5)
            if v == 0.0:
                self.assertEqual(high[k], 0.0)

    def test_seeds_span_64_bits_in_decimal(self):
        path = fixture("planted_small.csv")
        args = ("--response", "y", "--permutations", "3")
        for given, seed in (("18446744073709551615", 2 ** 64 - 1), ("007", 7), ("0", 0)):
            with self.subTest(given):
                self.assertEqual(self.json_of(path, *args, "--seed", given)["permutation_test"]["seed"],
                                 seed)
        self.assertEqual(self.json_of(path, *args, "--seed", "007")["permutation_test"],
                         self.json_of(path, *args, "--seed", "7")["permutation_test"])

    def cv_panel(self, path, *args):
        """The --json report and the SVG's cross-validation panel of a run."""
        with tempfile.TemporaryDirectory() as d:
            svg = os.path.join(d, "out.svg")
            status, out, err = run_tool(path, "--plot", svg, "--json", "-q", "--response", "y", *args)
            self.assertEqual(status, 0, err)
            root = ET.parse(svg).getroot()
        (panel,) = [g for g in root.iter(SVG + "g") if g.get("class") == "cross-validation"]
        return json.loads(out)["cross_validation"], panel

    def test_the_panel_draws_the_criterions_column_its_line_key_and_chosen_size(self):
        # Data on which some sizes occur in fewer than all 8 folds.
        rng = random.Random(5)
        lines = ["y," + ",".join("p%d" % j for j in range(12))]
        for _ in range(150):
            x = [rng.randint(0, 1) for _ in range(12)]
            lines.append(",".join(["%.3f" % (rng.random() + 0.6 * x[0] * x[1] + 0.4 * x[2])] +
                                  [str(v) for v in x]))
        cases = [("gain", None, ["--cv", "8"], "gain_table", "gain_one_se_line"),
                 ("score", None, ["--cv", "8", "--cv-criterion", "score"], "table",
                  "score_one_se_line"),
                 ("gain, every size a candidate", fixture("planted_small.csv"), ["--cv", "3"],
                  "gain_table", "gain_one_se_line")]
        with TempCsv("\n".join(lines) + "\n") as generated:
            for what, path, args, table, line_key in cases:
                with self.subTest(what):
                    cv, panel = self.cv_panel(path or generated, *args)
                    self.check_cv_panel(cv, panel, cv[table], cv[line_key])

    def check_cv_panel(self, cv, panel, table, line):
        every = cv["folds"] * cv["repeats"]
        rows = [r for r in table if r["folds"] > 0]
        points = [c for c in panel.iter(SVG + "circle") if c.get("class") == "cv-point"]
        # one point a size of the criterion's column, size 0 (no split) with the gain
        self.assertEqual([int(c.get("data-size")) for c in points], [r["size"] for r in rows])
        self.assertEqual(rows[0]["size"], 0 if cv["criterion"] == "gain" else 1)
        self.assertEqual([c.get("data-candidate") == "1" for c in points],
                         [r["folds"] == every for r in rows])
        for c, r in zip(points, rows):
            self.assertEqual(c.get("fill") != "white", r["folds"] == every)
        # a bar only where the standard error is a number above 0
        bars = [p for p in panel.iter(SVG + "path") if p.get("class") == "error-bar"]
        self.assertEqual(len(bars), sum(1 for r in rows if r["std_error"] not in (None, 0)))
        # the dashed line of the rule, at the summary's value
        drawn = [e for e in panel.iter(SVG + "line") if e.get("class") == "cv-one-se-line"]
        self.assertEqual(len(drawn), 0 if line is None else 1)
        if line is not None:
            self.assertAlmostEqual(float(drawn[0].get("data-value")), line, places=12)
            self.assertEqual(drawn[0].get("y1"), drawn[0].get("y2"))
        # the chosen size ringed, its label above every bar and point under it
        (ring,) = [c for c in panel.iter(SVG + "circle") if c.get("class") == "cv-chosen"]
        self.assertEqual(int(ring.get("data-size")), cv["chosen_size"])
        (label,) = [t for t in panel.iter(SVG + "text") if t.get("class") == "cv-chosen-label"]
        self.assertEqual(label.text, "chosen")
        lx, ly = float(label.get("x")), float(label.get("y"))
        self.assertEqual(lx, float(ring.get("cx")))
        self.assertLess(ly, float(ring.get("cy")) - float(ring.get("r")))
        for c in points:
            if abs(float(c.get("cx")) - lx) < 25:
                self.assertLess(ly, float(c.get("cy")) - float(c.get("r")))
        for bar in bars:
            numbers = [float(v) for v in re.findall(r"-?[\d.]+", bar.get("d"))]
            if abs(numbers[0] - lx) < 25:
                self.assertLess(ly, min(numbers[1], numbers[2]))
        # the key, below the axis, names what is drawn
        (key,) = [g for g in panel.iter(SVG + "g") if g.get("class") == "cv-key"]
        texts = [t.text for t in key.iter(SVG + "text")]
        fewer = any(r["folds"] < every for r in rows)
        self.assertEqual(texts, ["mean \u00b1 1 SE"] + (["seen in fewer folds"] if fewer else []) +
                         (["1-SE line"] if line is not None else []) + ["chosen (one-SE rule)"])
        axis_y = max(float(e.get("y1")) for g in panel.iter(SVG + "g") if g.get("class") == "axes"
                     for e in g.iter(SVG + "line") if e.get("y1") == e.get("y2"))
        for t in key.iter(SVG + "text"):
            self.assertGreater(float(t.get("y")), axis_y + 30)

    def test_bad_settings_are_refused(self):
        for options, part in [(["--cv", "1"], "--cv: folds must be 0 (no cross-validation) or from 2"),
                              (["--permutations", "-3"], "--permutations: permutations must be from 0"),
                              (["--cv", "601"], "more folds (601) than units of data (600"),
                              (["--seed", "x"], "--seed")]:
            with self.subTest(options=options):
                status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", *options)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                self.assertIn(part, err)


def hand_groups(path, doc, weight=None):
    """The rows of each group of the reported model, put there by hand from
    its terms: {1: rows where the expression holds, 0: rows where the
    complement holds}; rows of weight 0 are left out."""
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))

    def holds(terms, value, row):
        return any(all(row[name].strip() == value for name in term) for term in terms)

    members = {1: [], 0: []}
    for row in rows:
        if weight and row[weight] == "0":
            continue
        if holds(doc["model"]["terms"], "1", row):
            members[1].append(row)
        elif holds(doc["model"]["complement_terms"], "0", row):
            members[0].append(row)
    return members


class ReportedSize(unittest.TestCase):
    """--size K and --size cv: the model, its groups, lists and plot are
    those of that size."""

    def json_of(self, *args):
        status, out, err = run_tool(fixture("planted_small.csv"), "--json", "-q", "--response", "y",
                                    *args)
        self.assertEqual(status, 0, err)
        return json.loads(out)

    def test_size_k_is_the_size_tables_row_with_its_groups(self):
        table = {r["size"]: r for r in self.json_of("--cv", "3")["sizes"]}
        for size in (1, 2, 4):
            with self.subTest(size=size):
                doc = self.json_of("--cv", "3", "--size", str(size))
                row = table[size]
                self.assertEqual((doc["size"], doc["size_rule"], doc["model"]["size"]),
                                 (size, size, size))
                self.assertEqual(doc["model"]["expression"], row["model"]["expression"])
                self.assertEqual(doc["model"]["terms"], row["model"]["terms"])
                # the search's choice and its hull stay as they are
                self.assertEqual(doc["chosen_size"], table_choice(table))
                self.assertAlmostEqual(doc["groups_score"], row["score"], delta=1e-5 * row["score"])
                members = hand_groups(fixture("planted_small.csv"), doc)
                for group, code in zip(doc["groups"], (1, 0)):
                    ys = [float(r["y"]) for r in members[code]]
                    self.assertEqual(group["rows"], len(ys))
                    self.assertAlmostEqual(group["mean"], sum(ys) / len(ys), places=9)
                # the lists are the model's: one 0 before each term's members
                self.assertEqual(doc["lst1"].count(0), len(doc["model"]["terms"]) + 1)

    def test_size_cv_is_the_cross_validations_choice(self):
        for rule in ([], ["--cv-best-mean"]):
            with self.subTest(rule=rule):
                doc = self.json_of("--cv", "4", "--seed", "3", "--size", "cv", *rule)
                cv = doc["cross_validation"]
                self.assertEqual((doc["size"], doc["size_rule"]), (cv["chosen_size"], "cv"))
                self.assertEqual(doc["model"]["expression"], cv["model"]["expression"])

    def test_the_text_and_the_plot_say_which_size_is_shown(self):
        status, text, err = run_tool(fixture("planted_small.csv"), "-q", "--response", "y",
                                     "--size", "1")
        self.assertEqual(status, 0, err)
        self.assertIn("Model of size 1 (asked for; the search's choice under the penalty is size ",
                      text)
        with tempfile.TemporaryDirectory() as d:
            svg = os.path.join(d, "p.svg")
            status, _, err = run_tool(fixture("planted_small.csv"), "-q", "--response", "y",
                                      "--size", "1", "--plot", svg)
            self.assertEqual(status, 0, err)
            marks = [e for e in ET.parse(svg).getroot().iter() if e.get("class") == "reported"]
        self.assertEqual(len(marks), 1)
        # a size the search did not reach: no model, and a note says why
        status, text, err = run_tool(fixture("planted_small.csv"), "-q", "--response", "y",
                                     "--size", "20")
        self.assertEqual(status, 0, err)
        self.assertIn("No model of size 20", text)
        self.assertIn("no expression of size 20", err)

    def test_bad_sizes_are_refused(self):
        for options, part in [(["--size", "21"], "--size: size must be 0 (the search's choice)"),
                              (["--size", "cv"], "--size: size -1 (the cross-validation's choice) "
                                                 "needs folds"),
                              (["--size", "two"], '--size: "two" is not a whole number'),
                              (["--size", "cv", "--cv", "1"], "--cv: folds must be")]:
            with self.subTest(options=options):
                status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y", *options)
                self.assertEqual((status, out), (2, ""), err)
                self.assertIn(part, err)


class EffectStruct(ctypes.Structure):
    """struct boolsplit_effect (include/boolsplit_fit.h)."""
    _fields_ = ([(k, ctypes.c_int32) for k in ("kind", "status", "adjusted", "iterations")] +
                [(k, ctypes.c_double) for k in ("estimate", "lower", "upper", "coefficient",
                                                "std_error", "statistic", "df", "p_value")] +
                [(k, ctypes.c_int64 * 2) for k in ("rows", "weight", "events")] +
                [(k, ctypes.c_double * 2) for k in ("mean", "sd", "log_likelihood")])


def library_effect(members, response, event=None, weight=None):
    """boolsplit_group_effect of the hand-made groups, called directly."""
    lib = ctypes.CDLL(LIBRARY)
    lib.boolsplit_struct_size.restype = ctypes.c_size_t
    assert lib.boolsplit_struct_size(b"boolsplit_effect") == ctypes.sizeof(EffectStruct)
    rows = [(1, r) for r in members[1]] + [(0, r) for r in members[0]]
    n = len(rows)
    I, D = ctypes.c_int32, ctypes.c_double
    group = (I * n)(*[g for g, _ in rows])
    y = (D * n)(*[float(r[response]) for _, r in rows])
    wt = (I * n)(*[int(r[weight]) if weight else 1 for _, r in rows])
    ev = (I * n)(*[int(r[event]) for _, r in rows]) if event else None
    out = EffectStruct()
    assert lib.boolsplit_group_effect(I(n), group, y, wt, ev, ctypes.byref(out)) == 0
    return out


class Effects(unittest.TestCase):
    """The effect of the reported model's groups, with its interval: the
    library's numbers for the groups the report shows."""

    def run_json(self, path, *args):
        status, out, err = run_tool(path, "--json", "-q", *args)
        self.assertEqual(status, 0, err)
        return json.loads(out)

    def test_the_effect_is_the_librarys_for_the_groups_shown(self):
        cases = [("planted_small.csv", ["--response", "y"], "y", None, None),
                 ("planted_small.csv", ["--response", "y", "--size", "1"], "y", None, None),
                 ("survival_small.csv", ["--time", "time", "--event", "died", "--weight", "w"],
                  "time", "died", "w")]
        for name, args, response, event, weight in cases:
            with self.subTest(name=name, args=args):
                doc = self.run_json(fixture(name), *args)
                members = hand_groups(fixture(name), doc, weight)
                expected = library_effect(members, response, event, weight)
                effect = doc["effect"]
                self.assertEqual(effect["kind"], "hazard ratio" if event else "mean difference")
                self.assertEqual((effect["status"], effect["adjusted"]), (0, False))
                for key in ("estimate", "lower", "upper", "std_error", "statistic", "p_value"):
                    self.assertEqual(effect[key], getattr(expected, key), key)
                self.assertEqual(effect["rows"], [len(members[1]), len(members[0])])
                if not event:
                    # Welch by hand: the difference of means and its standard error
                    ys = [[float(r[response]) for r in members[g]] for g in (1, 0)]
                    means = [sum(v) / len(v) for v in ys]
                    var = [sum((x - m) ** 2 for x in v) / (len(v) - 1) / len(v)
                           for v, m in zip(ys, means)]
                    self.assertAlmostEqual(effect["estimate"], means[0] - means[1], places=9)
                    self.assertAlmostEqual(effect["std_error"], math.sqrt(sum(var)), places=9)
                    self.assertEqual(effect["mean"], [group["mean"] for group in doc["groups"]])
                else:
                    self.assertGreater(effect["estimate"], 1)  # the worse group is the expression's
                    self.assertIsNone(effect["df"])            # infinite
                self.assertIsNone(doc["held_out_effect"])

    def test_the_held_out_effect_comes_with_folds(self):
        doc = self.run_json(fixture("planted_small.csv"), "--response", "y", "--cv", "3")
        held = doc["held_out_effect"]
        self.assertEqual((held["kind"], held["status"], held["adjusted"]), ("mean difference", 0, True))
        self.assertLess(held["lower"], held["estimate"])
        self.assertLess(held["estimate"], held["upper"])
        # every row is held out once: the groups hold at most the data's rows
        self.assertLessEqual(sum(held["rows"]), 600)
        status, text, err = run_tool(fixture("planted_small.csv"), "-q", "--response", "y",
                                     "--cv", "3")
        self.assertEqual(status, 0, err)
        shown = "  effect:      mean difference %s (95 %% CI %s to %s; Welch" % tuple(
            format_4(doc["effect"][k]) for k in ("estimate", "lower", "upper"))
        self.assertIn(shown, text)
        self.assertIn("not adjusted for the search", text)
        self.assertIn("  held out:    " + format_4(held["estimate"]) + " (95 % CI ", text)

    def test_effects_without_an_interval_say_why(self):
        unbounded = "t,d,a\n" + "".join("%d,1,1\n" % t for t in (1, 2, 3)) + \
            "".join("%d,0,0\n" % t for t in (5, 6, 7))
        constant = "y,a\n" + "1,1\n" * 4 + "0,0\n" * 4
        # six and eight rows: the automatic floors would leave them without a split
        cases = [(unbounded, ["--time", "t", "--event", "d", *NO_FLOORS], 3,
                  "unbounded: one group has no event"),
                 (constant, ["--response", "y", *NO_FLOORS], 2, "no spread: both groups are constant")]
        for text, args, code, words in cases:
            with self.subTest(words=words), TempCsv(text) as path:
                doc = self.run_json(path, *args)
                self.assertEqual(doc["effect"]["status"], code)
                self.assertIsNone(doc["effect"]["lower"])
                status, out, err = run_tool(path, "-q", *args)
                self.assertEqual(status, 0, err)
                self.assertIn(words, out)


def format_4(v):
    """A figure as the effect line prints it: 4 significant digits."""
    text = "%.*f" % (max(0, 3 - int(math.floor(math.log10(abs(v))))), v)
    return text.rstrip("0").rstrip(".") if "." in text else text


class Bootstrap(unittest.TestCase):
    """--bootstrap B: how often the predictors and terms of the planted
    expression come back in the models of resampled data."""

    ARGS = ("--response", "y", "--bootstrap", "40", "--seed", "9")

    def json_of(self, *args):
        status, out, err = run_tool(fixture("planted_small.csv"), "--json", "-q", *args)
        self.assertEqual(status, 0, err)
        return json.loads(out)

    def test_the_planted_predictors_come_back_most_often_for_any_thread_count(self):
        docs = [self.json_of(*self.ARGS, "--threads", t) for t in ("1", "3", "0")]
        boot = docs[0]["bootstrap"]
        for other in docs[1:]:
            self.assertEqual({k: v for k, v in other["bootstrap"].items() if k != "seconds"},
                             {k: v for k, v in boot.items() if k != "seconds"})
        self.assertEqual((boot["resamples"], boot["seed"], boot["units"]), (40, 9, 600))
        ranked = sorted(boot["predictors"], key=lambda p: -p["resamples"])
        self.assertEqual({p["name"] for p in ranked[:3]}, {"smoker", "diabetic", "obese"})
        self.assertGreater(ranked[2]["resamples"], ranked[3]["resamples"])
        reported = [t for t in boot["terms"] if t["reported"]]
        self.assertEqual(term_sets(t["term"] for t in reported),
                         term_sets(docs[0]["model"]["terms"]))
        self.assertGreaterEqual(boot["same_expression"], 30)
        # the counts agree with one another
        self.assertEqual(sum(s["resamples"] for s in boot["sizes"]), boot["with_model"])
        self.assertEqual(boot["with_model"] + boot["without_model"], 40)
        for p in boot["predictors"]:
            holding = [t["resamples"] for t in boot["terms"] if p["name"] in t["term"]]
            self.assertLessEqual(max(holding, default=0), p["resamples"])
        self.assertNotIn("bootstrap", self.json_of("--response", "y"))

    def test_a_seed_fixes_the_resamples_and_another_changes_them(self):
        # weighted survival data, on which the noise predictors come back now and then
        args = ("--time", "time", "--event", "died", "--weight", "w", "--bootstrap", "40")
        path = fixture("survival_small.csv")

        def counts(seed):
            status, out, err = run_tool(path, "--json", "-q", *args, "--seed", seed)
            self.assertEqual(status, 0, err)
            return [p["resamples"] for p in json.loads(out)["bootstrap"]["predictors"]]

        self.assertEqual(counts("9"), counts("9"))
        self.assertNotEqual(counts("9"), counts("10"))

    def test_the_text_and_the_plot_show_the_librarys_counts(self):
        doc = self.json_of(*self.ARGS)
        counts = {p["name"]: p["resamples"] for p in doc["bootstrap"]["predictors"]}
        status, text, err = run_tool(fixture("planted_small.csv"), "-q", *self.ARGS)
        self.assertEqual(status, 0, err)
        self.assertIn("Bootstrap (40 resamples of the 600 units, seed 9", text)
        self.assertIn("  same expression:   %d of 40" % doc["bootstrap"]["same_expression"], text)
        for name in ("smoker", "diabetic", "obese"):
            self.assertRegex(text, r"\n    %s +%d " % (name, counts[name]))
        with tempfile.TemporaryDirectory() as d:
            svg = os.path.join(d, "p.svg")
            status, _, err = run_tool(fixture("planted_small.csv"), "-q", *self.ARGS, "--plot", svg)
            self.assertEqual(status, 0, err)
            root = ET.parse(svg).getroot()
        bars = {e.find(SVG + "title").text.split(":")[0]: int(e.get("data-resamples"))
                for e in root.iter(SVG + "rect") if e.get("class") == "bootstrap-predictor"}
        self.assertEqual(bars, {n: c for n, c in counts.items() if n in bars})
        self.assertEqual(len(bars), min(12, len(counts)))
        terms = [e for e in root.iter(SVG + "rect") if e.get("class") == "bootstrap-term"]
        self.assertEqual(sum(1 for e in terms if e.get("fill") == "#d62728"),
                         len(doc["model"]["terms"]))

    def test_bad_counts_are_refused(self):
        for value, part in (("-1", "--bootstrap: bootstrap must be from 0 to 100000, not -1"),
                            ("100001", "--bootstrap: bootstrap must be from 0 to 100000"),
                            ("many", "--bootstrap")):
            with self.subTest(value=value):
                status, out, err = run_tool(fixture("planted_small.csv"), "--response", "y",
                                            "--bootstrap", value)
                self.assertEqual((status, out), (2, ""), err)
                self.assertIn(part, err)


def zero_time_text(zeros):
    """Weighted survival data with events at time 0 in the rows `zeros`."""
    rng = random.Random(3)
    lines = ["t,d,w,a,b"]
    for i in range(120):
        a, b = rng.randint(0, 1), rng.randint(0, 1)
        t = 0 if i in zeros else round(rng.expovariate(3 if a else 1), 3) + 0.01
        lines.append("%r,%d,%d,%d,%d" % (t, 1 if t == 0 or rng.random() < 0.8 else 0,
                                         rng.choice((1, 2)), a, b))
    return "\n".join(lines) + "\n"


class TimeZero(unittest.TestCase):
    """Events at time 0 take no part in the log-rank score: the report says
    how many, and the group table which events the score counts."""

    ARGS = ("--time", "t", "--event", "d", "--weight", "w")

    def test_events_at_time_0_are_counted_apart(self):
        for zeros in (set(range(0, 120, 15)), {4}, set()):
            with self.subTest(zeros=len(zeros)), TempCsv(zero_time_text(zeros)) as path:
                status, out, err = run_tool(path, "--json", "-q", *self.ARGS)
                self.assertEqual(status, 0, err)
                doc = json.loads(out)
                members = hand_groups(path, doc, "w")
                at_zero = {g: sum(int(r["w"]) for r in members[g]
                                  if float(r["t"]) == 0 and r["d"] == "1") for g in (1, 0)}
                with open(path, newline="") as f:
                    every = sum(int(r["w"]) for r in csv.DictReader(f)
                                if float(r["t"]) == 0 and r["d"] == "1")
                self.assertEqual(doc["zero_time_events"], every)
                for group, code in zip(doc["groups"], (1, 0)):
                    self.assertEqual(group["scored_events"], group["events"] - at_zero[code])
                # the hazard ratio counts every event
                self.assertEqual(doc["effect"]["events"], [g["events"] for g in doc["groups"]])
                status, text, err = run_tool(path, "-q", *self.ARGS)
                self.assertEqual(status, 0, err)
                line = "  events at time 0: %d (weighted) take no part in any log-rank score" % every
                if every:
                    self.assertIn(line, text)
                    self.assertRegex(text, r"group +rows +weight +events +scored +median t\n")
                else:
                    self.assertNotIn("events at time 0", text)
                    self.assertNotIn("scored", text.split("Hull")[0])
        # regression has no such count
        status, out, err = run_tool(fixture("planted_small.csv"), "--json", "-q", "--response", "y")
        self.assertNotIn("zero_time_events", json.loads(out))


def table_choice(table):
    """The size the size table marks as the search's choice."""
    return next(size for size, row in table.items() if row["chosen"])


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
                # A message quotes at most an excerpt of the input.
                self.assertLess(len(err), 400, err[:400])
                status, out, err = run_tool(path, "--json", *options)
                self.assert_refused(status, out, err, parts)
                # The same text on standard input, named so.
                status, out, err = run_tool("-", *options, stdin=text)
                self.assert_refused(status, out, err, ["standard input: "] + parts)

    def test_bad_command_lines(self):
        for options, part in BAD_USAGE:
            with self.subTest(options=options), TempCsv(BASE) as path:
                self.assert_refused(*run_tool(path, *options), [part])

    def test_missing_file_folder_and_unreadable_file_are_told_apart(self):
        self.assert_refused(*run_tool("/nonexistent/x.csv", "--response", "y"),
                            ["/nonexistent/x.csv: no such file"])
        with tempfile.TemporaryDirectory() as d:
            self.assert_refused(*run_tool(d, "--response", "y"),
                                [d + ": this is a folder, not a CSV file"])
            path = os.path.join(d, "locked.csv")
            with open(path, "w") as f:
                f.write(BASE)
            os.chmod(path, 0)
            # root reads any file: run the tool as another user then.
            as_other = {"user": 65534} if os.geteuid() == 0 else {}
            if as_other:
                os.chmod(d, 0o755)
            self.assert_refused(*run_tool(path, "--response", "y", **as_other),
                                [path + ": permission denied"])

    def test_standard_input_reads_like_the_file(self):
        path = fixture("planted_small.csv")
        _, from_file, _ = run_tool(path, "--response", "y", "--json")
        with open(path) as f:
            status, from_stdin, err = run_tool("-", "--response", "y", "--json", stdin=f.read())
        self.assertEqual(status, 0, err)
        a, b = json.loads(from_file), json.loads(from_stdin)
        for key in ("lst1", "lst0", "hull", "hist", "best", "penalty", "groups"):
            self.assertEqual(a[key], b[key], key)
        with open(path) as f:
            _, text, _ = run_tool("-", "--response", "y", stdin=f.read())
        self.assertTrue(text.startswith("boolsplit search of standard input: regression"), text)

    def test_penalty_too_large_for_the_data(self):
        # The message names the real best single-predictor score under the
        # balance weight asked for (the first hull point of a search with
        # that weight), the rule and the largest penalty allowed.
        for balance in ("0", "1"):
            args = ("--response", "y", "--balance", balance)
            _, out, _ = run_tool(fixture("planted_small.csv"), "--json", *args)
            single = json.loads(out)["hull"][0]["score"]
            for penalty in ("1e9", "%.7g" % (0.6 * single)):
                with self.subTest(balance=balance, penalty=penalty):
                    self.assert_refused(*run_tool(fixture("planted_small.csv"), *args,
                                                  "--penalty", penalty),
                                        ["--penalty: the penalty %.7g is too large for these data"
                                         % float(penalty),
                                         "the best single predictor scores %.7g," % single,
                                         "must stay at least twice the penalty",
                                         "the penalty may be at most %.7g" % (single / 2)])
        # With a permutation test the run still answers: the statistic of
        # status 2 (the best single score minus the penalty, at least 0) is
        # tested, and the message is a note beside it.
        penalty = 0.6 * single
        code, out, err = run_tool(fixture("planted_small.csv"), *args,
                                  "--penalty", "%.7g" % penalty, "--permutations", "9", "--json",
                                  "-q")
        self.assertEqual(code, 0, err)
        self.assertIn("note: --penalty: the penalty %.7g is too large" % penalty, err)
        doc = json.loads(out)
        self.assertEqual(doc["status"], 2)
        test = doc["permutation_test"]
        self.assertAlmostEqual(test["statistic"], single - float("%.7g" % penalty), places=3)
        self.assertEqual(test["p_value"], (1 + test["exceed"]) / 10)


def folder_state(d):
    """Every entry of folder d: name -> (kind, content or link target, mode)."""
    state = {}
    for name in sorted(os.listdir(d)):
        path = os.path.join(d, name)
        st = os.lstat(path)
        if os.path.islink(path):
            state[name] = ("link", os.readlink(path), st.st_mode)
        elif os.path.isfile(path):
            with open(path, "rb") as f:
                state[name] = ("file", f.read(), st.st_mode)
        else:
            state[name] = ("other", None, st.st_mode)
    return state


def limit_file_size(limit, signal_ignored=True):
    """A preexec function: files the tool writes may not pass `limit` bytes
    (a full disk, as the tool sees it: writes fail with EFBIG). With
    ``signal_ignored`` False the tool starts with SIGXFSZ at its default
    action, as under a shell's `ulimit -f`, where a write past the limit
    would end the process unless the tool ignores the signal itself."""
    import resource
    import signal

    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if signal_ignored else signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def without_time(report):
    return "\n".join(l for l in report.splitlines() if not l.startswith("Candidates:"))


class OutputFiles(unittest.TestCase):
    """The plot is the one file the tool writes: it is replaced whole or
    not at all, never onto the input, and a plot that cannot be written
    after the search leaves the report printed."""

    # (what, --plot path inside the folder or absolute, setup of the
    #  folder, status, message part, the names the run may change)
    CASES = [
        ("onto the input", "data.csv", None, 2, "data.csv is the input file", ()),
        ("onto a link to the input", "link.csv", "link", 2, "is the input file", ()),
        ("onto a hard link of the input", "hard.csv", "hard", 2, "is the input file", ()),
        ("onto a device", "/dev/full", None, 2, "it is not a regular file", ()),
        ("onto a folder", "sub", "folder", 2, "it is a folder", ()),
        ("into a missing folder", "nowhere/p.svg", None, 2, "the folder", ()),
        ("disk full after the search", "old.svg", "old", 1, "cannot write the plot to", ()),
        ("file size limit after the search", "old.svg", "old", 1, "File too large", ()),
        ("onto an old plot", "old.svg", "old", 0, "", ("old.svg",)),
        ("a new plot", "new.svg", None, 0, "", ("new.svg",)),
        ("through a link to an old plot", "to-old.svg", "link-old", 0, "", ("old.svg",)),
    ]

    def setup(self, d, kind):
        data = os.path.join(d, "data.csv")
        with open(fixture("planted_small.csv")) as f, open(data, "w") as g:
            g.write(f.read())
        if kind == "link":
            os.symlink("data.csv", os.path.join(d, "link.csv"))
        elif kind == "hard":
            os.link(data, os.path.join(d, "hard.csv"))
        elif kind == "folder":
            os.mkdir(os.path.join(d, "sub"))
        elif kind in ("old", "link-old"):
            with open(os.path.join(d, "old.svg"), "w") as f:
                f.write("<svg>the old plot</svg>\n")
            os.chmod(os.path.join(d, "old.svg"), 0o640)
            if kind == "link-old":
                os.symlink("old.svg", os.path.join(d, "to-old.svg"))
        return data

    def test_plot_paths(self):
        _, plain, _ = run_tool(fixture("planted_small.csv"), "--response", "y")
        for what, plot, kind, status, part, changed in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                data = self.setup(d, kind)
                before = folder_state(d)
                popen = ({"preexec_fn": limit_file_size(1000)} if "disk full" in what else
                         {"preexec_fn": limit_file_size(1000, signal_ignored=False)}
                         if "size limit" in what else {})
                target = plot if plot.startswith("/") else os.path.join(d, plot)
                code, out, err = run_tool(data, "--response", "y", "--plot", target, **popen)
                self.assertEqual(code, status, err)
                self.assertIn(part, err)
                after = folder_state(d)
                self.assertEqual(sorted(after), sorted(set(before) | set(changed)))
                for name in before:
                    if name not in changed:
                        self.assertEqual(after[name], before[name], name)
                if status == 2:
                    self.assertEqual(out, "")
                    continue
                # The report is printed whole whether or not the plot was written.
                self.assertEqual(without_time(out), without_time(plain).replace(
                    fixture("planted_small.csv"), data))
                for name in changed:
                    kind_after, content, mode = after[name]
                    self.assertTrue(content.startswith(b"<?xml"), name)
                    ET.fromstring(content)
                    if name in before:  # an old file keeps its permissions
                        self.assertEqual(mode, before[name][2])
                    else:
                        umask = os.umask(0)
                        os.umask(umask)
                        self.assertEqual(mode & 0o777, 0o666 & ~umask)

    def test_standard_input_from_a_file_is_not_a_plot_path(self):
        with tempfile.TemporaryDirectory() as d:
            data = self.setup(d, None)
            before = folder_state(d)
            with open(data) as f:
                p = subprocess.run([TOOL, "search", "-", "--response", "y", "--plot", "/dev/stdin"],
                                   stdin=f, capture_output=True, text=True, timeout=600)
            self.assertEqual((p.returncode, p.stdout), (2, ""), p.stderr)
            self.assertIn("is the input file (standard input)", p.stderr)
            self.assertEqual(folder_state(d), before)

    def test_bad_input_writes_no_plot(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "in.csv")
            with open(path, "w") as f:
                f.write("y,a\n1,2\n")
            before = folder_state(d)
            code, out, err = run_tool(path, "--response", "y", "--plot", os.path.join(d, "p.svg"))
            self.assertEqual((code, out), (2, ""))
            self.assertEqual(folder_state(d), before)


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
