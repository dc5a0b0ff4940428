#!/usr/bin/env python3
"""boolsplit-mpi run as a cluster user runs it, on one machine.

    test_mpi.py --mpirun PATH --launcher PATH/boolsplit-mpi --tool PATH/boolsplit
                --library PATH/libboolsplit.so [unittest args]

`mpirun -np K boolsplit-mpi search ...` for K = 1, 2 and 4 (oversubscribed)
on the bundled examples and on random data of both modes must print the
--json document of `boolsplit search` (all but the time the search took)
and match dolum_ called directly on the same data; a missing file and a
bad value on rank 0 end the whole job with exit status 2; a rank that runs
out of memory (made to, by BOOLSPLIT_MPI_TEST_FAIL_RANK / _AT) ends the whole
job with exit status 1, and no process is left waiting; each rank runs the
threads of its own --threads. A validation run (--permutations, --cv)
spread over the processes prints the one-process document too, and a
rank failing in it ends the job the same way.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cli"))
import test_cli  # noqa: E402  (read_numeric, call_dolum)

EXAMPLES = os.path.join(HERE, "..", "..", "examples")
MPIRUN = LAUNCHER = TOOL = None
ENV = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1",
           OMPI_MCA_rmaps_base_oversubscribe="1")


def run_mpi(np, *args, timeout=300, env=None):
    cmd = [MPIRUN, "--oversubscribe", "-np", str(np), LAUNCHER, "search", *args]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout,
                       env=dict(ENV, **(env or {})))
    return p.returncode, p.stdout, p.stderr


def run_mpmd(parts, timeout=300, env=None):
    """One job of several command lines: parts is [(np, [args]), ...]."""
    cmd = [MPIRUN, "--oversubscribe"]
    for i, (np, args) in enumerate(parts):
        cmd += ([":"] if i else []) + ["-np", str(np), LAUNCHER, "search", *args]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout,
                       env=dict(ENV, **(env or {})))
    return p.returncode, p.stdout, p.stderr


def run_tool(*args):
    p = subprocess.run([TOOL, "search", *args], capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout, p.stderr


def without_time(doc):
    doc = dict(doc)
    doc.pop("seconds", None)
    return doc


def without_times(doc):
    """The document without the seconds of any part (the validation run's too)."""
    if isinstance(doc, dict):
        return {k: without_times(v) for k, v in doc.items() if k != "seconds"}
    if isinstance(doc, list):
        return [without_times(v) for v in doc]
    return doc


def random_csv(path, seed, survival):
    rng = random.Random(seed)
    n, nv = 400, 12
    with open(path, "w") as f:
        names = [f"p{j}" for j in range(1, nv + 1)]
        f.write(",".join(names + (["time", "died", "w"] if survival else ["y", "w"])) + "\n")
        for _ in range(n):
            x = [rng.choice(["0", "1", "1", "0", ""]) if rng.random() < 0.1 else rng.choice("01")
                 for _ in range(nv)]
            planted = x[0] == "1" and x[1] == "1" or x[2] == "1"
            w = str(rng.choice([1, 1, 1, 2, 3]))
            if survival:
                t = round(rng.expovariate(2.0 if planted else 1.0) * 10, 1)
                f.write(",".join(x + [str(t), str(int(rng.random() < 0.8)), w]) + "\n")
            else:
                y = (1.5 if planted else 0.0) + rng.gauss(0, 1)
                f.write(",".join(x + [f"{y:.3f}", w]) + "\n")


class SameAsOneProcess(unittest.TestCase):
    def compare(self, args, dolum_case=None):
        status, out, err = run_tool("--json", *args)
        self.assertEqual(status, 0, err)
        single = without_time(json.loads(out))
        for np in (1, 2, 4):
            for threads in (["--threads", "1"], ["--threads", "2"]) if np > 1 else ([],):
                with self.subTest(np=np, threads=threads):
                    status, out, err = run_mpi(np, "--json", *args, *threads)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(without_time(json.loads(out)), single)
        if dolum_case is not None:
            path, cols, settings = dolum_case
            x, y, wt, n = test_cli.read_numeric(path, cols["response"], single["predictors"],
                                                cols.get("event"), cols.get("weight"))
            y = test_cli.as_searched(y, wt, "event" in cols)
            lib = test_cli.call_dolum(x, y, wt, n, len(single["predictors"]), "event" in cols,
                                      **settings)
            for key in ("status", "chosen_size", "penalty", "best", "bin_width", "candidates",
                        "lst1", "lst0"):
                self.assertEqual(single[key], lib[key], key)
            self.assertEqual([c for size in single["hist"] for c in size], lib["hist"])

    def test_bundled_examples(self):
        self.compare([os.path.join(EXAMPLES, "planted.csv"), "--response", "sbp"])
        self.compare([os.path.join(EXAMPLES, "pbc.csv"), "--time", "time", "--event", "died",
                      "--balance", "1"])

    def test_random_data_of_both_modes(self):
        with tempfile.TemporaryDirectory() as tmp:
            for seed, survival in ((1, False), (2, True), (3, False), (4, True)):
                path = os.path.join(tmp, f"r{seed}.csv")
                random_csv(path, seed, survival)
                cols = (dict(response="time", event="died", weight="w") if survival
                        else dict(response="y", weight="w"))
                args = [path, "--weight", "w", "--max-sizes", "2,2"]
                args += (["--time", "time", "--event", "died"] if survival else ["--response", "y"])
                settings = dict(mxterm=2, mxsize=[2, 2], pen=-1.0, texp=0.0)
                self.compare(args, (path, cols, settings))


class ValidationRunSharedByTheProcesses(unittest.TestCase):
    """The permutations and folds of --permutations / --cv spread over the
    processes (each running whole searches): the --json document of
    `boolsplit search`, whatever the processes and their threads."""

    def test_same_as_one_process(self):
        with tempfile.TemporaryDirectory() as tmp:
            cases = [  # seed, survival, the validation's options
                (6, False, ["--permutations", "23", "--cv", "4", "--cv-repeats", "2"]),
                (7, True, ["--permutations", "17", "--cv", "3", "--cv-criterion", "score"]),
                (8, True, ["--permutations", "9", "--cv", "3", "--weights-as-copies",
                           "--statistic", "size:2"]),
            ]
            for seed, survival, validation in cases:
                path = os.path.join(tmp, f"v{seed}.csv")
                random_csv(path, seed, survival)
                args = [path, "--weight", "w", "--max-sizes", "2,2", *validation]
                args += (["--time", "time", "--event", "died"] if survival else ["--response", "y"])
                status, out, err = run_tool("--json", *args)
                self.assertEqual(status, 0, err)
                single = without_times(json.loads(out))
                self.assertIn("permutation_test", single)
                for np, threads in ((1, "2"), (2, "1"), (3, "2"), (4, "1")):
                    with self.subTest(seed=seed, np=np, threads=threads):
                        status, out, err = run_mpi(np, "--json", *args, "--threads", threads)
                        self.assertEqual(status, 0, err)
                        self.assertEqual(without_times(json.loads(out)), single)

    def test_a_rank_failing_in_the_run_ends_the_job(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "r.csv")
            random_csv(path, 9, True)
            args = [path, "--time", "time", "--event", "died", "--weight", "w",
                    "--max-sizes", "2,2", "--permutations", "12", "--cv", "3", "--json"]
            # run search K is rank (K - 1) % processes's: 1..12 permutations, 13..15 folds
            cases = [  # processes, failing rank, where
                (2, 1, "validation:2"),
                (3, 2, "validation:12"),
                (3, 1, "validation:14"),
                (4, 3, "data"),
            ]
            for np, rank, where in cases:
                with self.subTest(np=np, rank=rank, where=where):
                    env = {"BOOLSPLIT_MPI_TEST_FAIL_RANK": str(rank),
                           "BOOLSPLIT_MPI_TEST_FAIL_AT": where}
                    status, out, err = run_mpi(np, *args, "--threads", "1", timeout=120, env=env)
                    self.assertEqual(status, 1, err)
                    self.assertEqual(out, "")
                    self.assertIn(f"boolsplit-mpi: out of memory on rank {rank}\n", err)
                    self.assertNotIn("terminate called", err)
                    self.assertNotIn("Signal", err)


class ErrorsEndTheJob(unittest.TestCase):
    def test_missing_file_and_bad_value(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.csv")
            with open(bad, "w") as f:
                f.write("a,b,y\n0,1,1.5\n1,2,0.5\n0,0,2\n")
            cases = [([os.path.join(tmp, "missing.csv"), "--response", "y"], "missing.csv"),
                     ([bad, "--response", "y"], "bad.csv")]
            for args, name in cases:
                with self.subTest(name=name):
                    status, out, err = run_mpi(3, *args, timeout=120)
                    self.assertEqual(status, 2, err)
                    self.assertEqual(out, "")
                    self.assertIn(name, err)


class OutOfMemoryEndsTheJob(unittest.TestCase):
    """Wherever a rank runs out of memory, the job ends with status 1 and
    rank 0's message naming it; nothing hangs (the timeout would raise)."""

    def test_failing_rank(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "r.csv")
            random_csv(path, 5, False)
            args = [path, "--response", "y", "--weight", "w", "--max-sizes", "2,2", "--json"]
            cases = [  # processes, failing rank, where, threads
                (2, 1, "data", "1"),
                (3, 2, "search", "2"),
                (2, 1, "0", "1"),
                (3, 1, "0", "3"),
                (4, 3, "2", "2"),
                (4, 2, "5", "1"),
            ]
            for np, rank, where, threads in cases:
                with self.subTest(np=np, rank=rank, where=where, threads=threads):
                    env = {"BOOLSPLIT_MPI_TEST_FAIL_RANK": str(rank),
                           "BOOLSPLIT_MPI_TEST_FAIL_AT": where}
                    status, out, err = run_mpi(np, *args, "--threads", threads, timeout=120,
                                               env=env)
                    self.assertEqual(status, 1, err)
                    self.assertEqual(out, "")
                    self.assertIn(f"boolsplit-mpi: out of memory on rank {rank}\n", err)
                    self.assertNotIn("terminate called", err)
                    # the processes that did not fail end through MPI_Finalize:
                    # a job whose rank 0 alone exits with 1
                    self.assertNotIn("Signal", err)
            # the same job without the failure still gives the one-process result
            status, out, err = run_mpi(3, *args, timeout=120)
            self.assertEqual(status, 0, err)
            status1, out1, err1 = run_tool(*args)
            self.assertEqual(without_time(json.loads(out)), without_time(json.loads(out1)))


class EachRankRunsItsOwnThreads(unittest.TestCase):
    def test_threads_of_each_command_line(self):
        args = [os.path.join(EXAMPLES, "pbc.csv"), "--time", "time", "--event", "died",
                "--max-sizes", "2,2", "--json"]
        status, out, err = run_tool(*args)
        self.assertEqual(status, 0, err)
        single = without_time(json.loads(out))
        cases = [  # the job's command lines; the threads each rank must report
            ([(1, ["--threads", "1"]), (2, ["--threads", "3"])], [1, 3, 3]),
            ([(1, ["--threads", "2"]), (1, ["--threads=1"]), (1, ["--threads", "4"])],
             [2, 1, 4]),
            ([(2, ["--threads", "2"])], [2, 2]),
        ]
        for parts, threads in cases:
            with self.subTest(parts=parts):
                status, out, err = run_mpmd([(np, args + extra) for np, extra in parts],
                                            timeout=120, env={"BOOLSPLIT_MPI_STATS": "1"})
                self.assertEqual(status, 0, err)
                self.assertEqual(without_time(json.loads(out)), single)
                for rank, count in enumerate(threads):
                    self.assertRegex(err, rf"rank {rank}: .* {count} threads,")


def main():
    global MPIRUN, LAUNCHER, TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument("--mpirun", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--library", required=True)
    args, rest = parser.parse_known_args()
    MPIRUN, LAUNCHER = args.mpirun, os.path.abspath(args.launcher)
    TOOL = os.path.abspath(args.tool)
    test_cli.TOOL, test_cli.LIBRARY = TOOL, os.path.abspath(args.library)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
