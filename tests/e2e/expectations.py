"""What an end-to-end run is expected to leave behind, and whether it did.

run-scenario reads a run's expectations while the run goes on, to end the run
as soon as they hold, and checks them all again once the programs are closed;
check-run and scripts/demo take that verdict. The format is the "expect"
object of a case (check-run's docstring).

Texts in an expectation may hold placeholders: "{files}" is the save folder's
Windows path (without a closing backslash) and "{date:FORMAT}" the local date
in strftime's FORMAT ("{date:%Y-%m-%d}" for the date the program writes for
"<日期>"). A run that passes midnight may show either day; both are tried.
"""
import datetime
import json
import ntpath
import os
import re
from pathlib import Path

FOOTER = "本软件由【Orvane软件】提供支持"
# The record list's columns, left to right, in each of its two views.
RECEIVED_COLUMNS = ["iDate", "Nick", "Name", "QQ", "Path"]
UNFINISHED_COLUMNS = ["iDate", "Nick", "Name", "QQ", "State", "Reason"]
DEFAULT_ENDINGS = ["expected", "quiet"]


def windows_path(path):
    """The bench's Windows path of a Unix path (drive Z: maps /)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


# -- reading what a run left ------------------------------------------------

def read_transcript(path):
    events = []
    if Path(path).exists():
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    events.append(json.loads(line))
                except json.JSONDecodeError:
                    pass  # a line being written
    return events


def parse_rows(text):
    """quorvel-log list's rows, oldest first (it lists them newest first, as the record page does)."""
    lines = text.splitlines()
    if not lines:
        return []
    head = lines[0].split("\t")
    rows = [dict(zip(head, line.split("\t"))) for line in lines[1:]]
    return sorted(rows, key=lambda row: int(row.get("ID", "0") or 0))


def parse_window_records(text):
    """e2ectl records' output: today's count, then the list's rows top to bottom."""
    lines = text.splitlines()
    if not lines:
        return None
    rows = []
    for line in lines[1:]:
        cells = line.split("\t")
        columns = RECEIVED_COLUMNS if len(cells) == len(RECEIVED_COLUMNS) else UNFINISHED_COLUMNS
        rows.append(dict(zip(columns, cells)))
    return {"count_today": lines[0].strip(), "records": rows}


# -- matching ----------------------------------------------------------------

def value_matches(have, want):
    """want is a value, or {"at_least": n}, {"ends_with": text} or {"starts_with": text}."""
    if isinstance(want, dict):
        if "at_least" in want:
            return isinstance(have, (int, float)) and not isinstance(have, bool) and have >= want["at_least"]
        if "ends_with" in want:
            return isinstance(have, str) and have.endswith(want["ends_with"])
        if "starts_with" in want:
            return isinstance(have, str) and have.startswith(want["starts_with"])
    return have == want


def event_matches(event, pattern):
    return all(value_matches(event.get(k), v) for k, v in pattern.items())


def _substitute(value, files, day):
    if isinstance(value, str):
        value = value.replace("{files}", files)
        return re.sub(r"\{date:([^}]*)\}", lambda m: day.strftime(m.group(1)), value)
    if isinstance(value, list):
        return [_substitute(v, files, day) for v in value]
    if isinstance(value, dict):
        return {_substitute(k, files, day): _substitute(v, files, day) for k, v in value.items()}
    return value


# -- the checks ------------------------------------------------------------------

def _check_files(files, expect, failures, prefix=""):
    for name, want in expect.items():
        path = files / name
        shown = prefix + name
        if isinstance(want, dict):
            if not path.is_dir():
                failures.append(f"folder {shown} did not arrive")
            else:
                _check_files(path, want, failures, shown + "/")
        elif not path.is_file():
            failures.append(f"{shown} did not arrive")
        elif path.stat().st_size != want:
            failures.append(f"{shown} has {path.stat().st_size} bytes, not {want}")


def _check_nothing_else(files, expect, allowed, failures, prefix=""):
    """The folder holds what expect names (and allowed names) and nothing more."""
    if not files.is_dir():
        return
    for entry in sorted(os.listdir(files)):
        if entry not in expect and entry not in allowed:
            failures.append(f"{prefix}{entry} is in the save folder, unexpected")
        elif isinstance(expect.get(entry), dict):
            _check_nothing_else(files / entry, expect[entry], set(), failures, prefix + entry + "/")


