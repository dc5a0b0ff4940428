"""The package installed as a user installs it: into a fresh virtual
environment, from the package folder and from a wheel built from it, offline
with the system's setuptools and wheel. The installed package must load the
library it compiled itself, and its searches must equal, bit for bit, those
of the CMake build's library on the same data, and its version (read from
the header it carries, without the library) must be the library's.

    install_check.py --library build/libboolsplit.so --root .

Exits 77 (skipped) when venv, pip, setuptools or wheel are missing.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# Run by each interpreter; prints where the package and its library came
# from and the results of a few searches, as JSON.
PROBE = r'''
import json, random, sys
import boolsplit

rng = random.Random(20)
rows, y, time, event, weights = [], [], [], [], []
for _ in range(400):
    row = [rng.randint(0, 1) for _ in range(9)]
    high = (row[0] and row[1]) or row[4]
    y.append(max(0.0, round(rng.gauss(1.0 + 2.0 * high, 0.7), 3)))
    t, c = rng.expovariate(3.0 if row[2] or row[6] else 1.0), rng.expovariate(0.4)
    time.append(min(t, c))
    event.append(1 if t <= c else 0)
    weights.append(rng.choice((0, 1, 1, 2, 3)))
    rows.append([-1 if rng.random() < 0.03 else v for v in row])
searches = [
    boolsplit.search(rows, y),
    boolsplit.search(rows, y, weights=weights, max_terms=3, max_sizes=(2, 2, 1), balance=0.7),
    boolsplit.search(rows, time=time, event=event),
    boolsplit.search(rows, time=time, event=event, weights=weights, penalty=0.5, balance=1.3),
]
json.dump({"package": boolsplit.__file__, "library": boolsplit.library_path(),
           "version": boolsplit.__version__, "header_version": boolsplit._version.version,
           "library_version": boolsplit._native.version(),
           "results": [s.to_dict() for s in searches]}, sys.stdout)
'''


def run(command, env=None, cwd=None, merge=True):
    """stdout of command (with its stderr unless merge is False); exits when it fails."""
    done = subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT if merge else subprocess.PIPE,
                          universal_newlines=True)
    if done.returncode != 0:
        sys.stdout.write(done.stdout + (done.stderr or ""))
        raise SystemExit(f"failed ({done.returncode}): {' '.join(command)}")
    return done.stdout


def clean_environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("BOOLSPLIT_LIBRARY", "PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV")}
    env.update(extra)
    return env


def missing_tools(python):
    missing = []
    for module in ("venv", "pip", "setuptools", "wheel"):
        probe = subprocess.run([python, "-c", f"import {module}"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            missing.append(module)
    return missing


def exported_symbols(library):
    """The dynamic symbols a library defines (nm), or None without nm."""
    nm = shutil.which("nm")
    if nm is None:
        return None
    listing = run([nm, "-D", "--defined-only", library], merge=False)
    return sorted(line.split()[-1] for line in listing.splitlines() if line.strip())


def probe(python, env, cwd):
    return json.loads(run([python, os.path.join(cwd, "probe.py")], env=env, cwd=cwd, merge=False))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--library", required=True, help="the CMake build's libboolsplit.so")
    parser.add_argument("--root", required=True, help="the project's folder")
    parser.add_argument("--python", default=sys.executable)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    library = os.path.abspath(args.library)

    missing = missing_tools(args.python)
    if missing:
        print(f"skipped: {args.python} lacks {', '.join(missing)} (Debian: python3-venv, "
              f"python3-pip, python3-setuptools, python3-wheel)")
        return SKIPPED

    work = tempfile.mkdtemp(prefix="boolsplit-install.")
    try:
        # the project as links beside a copy of its bindings/python, so
        # that the build (which writes build/ and boolsplit.egg-info/ into
        # the package folder) leaves the project untouched while finding
        # the library's sources as it does there
        project = os.path.join(work, "project")
        os.makedirs(os.path.join(project, "bindings"))
        for entry in os.listdir(root):
            if entry not in ("bindings", ".git"):
                os.symlink(os.path.join(root, entry), os.path.join(project, entry))
        source = os.path.join(project, "bindings", "python")
        shutil.copytree(os.path.join(root, "bindings", "python"), source,
                        ignore=shutil.ignore_patterns("build", "dist", "*.egg-info", "tests",
                                                      "__pycache__", "*.so"))
        with open(os.path.join(work, "probe.py"), "w") as f:
            f.write(PROBE)
        build_env = clean_environment(PIP_NO_INPUT="1")
        build_env.pop("BOOLSPLIT_SOURCE_ROOT", None)

        reference = probe(args.python, clean_environment(
            BOOLSPLIT_LIBRARY=library,
            PYTHONPATH=os.path.join(root, "bindings", "python")), work)
        if os.path.realpath(reference["library"]) != os.path.realpath(library):
            raise SystemExit(f"the reference run loaded {reference['library']}, not {library}")

        venv = os.path.join(work, "venv")
        run([args.python, "-m", "venv", "--system-site-packages", "--without-pip", venv])
        python = os.path.join(venv, "bin", "python")
        pip = [python, "-m", "pip", "--disable-pip-version-check", "--no-cache-dir"]
        wheels = os.path.join(work, "dist")

        def check(label):
            installed = probe(python, clean_environment(), work)
            package_dir = os.path.dirname(os.path.realpath(installed["package"]))
            if not package_dir.startswith(os.path.realpath(venv) + os.sep):
                raise SystemExit(f"{label}: the package came from {package_dir}, "
                                 f"not from the virtual environment {venv}")
            if os.path.dirname(os.path.realpath(installed["library"])) != package_dir:
                raise SystemExit(f"{label}: the package loaded {installed['library']}, "
                                 f"not its own library in {package_dir}")
            versions = (installed["version"], installed["header_version"],
                        installed["library_version"], reference["version"])
            if len(set(versions)) != 1:
                raise SystemExit(f"{label}: the package's version, its library's and the "
                                 f"project's differ: {versions}")
            if installed["results"] != reference["results"]:
                for k, (a, b) in enumerate(zip(installed["results"], reference["results"])):
                    for key in a:
                        if a[key] != b[key]:
                            print(f"search {k}, {key}: installed {a[key]!r} != CMake {b[key]!r}")
                raise SystemExit(f"{label}: the installed library's results differ from the "
                                 f"CMake build's")
            ours, theirs = exported_symbols(installed["library"]), exported_symbols(library)
            if ours != theirs:
                raise SystemExit(f"{label}: the installed library exports "
                                 f"{sorted(set(ours) ^ set(theirs))} unlike the CMake build")
            print(f"{label}: {installed['library']} gives the CMake build's results "
                  f"on {len(reference['results'])} searches"
                  + (", with its exports" if ours is not None else ""))
            return package_dir

        run(pip + ["install", "--no-build-isolation", "--no-index", "--no-deps", source],
            env=build_env, cwd=work)
        check("installed from the package folder")
        run(pip + ["wheel", "--no-build-isolation", "--no-index", "--no-deps", "-w", wheels,
                   source], env=build_env, cwd=work)
        built = glob.glob(os.path.join(wheels, "boolsplit-*.whl"))
        if len(built) != 1 or "none-any" in built[0]:
            raise SystemExit(f"expected one platform-specific wheel, got {built}")
        run(pip + ["install", "--no-index", "--no-deps", "--force-reinstall", built[0]],
            env=build_env, cwd=work)
        site = check("installed from a wheel")
        print(f"installed package: {site}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
