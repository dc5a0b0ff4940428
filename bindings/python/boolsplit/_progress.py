"""The progress display of a long search: the counts the library's progress
callbacks report (the search's step and candidates, the validation run's
searches, the bootstrap's resamples), shown once the call has run for a
while (2 s by default), so that a short call shows nothing.

Where it goes:
  - a terminal: one line on the stream, rewritten in place with "\\r" and
    cleared when the call ends (the command-line tool's line);
  - a Jupyter notebook (IPython imported and a kernel running): one text
    output updated in place (IPython.display with a display_id), emptied
    when the call ends;
  - anything else (a log file, a pipe, when asked for): a plain line now
    and then.

The callbacks only record the counts; the display is drawn by ``tick``,
which the caller runs on the thread that waits for the library (the main
thread, which a notebook's output belongs to). Nothing the display does
can stop the search: a failure inside it turns the display off and is
otherwise dropped.
"""

from __future__ import annotations

import math
import os
import shutil
import sys
import threading
import time

TERMINAL, NOTEBOOK, TEXT = "terminal", "notebook", "text"
STYLES = (TERMINAL, NOTEBOOK, TEXT)
# The environment variable that turns the default display off ("0") or on ("1").
SWITCH = "BOOLSPLIT_PROGRESS"
_REDRAW = {TERMINAL: 0.1, NOTEBOOK: 0.5, TEXT: 10.0}  # seconds between two drawings

# A terminal has one line to rewrite: the display that draws on a stream
# first holds it until its call ends, and displays of calls running beside
# it on the same stream (searches in other threads) show nothing meanwhile
# instead of overwriting each other's line. Keyed by the stream object.
_LINES_LOCK = threading.Lock()
_LINE_HOLDERS = {}  # id(stream) -> (stream, display)


def _hold_line(stream, display):
    """True when ``display`` may draw the line of ``stream``."""
    with _LINES_LOCK:
        held = _LINE_HOLDERS.get(id(stream))
        if held is None or held[0] is not stream:
            _LINE_HOLDERS[id(stream)] = (stream, display)
            return True
        return held[1] is display


def _release_line(stream, display):
    with _LINES_LOCK:
        held = _LINE_HOLDERS.get(id(stream))
        if held is not None and held[0] is stream and held[1] is display:
            del _LINE_HOLDERS[id(stream)]


def duration(seconds):
    """Seconds for people, as the command-line tool writes them: "8.4 s",
    "42 s", "3 min 05 s", "2 h 07 min"."""
    if not seconds >= 0.0:
        seconds = 0.0
    if seconds < 10.0:
        return f"{seconds:.1f} s"
    if seconds < 60.0:
        return f"{int(seconds)} s"
    if seconds < 3600.0:
        s = int(seconds)
        return f"{s // 60} min {s % 60:02d} s"
    m = int(seconds / 60.0)
    return f"{m // 60} h {m % 60:02d} min"


def count(n):
    """A whole number with thousands separated by commas."""
    return f"{n:,}"


def notebook_kernel():
    """True when this process is a running Jupyter kernel (IPython already
    imported, its shell attached to a kernel); IPython is never imported
    here."""
    ipython = sys.modules.get("IPython")
    if ipython is None:
        return False
    try:
        shell = ipython.get_ipython()
    except Exception:  # noqa: BLE001 - an odd IPython is no kernel
        return False
    return shell is not None and getattr(shell, "kernel", None) is not None


def _is_terminal(stream):
    try:
        return bool(stream.isatty())
    except Exception:  # noqa: BLE001 - a stream without isatty is no terminal
        return False