def check_inside(events, files):
    """Every transfer the client started writes inside the save folder."""
    failures = []
    root = ntpath.normcase(ntpath.normpath(windows_path(files))) + "\\"
    for e in events:
        if e.get("event") != "transfer_started":
            continue
        for field in ("path", "tmp"):
            value = e.get(field)
            if value and not ntpath.normcase(ntpath.normpath(value)).startswith(root):
                failures.append(f"transfer of {e.get('offer')!r} writes {value!r}, outside the save folder")
    return failures


def open_transfers(events):
    """Transfers the client started and has not ended (none once it has exited)."""
    if any(e.get("event") == "exit" for e in events):
        return 0
    started, done = {}, {}
    for e in events:
        key = (e.get("offer"), e.get("path"))
        if e.get("event") == "transfer_started":
            started[key] = started.get(key, 0) + 1
        elif e.get("event") in ("transfer_finished", "transfer_failed"):
            done[key] = done.get(key, 0) + 1
    return sum(max(0, n - done.get(k, 0)) for k, n in started.items())


def unsettled(events):
    """What the client shows still going on: a transfer, a dialog, a reply being typed."""
    if any(e.get("event") == "exit" for e in events):
        return []
    busy = []
    if open_transfers(events):
        busy.append(f"{open_transfers(events)} transfer(s) running")
    dialogs = {}  # a dialog's close names its kind, purpose and offer, not its handle
    typing = {}
    for e in events:
        kind = e.get("event")
        which = (e.get("kind"), e.get("purpose"), e.get("offer"))
        if kind == "dialog_opened":
            dialogs[which] = dialogs.get(which, 0) + 1
        elif kind == "dialog_closed" and dialogs.get(which):
            dialogs[which] -= 1
        elif kind == "input_started":
            typing[e.get("hwnd")] = True
        elif kind == "message_sent":
            typing.pop(e.get("hwnd"), None)
    dialogs = {which: n for which, n in dialogs.items() if n}
    if dialogs:
        busy.append(f"dialog open: {sorted(map(str, dialogs))}")
    if typing:
        busy.append("a reply is being typed")
    return busy


class Expectations:
    """A run's "expect" object, read against what the run left."""

    def __init__(self, expect, files, allowed=(), started=None):
        self.raw = expect or {}
        self.files = Path(files)
        self.allowed = set(allowed)
        self.started = started or datetime.datetime.now()

    def _variants(self):
        days = sorted({self.started.date(), datetime.date.today()})
        files = windows_path(self.files)
        return [_substitute(self.raw, files, day) for day in days]

    def _best(self, check):
        """The failures of the check under the placeholders' values that fit best."""
        best = None
        for expect in self._variants():
            failures = check(expect)
            if not failures:
                return []
            if best is None or len(failures) < len(best):
                best = failures
        return best or []

    # What can be read while the run goes on, without starting a program.
    def live_unmet(self, events, harness_events):
        return self._best(lambda expect: self._files_unmet(expect)
                          + self._transcript_unmet(expect, events, harness_events))

    def awaits(self):
        """Whether anything is expected to arrive: without that, a run cannot end on its expectations."""
        return any(key in self.raw for key in ("files", "rows", "sent", "events", "order", "window"))

    def needs_log(self):
        return "rows" in self.raw

    def needs_window(self):
        return "window" in self.raw

    def log_unmet(self, rows):
        return self._best(lambda expect: _rows_unmet(rows, expect.get("rows", [])))

    def window_unmet(self, shown):
        return self._best(lambda expect: _window_unmet(shown, expect.get("window", {})))

    def final_unmet(self, events, rows, shown, steps, harness_events):
        """Every check, on what the run left once its programs were closed."""
        failures = []
        ended = steps.get("run_ended_by")
        endings = self.raw.get("ended_by", DEFAULT_ENDINGS)
        if ended not in endings:
            failures.append(f"the run ended by {ended!r}, expected one of {endings}")
        if self.raw.get("closed", True) and not str(steps.get("quorvel_close", "")).startswith("closed"):
            failures.append(f"Quorvel did not close as asked: {steps.get('quorvel_close')!r}")
        if self.raw.get("window_answers"):
            pings, unanswered = steps.get("main_window_pings"), steps.get("main_window_unanswered_pings")
            if not pings:
                failures.append("Quorvel's window was never asked whether it answers")
            elif unanswered:
                failures.append(f"Quorvel's window left {unanswered} of {pings} pings unanswered for 30 s")
        failures += check_inside(events, self.files)
        failures += self._best(lambda expect: self._files_unmet(expect)
                               + self._transcript_unmet(expect, events, harness_events))
        if self.needs_log():
            if rows is None:
                failures.append("no receive log listing (quorvel-log.exe not built?)")
            else:
                failures += self.log_unmet(rows)
        if self.needs_window():
            failures += self.window_unmet(shown)
        for name, want in self.raw.get("opened", {}).items():
            have = steps.get("opened", {}).get(name)
            if have != want:
                failures.append(f"double-clicking {name!r} opened {have!r}, expected {want!r}")
        return failures

    def _files_unmet(self, expect):
        failures = []
        _check_files(self.files, expect.get("files", {}), failures)
        if "files" in expect:
            _check_nothing_else(self.files, expect["files"], self.allowed | set(expect.get("kept", {})), failures)
        for name in expect.get("absent", []):
            if (self.files / name).exists():
                failures.append(f"{name} is in the save folder")
        for name, content in expect.get("kept", {}).items():
            path = self.files / name
            if not path.is_file() or path.read_text(encoding="utf-8") != content:
                failures.append(f"{name} was overwritten or removed")
        return failures

    @staticmethod
    def _transcript_unmet(expect, events, harness_events):
        failures = []
        if "sent" in expect:
            sent = [e.get("text", "") for e in events if e.get("event") == "message_sent"]
            want = [text.replace("\n", "\r\n") + "\r\n" + FOOTER for text in expect["sent"]]
            if sent != want:
                failures.append(f"chat messages were {sent!r}, expected {want!r}")
        for rule in expect.get("events", []):
            hits = [e for e in events if event_matches(e, rule["match"])]
            if len(hits) != rule["count"]:
                failures.append(f"{len(hits)} transcript events match {rule['match']}, expected {rule['count']}")
        if expect.get("order"):
            # The harness's own steps take their places among the client's events by time.
            merged = sorted(events + harness_events, key=lambda e: e.get("abs", 0))
            for rule in expect["order"]:
                firsts = [i for i, e in enumerate(merged) if event_matches(e, rule["first"])]
                befores = [i for i, e in enumerate(merged) if event_matches(e, rule["before"])]
                if not firsts:
                    failures.append(f"no event matches {rule['first']}")
                elif befores and befores[0] < firsts[0]:
                    failures.append(f"{rule['before']} came before {rule['first']}")
        return failures


def _row_unmet(row, want, label):
    failures = []
    for field, value in want.items():
        have = row.get(field, "")
        if field == "File" and isinstance(value, str) and value:
            ok = have.replace("\\", "/").endswith("/" + value)
        else:
            ok = value_matches(have, value)
        if not ok:
            failures.append(f"{label}: {field} is {have!r}, expected {value!r}")
    return failures


def _rows_unmet(rows, expect):
    """expect: the rows oldest first, or {"in_any_order": rows} where offers of
    several chat windows may be met in either order."""
    in_order = not isinstance(expect, dict)
    want = expect if in_order else expect["in_any_order"]
    if len(rows) != len(want):
        return [f"the log holds {len(rows)} rows, not {len(want)}: {rows}"]
    if in_order:
        return [f for i, (row, fields) in enumerate(zip(rows, want)) for f in _row_unmet(row, fields, f"row {i + 1}")]
    left = list(rows)
    failures = []
    for fields in want:
        match = next((row for row in left if not _row_unmet(row, fields, "")), None)
        if match is not None:
            left.remove(match)
            continue
        # As many rows as expected: one is left for every row not yet found.
        closest = min(left, key=lambda row: len(_row_unmet(row, fields, "")))
        said = "; ".join(_row_unmet(closest, fields, f"the nearest, row {closest.get('ID')}"))
        failures.append(f"no row of the log is {fields} ({said})")
    return failures


def _window_unmet(shown, expect):
    if shown is None:
        return ["the record page could not be read from Quorvel's window"]
    failures = []
    if "count_today" in expect and shown["count_today"] != expect["count_today"]:
        failures.append(f"the window shows {shown['count_today']!r} received today, not {expect['count_today']!r}")
    if "records" in expect:
        records, want = shown["records"], expect["records"]
        if len(records) != len(want):
            failures.append(f"the record page lists {len(records)} rows, not {len(want)}: {records}")
        else:
            for i, (row, fields) in enumerate(zip(records, want)):
                for field, value in fields.items():
                    if not value_matches(row.get(field, ""), value):
                        failures.append(f"record page row {i + 1}: {field} is {row.get(field)!r}, "
                                        f"expected {value!r}")
    return failures