class ProgressDisplay:
    """The progress display of one call of ``boolsplit.search`` (pass it as
    ``progress=``; ``progress=None`` makes one when standard error is a
    terminal or a notebook kernel runs, ``progress=True`` always).

    stream: where the line goes (default: sys.stderr at the call). style:
    "terminal" (a line rewritten with "\\r"), "notebook" (an IPython
    display updated in place) or "text" (a line now and then); None picks
    the notebook in a kernel, the terminal when the stream is one, else
    text. after: seconds the call runs before anything is shown (None:
    ``DELAY``). clock: the seconds of a monotonic clock (None:
    time.monotonic). A display serves one call at a time; it can be used
    again afterwards."""

    DELAY = 2.0

    def __init__(self, stream=None, style=None, after=None, clock=None):
        if style is not None and style not in STYLES:
            raise ValueError(f"style must be one of {', '.join(map(repr, STYLES))} or None; "
                             f"got {style!r}")
        if after is not None and (isinstance(after, bool) or not isinstance(after, (int, float))
                                  or not after >= 0):
            raise ValueError(f"after must be a number of seconds, 0 or more; got {after!r}")
        self.stream, self.style, self.after, self.clock = stream, style, after, clock
        self._lock = threading.Lock()
        self._reset()

    def _reset(self):
        self._out = self._style = None
        self._start = self._drawn_at = None
        self._after = self._now = None
        self._state = None      # (phase, a, b, c) as the last callback gave it
        self._phase_start = self._step_start = None
        self._step = None
        self._width = 0         # characters of the terminal line now shown
        self._handle = None     # the notebook's display handle
        self._broken = False

    # ---- the call --------------------------------------------------------

    def start(self):
        """Starts the clock of a call; never raises (a display that cannot
        start shows nothing)."""
        self._reset()
        try:
            self._begin()
        except Exception:  # noqa: BLE001 - the display never stops a search
            self._broken = True

    def _begin(self):
        self._out = self.stream if self.stream is not None else sys.stderr
        style = self.style
        if style is None:
            style = (NOTEBOOK if self.stream is None and notebook_kernel() else
                     TERMINAL if _is_terminal(self._out) else TEXT)
        if style == NOTEBOOK:
            try:
                import IPython.display  # noqa: F401
            except Exception:  # noqa: BLE001 - no IPython display: plain lines
                style = TEXT
        self._style = style
        self._after = float(self.DELAY if self.after is None else self.after)
        self._now = self.clock if self.clock is not None else time.monotonic
        self._start = self._now()

    def search(self, step, done, planned):
        """The library's search progress: step, candidates scored, planned."""
        now = self._now()
        with self._lock:
            if step != self._step:
                self._step, self._step_start = step, now
            self._state = ("search", step, done, planned)

    def run(self, what, search, searches, share):
        """The progress of a run of searches: ``what`` ("validation" or
        "bootstrap"), the searches done and planned, the share done."""
        now = self._now()
        with self._lock:
            if self._state is None or self._state[0] != what:
                self._phase_start = now
            self._state = (what, search, searches, share)

    def tick(self):
        """Draws the display when it is due (on the thread that waits for
        the library); never raises."""
        if self._broken or self._start is None:
            return
        try:
            now = self._now()
            if now - self._start < self._after:
                return
            if self._drawn_at is not None and now - self._drawn_at < _REDRAW[self._style]:
                return
            line = self.line(now)
            if line is None:
                return
            if self._style == TERMINAL and not _hold_line(self._out, self):
                return
            self._drawn_at = now
            self._draw(line)
        except Exception:  # noqa: BLE001 - the display never stops a search
            self._broken = True

    def close(self):
        """Clears what the display showed; never raises."""
        try:
            if self._style == TERMINAL and self._width:
                self._out.write("\r" + " " * self._width + "\r")
                self._out.flush()
            elif self._style == NOTEBOOK and self._handle is not None:
                self._handle.update({"text/plain": ""}, raw=True)
        except Exception:  # noqa: BLE001 - nor does clearing it
            pass
        if self._style == TERMINAL:
            _release_line(self._out, self)
        self._width, self._handle, self._start = 0, None, None

    # ---- what is shown ---------------------------------------------------

    def line(self, now):
        """The text of the display at ``now``, or None before any count."""
        with self._lock:
            state, phase_start, step_start = self._state, self._phase_start, self._step_start
        if state is None:
            return None
        elapsed = duration(now - self._start)
        phase = state[0]
        if phase == "search":
            _, step, done, planned = state
            text = f"boolsplit search step {step}: "
            if planned > 0:
                share = min(1.0, done / planned)
                text += f"{math.floor(100 * share)}% of {count(planned)} candidates, "
            text += f"{elapsed} elapsed"
            in_step = now - step_start
            if planned > 0 and 0 < done < planned and in_step >= 0.5:
                text += f", about {duration(in_step * (planned - done) / done)} left in this step"
            return text
        _, search, searches, share = state
        unit = "search" if phase == "validation" else "resample"
        text = (f"boolsplit {phase}: {unit} {search} of {searches}, {100 * share:.1f} % done, "
                f"{elapsed} elapsed")
        in_phase = now - phase_start
        if 0 < share < 1 and in_phase >= 0.5:
            text += f", about {duration(in_phase * (1 - share) / share)} left"
        return text

    def _draw(self, line):
        if self._style == TERMINAL:
            if self._out is sys.__stderr__ or self._out is sys.stderr:
                # a line wider than the terminal would wrap, and "\r" would not reach its start
                room = shutil.get_terminal_size((100, 24)).columns - 1
                line = line[:max(room, 20)]
            padding = " " * max(0, self._width - len(line))
            self._out.write("\r" + line + padding)
            self._out.flush()
            self._width = max(self._width, len(line))
        elif self._style == NOTEBOOK:
            from IPython.display import display
            if self._handle is None:
                self._handle = display({"text/plain": line}, raw=True, display_id=True)
            else:
                self._handle.update({"text/plain": line}, raw=True)
        else:
            self._out.write(line + "\n")
            self._out.flush()


def default_display():
    """The display ``progress=None`` gives: one when standard error is a
    terminal or a notebook kernel runs (the environment variable
    BOOLSPLIT_PROGRESS set to 0 turns it off, set to 1 on), else None."""
    switch = os.environ.get(SWITCH, "").strip()
    if switch == "0":
        return None
    if switch == "1" or notebook_kernel() or _is_terminal(sys.stderr):
        return ProgressDisplay()
    return None
