#!/usr/bin/env python3
"""A mutation pass over the plug-in: one small fault at a time.

For every line of the given files it makes each fault a developer could
make by slip (a comparison swapped or loosened, a constant one off, a
condition negated or dropped, a statement removed, && and || swapped; in
the Win32 layer also a flag dropped from an |, a cleanup call removed, a
size halved or doubled), builds it and runs the tests that judge it:

  - a file of the portable core: the native unit tests, in a copy of the
    sources with an incremental native tree;
  - a file built only for Windows: the Wine tests of a copy of the 32-bit
    tree (those that cover the file, all of them otherwise), quickest first,
    each in a Wine session of its own, stopping at the first that fails.

A mutant the tests pass is a survivor: printed with its file, line, change
and the key an entry of scripts/mutants-equivalent.txt would have. A
survivor listed there is counted apart: as equivalent (no input tells it
from the code) or as one that only moves a budget's edge. An entry is
keyed by its place: the file, the line's code, which line of that code
in the file and which match of the change on it, and the change; entries
that match no mutant, and entries whose mutant the tests kill, are
printed. The time limit of a mutant's tests is a few times the slowest
of them unmutated (a hang counts as a kill). Figures per file at the end.

The work is done in copies of the sources under build/mutants/ (one per
worker), so the work tree is never changed.

  scripts/mutants.py [FILE...] [--jobs N] [--list] [--lines 12-40,95]
  make mutants [FILES="tags/tag_text.cpp menus/playlist_menu.cpp ..."] [MUTANT_JOBS=N]
"""
import argparse
import collections
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "mutants")
EQUIVALENT = os.path.join(ROOT, "scripts", "mutants-equivalent.txt")
# One default for the workers, here: all cores but one.
DEFAULT_JOBS = max(1, (os.cpu_count() or 2) - 1)


def listed_sources(path, pattern):
    with open(os.path.join(ROOT, path)) as f:
        found = re.search(pattern, f.read())
    return [s for s in found.group(1).split() if s.endswith(".cpp")] if found else []


# The portable core (CMakeLists.txt's list) and the files built only into
# the DLL (cmake/windows.cmake's list).
CORE = listed_sources("CMakeLists.txt", r"set\(TRACKPICK_CORE_SOURCES\s+([^)]*)\)")
WIN32 = listed_sources("cmake/windows.cmake", r"add_library\(bbtrackpick SHARED\s+([^)]*)\)")
NATIVE_TARGETS = ["trackpick_unit_tests", "playlist_scan_memory_test", "kept_captions_test"]
NATIVE_TESTS = [os.path.join("tests", "unit", target) for target in NATIVE_TARGETS]

# The Wine tests that judge a file of the Win32 layer. The menu's path (the
# playlist, the tracks' names and tags, the captions) is what the menu tests
# cover; any other file is judged by all of them. Never used: the checks of
# the stand-ins themselves and of dist/, which no mutant of the tree changes.
MENU_TESTS = r"^(menu|id3v2|playlist_folder|codepage|utf8_codepage|unicode_names|real_tags|kept_captions)_test|^bad_input_test|" \
             r"^fault_test_(menus|unicode|best_tags)|^leak_test_menus|^spine_test_commands|^demo_test"
MENU_FILES = {"WinAmpControl/playlist_file.cpp", "WinAmpControl/track_name.cpp", "WinAmpControl/track_tag_file.cpp",
              "WinAmpControl/player_folder.cpp", "tags/tag_file.cpp", "menus/playlist_menu.cpp"}
WINE_NEVER = {"standin_shell_check", "standin_player_check", "shipped_dll_tables_test", "dist_test"}
# Floors of the time limit, for a test run that took next to nothing.
NATIVE_FLOOR, WINE_FLOOR = 10, 30
LIMIT_FACTOR = 4


# ---- Where a line may be changed ------------------------------------------------

def scan_line(line):
    """The positions of a line that are code (not in a string or character
    literal, not in a // comment), and where its // comment begins (the
    line's length without one). A /* */ comment is not used in the core."""
    mask = [False] * len(line)
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 2
                continue
            if c == quote:
                quote = None
            i += 1
            continue
        if line.startswith("//", i):
            return mask, i
        if c in "\"'":
            quote = c
            i += 1
            continue
        mask[i] = True
        i += 1
    return mask, len(line)


def code_mask(line):
    return scan_line(line)[0]


def in_code(mask, start, end):
    return all(mask[start:end])


# ---- The faults ---------------------------------------------------------------

COMPARISONS = {"<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="]}
# A comparison stands between blanks in this code's style; a template's
# angle brackets and shifts never do.
COMPARISON = re.compile(r"(?<= )(<=|>=|==|!=|<|>)(?= )")
LOGICAL = re.compile(r"(?<= )(&&|\|\|)(?= )")
# A number on its own: not part of a name, not a digit of a larger number.
NUMBER = re.compile(r"(?<![\w.])(0x[0-9A-Fa-f]+|\d+)([uU]?[lL]{0,2})(?![\w.])")
CONDITION = re.compile(r"\b(if|while) \(")
# A statement alone on its line: a call, an assignment, a step, a break.
# (Both are matched against the line without its indent.)
STATEMENT = re.compile(r"^(?!return\b|case\b|default\b|if\b|else\b|for\b|while\b|switch\b|do\b|[}{])"
                       r"[^{};]*;\s*(//.*)?$")
DECLARATION = re.compile(r"^(const |static |constexpr |unsigned |signed )*[A-Za-z_][\w:<>*&, ]*[\s*&]+"
                         r"[A-Za-z_]\w*(\[[^\]]*\])?( = [^;]*| \{[^;]*\}|\{[^;]*\})?;\s*$")


def matching_paren(line, open_at):
    depth = 0
    for i in range(open_at, len(line)):
        if line[i] == "(":
            depth += 1
        elif line[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


# A line that goes on with the code of the line before it: one after a line
# that ends no statement (not with ";", "{", "}", ")" of a condition, the
# ":" of a label, nor a preprocessor line or "else"/"do"), or beginning with
# an operator. Removing it as a statement would cut an expression in two.
ENDS_A_STATEMENT = re.compile(r"(?:[;{}):]|\belse|\bdo)$")
CONTINUES_WITH = re.compile(r"^(?:[?:.+\-*/%&|^<>=]|->|\)|\])")


def is_continuation(previous_code, stripped):
    """True when `stripped` goes on with `previous_code`, the last line of
    code before it (comments and blank lines left out)."""
    if CONTINUES_WITH.match(stripped) and not stripped.startswith(("++", "--")):
        return True
    if not previous_code or previous_code.startswith("#"):
        return False
    return not ENDS_A_STATEMENT.search(previous_code)


def code_of(line):
    """The line's code without a trailing // comment, stripped."""
    return line[:scan_line(line)[1]].strip()


def mutants_of_line(line, win32=False, continues=False):
    """(description, new line) for each fault of one line; win32 adds the
    faults of the Win32 layer; `continues`: the line goes on with the one
    before it, so it is no statement of its own."""
    stripped = line.strip()
    if not stripped or stripped.startswith(("#", "//", "*", "/*")) or "static_assert" in line:
        return []
    mask = code_mask(line)
    out = []
    for m in COMPARISON.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        for new in COMPARISONS[m.group(1)]:
            out.append((f"'{m.group(1)}' -> '{new}'", line[:m.start()] + new + line[m.end():]))
    for m in LOGICAL.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        new = "||" if m.group(1) == "&&" else "&&"
        out.append((f"'{m.group(1)}' -> '{new}'", line[:m.start()] + new + line[m.end():]))
    for m in NUMBER.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        text = m.group(1)
        value = int(text, 16) if text.startswith("0x") else int(text)
        for delta in (1, -1):
            if value + delta < 0:
                continue
            new = hex(value + delta).upper().replace("0X", "0x") if text.startswith("0x") else str(value + delta)
            out.append((f"{text} -> {new}", line[:m.start()] + new + m.group(2) + line[m.end():]))
    for m in CONDITION.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        open_at = m.end() - 1
        close_at = matching_paren(line, open_at)
        if close_at < 0:
            continue
        condition = line[open_at + 1:close_at]
        out.append((f"{m.group(1)} condition negated",
                    line[:open_at + 1] + "!(" + condition + ")" + line[close_at:]))
        if m.group(1) == "if":
            out.append(("if condition dropped (always true)",
                        line[:open_at + 1] + "true" + line[close_at:]))
    indent = line[:len(line) - len(line.lstrip())]
    if STATEMENT.match(stripped) and not DECLARATION.match(stripped) and mask[len(indent)] and not continues:
        out.append(("statement removed", indent + ";\n"))
    if win32:
        out += win32_mutants_of_line(line, mask, stripped)
    return out


# The faults of the Win32 layer: a flag of an argument dropped from an |, a
# cleanup call removed where it is not a statement of its own (that one is
# removed above), a size halved or doubled.
FLAGS = re.compile(r"(?<![\w.])[A-Z][A-Z0-9_]*(?: \| [A-Z][A-Z0-9_]*)+(?![\w(])")
CLEANUP = re.compile(r"(?<![\w.>])((?:std::)?(?:CloseHandle|free|RegCloseKey|FindClose|DestroyMenu|DestroyIcon|"
                     r"DestroyWindow|DeleteObject|LocalFree|HeapFree|UnregisterHotKey|KillTimer|FreeLibrary|"
                     r"UnregisterClassA|DestroyTrayIcon))\(")
SIZE = re.compile(r"\bsizeof\(")


def win32_mutants_of_line(line, mask, stripped):
    out = []
    for m in FLAGS.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        flags = m.group(0).split(" | ")
        for i, flag in enumerate(flags):
            kept = " | ".join(flags[:i] + flags[i + 1:])
            out.append((f"flag {flag} dropped", line[:m.start()] + kept + line[m.end():]))
    for m in CLEANUP.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        close_at = matching_paren(line, m.end() - 1)
        if close_at < 0 or not line[close_at + 1:].lstrip().startswith(";"):
            continue
        if stripped.startswith(line[m.start():close_at + 1]):
            continue
        out.append((f"{m.group(1)} call removed", line[:m.start()] + "(void)0" + line[close_at + 1:]))
    for m in SIZE.finditer(line):
        if not in_code(mask, m.start(), m.end()):
            continue
        close_at = matching_paren(line, m.end() - 1)
        if close_at < 0:
            continue
        size = line[m.start():close_at + 1]
        for change, text in (("halved", f"({size} / 2)"), ("doubled", f"({size} * 2)")):
            out.append((f"{size} {change}", line[:m.start()] + text + line[close_at + 1:]))
    return out


def neighbours(lines, index):
    """What stands around line `index`: a short hash of the nearest lines of
    code before and after it, so that an entry whose place now names
    another line of the same code shows."""
    def nearest(step):
        i = index + step
        while 0 <= i < len(lines):
            text = lines[i].strip()
            if text and not text.startswith("//"):
                return text
            i += step
        return ""
    return hashlib.sha1((nearest(-1) + "\n" + nearest(1)).encode()).hexdigest()[:6]


class Mutant:
    def __init__(self, path, number, line, description, new, line_match, change_match, near):
        self.path, self.number, self.line, self.description, self.new = path, number, line, description, new
        # Which line of this code in the file (1 is the first), which match
        # of this change on the line.
        self.at = f"{line_match}:{change_match}"
        self.near = near  # the neighbours' hash (neighbours())
        self.killer = None  # the test that failed or hung

    @property
    def key(self):
        return (self.path, self.line.strip(), self.at, self.description)

    def entry(self):
        path, code, at, description = self.key
        return " | ".join((path, code, f"{at}@{self.near}", description))


def all_mutants(files):
    result = []
    for path in files:
        with open(os.path.join(ROOT, path)) as f:
            lines = f.readlines()
        seen_lines = collections.Counter()
        previous_code = ""
        for number, line in enumerate(lines, 1):
            seen_lines[line.strip()] += 1
            seen_changes = collections.Counter()
            code = code_of(line)
            continues = bool(code) and is_continuation(previous_code, code)
            near = neighbours(lines, number - 1)
            for description, new in mutants_of_line(line, path in WIN32, continues):
                seen_changes[description] += 1
                result.append(Mutant(path, number, line, description, new, seen_lines[line.strip()],
                                     seen_changes[description], near))
            if code and not code.startswith(("/*", "*")):
                previous_code = code
    return result


# ---- The listed ones ------------------------------------------------------------

EQUIVALENT_SECTION, BUDGET_SECTION = "equivalent", "moves a budget's edge"
READ_CUT_SECTION = "moves where a failing read cuts"
GROWTH_SECTION = "moves where a refused growth loses an entry"
# Each section's outcome, as the figures count it.
SECTION_OUTCOMES = {EQUIVALENT_SECTION: "equivalent", BUDGET_SECTION: "budget", READ_CUT_SECTION: "readcut",
                    GROWTH_SECTION: "growth"}
AT = re.compile(r"^(\d+:\d+)@([0-9a-f]{6})$")


def read_listed():
    """{key: (section, reason, near)} from "file | code | at@near | change |
    why" lines; a line "[moves a budget's edge]" or "[equivalent]" starts a
    section."""
    listed = {}
    if not os.path.exists(EQUIVALENT):
        return listed
    section = EQUIVALENT_SECTION
    with open(EQUIVALENT) as f:
        for number, raw in enumerate(f, 1):
            text = raw.rstrip("\n")
            if not text.strip() or text.startswith("#"):
                continue
            if text.startswith("[") and text.endswith("]"):
                section = text[1:-1]
                if section not in SECTION_OUTCOMES:
                    sys.exit(f"mutants: {EQUIVALENT}:{number}: no section [{section}]")
                continue
            # The code may hold " | " itself: the file comes first, the
            # place, change and reason last.
            parts = text.split(" | ")
            at = AT.match(parts[-3].strip()) if len(parts) >= 5 else None
            if not at:
                sys.exit(f"mutants: {EQUIVALENT}:{number}: not \"file | code | line:match@near | change | why\"")
            key = (parts[0].strip(), " | ".join(parts[1:-3]).strip(), at.group(1), parts[-2].strip())
            if key in listed:
                sys.exit(f"mutants: {EQUIVALENT}:{number}: a second entry for this mutant")
            listed[key] = (section, parts[-1].strip(), at.group(2))
    return listed


# ---- Building and running -----------------------------------------------------------

def copy_sources(dest):
    def ignore(folder, names):
        return [n for n in names if folder == ROOT and n in ("build", "dist", ".git")]
    if os.path.exists(dest):
        shutil.rmtree(dest)
    # Fresh times, so that no object built from an earlier mutant looks newer
    # than its source.
    shutil.copytree(ROOT, dest, ignore=ignore, symlinks=True, copy_function=shutil.copy)


# The tests running now, each in a process group of its own: stopped when
# the pass is interrupted, so that no Wine session outlives it.
running = set()
running_lock = threading.Lock()
stopping = threading.Event()


def stop_group(process):
    for sig, grace in ((signal.SIGTERM, 20), (signal.SIGKILL, 20)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            continue


def run_limited(command, limit, **kwargs):
    """Runs a command in a process group of its own; "timeout" when it is
    not done within the limit (the group is stopped), else its status."""
    if stopping.is_set():
        return "stopped"
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
    with running_lock:
        running.add(process)
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        stop_group(process)
        return "timeout"
    finally:
        with running_lock:
            running.discard(process)


def stop_all(*_):
    """On an interrupt or a TERM: no new test, and the running ones stopped."""
    stopping.set()
    with running_lock:
        processes = list(running)
    for process in processes:
        stop_group(process)
    os._exit(130)


class Worker:
    """A copy of the sources and a tree built from it; a mutant is written
    into the copy, built and judged, and the line put back."""

    def __init__(self, kind, index):
        self.kind = kind
        self.src = os.path.join(WORK, f"{kind}{index}", "src")
        self.build = os.path.join(WORK, f"{kind}{index}", "build")
        # Natively, a tree without sanitizers too: a mutant the sanitized
        # tests pass is run under valgrind there, which sees reads of bytes
        # never written.
        self.plain = os.path.join(WORK, f"{kind}{index}", "plain")
        self.tests = []      # [(name, command, environment, folder)]
        self.limits = {}     # each test's limit, from its unmutated time

    def prepare(self):
        copy_sources(self.src)
        os.makedirs(self.build, exist_ok=True)
        if self.kind == "native":
            configure = ["cmake", "-S", self.src, "-B", self.build, "-DCMAKE_C_COMPILER=clang",
                         "-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_BUILD_TYPE=Debug"]
        else:
            configure = ["cmake", "-S", self.src, "-B", self.build,
                         "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(self.src, "cmake", "mingw-i686.cmake"),
                         "-DCMAKE_BUILD_TYPE=Release"]
        subprocess.run(configure, check=True, capture_output=True)
        if not self.compile():
            raise RuntimeError(f"the unchanged sources do not build in {self.build}")
        if self.kind == "native":
            os.makedirs(self.plain, exist_ok=True)
            subprocess.run(["cmake", "-S", self.src, "-B", self.plain, "-DCMAKE_C_COMPILER=clang",
                            "-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_BUILD_TYPE=Debug", "-DTRACKPICK_SANITIZE=OFF",
                            "-DCMAKE_C_FLAGS=-gdwarf-4", "-DCMAKE_CXX_FLAGS=-gdwarf-4"], check=True, capture_output=True)
            if not self.compile_plain():
                raise RuntimeError(f"the unchanged sources do not build in {self.plain}")
        self.tests = self.find_tests()

    def compile(self):
        command = ["cmake", "--build", self.build, "-j", "2"]
        if self.kind == "native":
            command += ["--target"] + NATIVE_TARGETS
        return subprocess.run(command, capture_output=True).returncode == 0

    def compile_plain(self):
        command = ["cmake", "--build", self.plain, "-j", "2", "--target"] + NATIVE_TARGETS
        return subprocess.run(command, capture_output=True).returncode == 0

    def valgrind_kills(self, limit):
        """The test that fails under valgrind in the tree without sanitizers, or None."""
        if not self.compile_plain():
            return None
        for target in NATIVE_TESTS:
            command = ["valgrind", "--quiet", "--error-exitcode=1", "--leak-check=no",
                       os.path.join(self.plain, target), "--gtest_brief=1"]
            status = run_limited(command, limit * 20, cwd=self.plain, env=dict(os.environ))
            if status != 0:
                return "valgrind " + os.path.basename(target)
        return None

    def find_tests(self):
        if self.kind == "native":
            return [(os.path.basename(t), [os.path.join(self.build, t), "--gtest_brief=1"], {}, self.build)
                    for t in NATIVE_TESTS]
        shown = subprocess.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], check=True,
                               capture_output=True, text=True).stdout
        tests = []
        for test in json.loads(shown)["tests"]:
            if test["name"] in WINE_NEVER or "command" not in test:
                continue
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            environment = dict(v.split("=", 1) for v in properties.get("ENVIRONMENT", []))
            command = list(test["command"])
            # The test programs are GoogleTest's: the first failure ends them.
            if len(command) > 1 and os.sep + os.path.join("tests", "wine") + os.sep in command[1]:
                command.append("--gtest_fail_fast")
            tests.append((test["name"], command, environment, properties.get("WORKING_DIRECTORY", self.build)))
        return tests

    def run_test(self, test, limit):
        name, command, environment, folder = test
        env = dict(os.environ)
        env.update(environment)
        if self.kind == "wine":
            # Each test in a session of its own, in the work tree's prefix;
            # the session stops the test itself at the limit, and the
            # session's set-up and removal get a wide allowance beyond it.
            env.update(TRACKPICK_WINE_ISOLATE="1", TRACKPICK_ROOT=ROOT, TRACKPICK_TEST_LIMIT=str(int(limit)),
                       TRACKPICK_PLAYER_BUILD=self.build)
            env.pop("DISPLAY", None)
            status = run_limited(command, limit + 300, cwd=folder, env=env)
            return "timeout" if status in ("timeout", 124, 137) else "pass" if status == 0 else "fail"
        status = run_limited(command, limit, cwd=folder, env=env)
        return "timeout" if status == "timeout" else "pass" if status == 0 else "fail"

    def try_mutant(self, mutant, tests):
        target = os.path.join(self.src, mutant.path)
        with open(target) as f:
            lines = f.readlines()
        lines[mutant.number - 1] = mutant.new
        with open(target, "w") as f:
            f.writelines(lines)
        try:
            if not self.compile():
                return "nobuild"
            for test in tests:
                outcome = self.run_test(test, self.limits[test[0]])
                if outcome != "pass":
                    mutant.killer = test[0]
                    return "timeout" if outcome == "timeout" else "killed"
            if self.kind == "native":
                killer = self.valgrind_kills(max(self.limits.values()))
                if killer:
                    mutant.killer = killer
                    return "killed"
            return "survived"
        finally:
            lines[mutant.number - 1] = mutant.line
            with open(target, "w") as f:
                f.writelines(lines)


def tests_of(worker, path, times):
    """The tests that judge a file, quickest first."""
    pattern = MENU_TESTS if worker.kind == "wine" and path in MENU_FILES else None
    chosen = [t for t in worker.tests if pattern is None or re.search(pattern, t[0])]
    return sorted(chosen, key=lambda t: times.get(t[0], 0))


def unmutated_times(worker, files, jobs):
    """Runs the tests the files need once on the unchanged tree, side by
    side: their times order the tests and set the limit; all must pass."""
    needed = {}
    for path in files:
        for test in tests_of(worker, path, {}):
            needed[test[0]] = test
    times, failed = {}, []

    def run(test):
        began = time.time()
        outcome = worker.run_test(test, 1800)
        return test[0], time.time() - began, outcome

    with concurrent.futures.ThreadPoolExecutor(max(1, min(jobs, len(needed)))) as pool:
        for name, seconds, outcome in pool.map(run, needed.values()):
            times[name] = seconds
            if outcome != "pass":
                failed.append(name)
    if failed:
        raise RuntimeError(f"the unchanged sources fail their tests: {', '.join(sorted(failed))}")
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", help="files of the plug-in (default: all of them)")
    parser.add_argument("--jobs", type=int, default=DEFAULT_JOBS, help=f"workers (default {DEFAULT_JOBS})")
    parser.add_argument("--list", action="store_true", help="only list the mutants")
    parser.add_argument("--lines", help="only the mutants of these lines of each file, e.g. 12-40,95 (entries "
                        "that match no mutant are then not looked for)")
    args = parser.parse_args()
    files = args.files or CORE + WIN32
    for path in files:
        if path not in CORE and path not in WIN32:
            sys.exit(f"mutants: {path} is not a file of the plug-in ({', '.join(CORE + WIN32)})")
    mutants = all_mutants(files)
    if args.lines:
        wanted = set()
        for part in args.lines.split(","):
            first, _, last = part.partition("-")
            if not first.isdigit() or (last and not last.isdigit()):
                sys.exit(f"mutants: --lines takes lines and ranges like 12-40,95, not {args.lines}")
            wanted.update(range(int(first), int(last or first) + 1))
        mutants = [m for m in mutants if m.number in wanted]
    if args.list:
        for mutant in mutants:
            print(f"{mutant.path}:{mutant.number}: {mutant.description}  [{mutant.entry()}]")
        print(f"{len(mutants)} mutants")
        return 0

    listed = read_listed()
    signal.signal(signal.SIGTERM, stop_all)
    signal.signal(signal.SIGINT, stop_all)
    start = time.time()
    kinds = [("native", [m for m in mutants if m.path in CORE]), ("wine", [m for m in mutants if m.path in WIN32])]
    per_file = collections.defaultdict(collections.Counter)
    matched = set()
    killed_but_listed = []
    retargeted = []
    survivors = []
    os.makedirs(os.path.join(ROOT, "build", "logs"), exist_ok=True)
    kills_path = os.path.join(ROOT, "build", "logs", "mutants-kills.txt")
    kills = open(kills_path, "w")
    lock = threading.Lock()
    for kind, share in kinds:
        if not share:
            continue
        kind_files = sorted({m.path for m in share})
        workers = [Worker(kind, i) for i in range(min(args.jobs, len(share)))]
        print(f"mutants: {len(share)} in {len(kind_files)} files judged by the {kind} tests, "
              f"{len(workers)} workers; preparing the copies", flush=True)
        with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
            list(pool.map(Worker.prepare, workers))
        times = unmutated_times(workers[0], kind_files, args.jobs)
        floor = NATIVE_FLOOR if kind == "native" else WINE_FLOOR
        limits = {name: max(floor, LIMIT_FACTOR * seconds) for name, seconds in times.items()}
        for worker in workers:
            worker.limits = limits
        slowest = max(times, key=times.get)
        print(f"mutants: unmutated, the slowest test ({slowest}) took {times[slowest]:.1f} s; each test's limit is "
              f"{LIMIT_FACTOR} times its own time, at least {floor} s", flush=True)
        free = list(workers)
        done = [0]

        def run(mutant):
            with lock:
                worker = free.pop()
            try:
                outcome = worker.try_mutant(mutant, tests_of(worker, mutant.path, times))
            finally:
                with lock:
                    free.append(worker)
            with lock:
                entry = listed.get(mutant.key)
                if entry and entry[2] != mutant.near:
                    # The place now names a line of the same code elsewhere.
                    retargeted.append(mutant)
                    entry = None
                if entry:
                    matched.add(mutant.key)
                    if outcome == "survived":
                        outcome = SECTION_OUTCOMES[entry[0]]
                    elif outcome != "nobuild":
                        killed_but_listed.append(mutant)
                per_file[mutant.path][outcome] += 1
                if outcome in ("killed", "timeout"):
                    kills.write(f"{outcome} by {mutant.killer}: {mutant.path}:{mutant.number}: {mutant.entry()}\n")
                    kills.flush()
                if outcome == "survived":
                    survivors.append(mutant)
                    print(f"SURVIVED {mutant.path}:{mutant.number}: {mutant.description}\n"
                          f"    {mutant.entry()}", flush=True)
                done[0] += 1
                if done[0] % 50 == 0:
                    print(f"  {done[0]}/{len(share)} done, {int(time.time() - start)} s", flush=True)

        with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
            list(pool.map(run, share))

    kills.close()
    for mutant in killed_but_listed:
        print(f"LISTED BUT KILLED {mutant.path}:{mutant.number} (by {mutant.killer}): {mutant.entry()}")
    for mutant in retargeted:
        print(f"LISTED BUT MOVED {mutant.path}:{mutant.number}: the entry's place now names a line with other "
              f"neighbours (an identical line was added or removed before it): {mutant.entry()}")
    unmatched = [k for k in listed if k[0] in files and k not in matched and
                 not any(m.key == k for m in retargeted)] if not args.lines else []
    for key in unmatched:
        print(f"LISTED BUT NO SUCH MUTANT {' | '.join(key)}")

    columns = ["killed", "timeout", "survived", "equivalent", "budget", "readcut", "growth", "nobuild"]
    heads = ["killed", "hung", "survived", "equivalent", "budget edge", "read cut", "growth", "no build"]
    width = max(len(p) for p in files)
    print(f"{'file':<{width}}  " + "  ".join(f"{h:>11}" for h in heads))
    total = collections.Counter()
    for path in files:
        counts = per_file[path]
        total.update(counts)
        print(f"{path:<{width}}  " + "  ".join(f"{counts[c]:>11}" for c in columns))
    print(f"{'all':<{width}}  " + "  ".join(f"{total[c]:>11}" for c in columns))
    print(f"mutants: {int(time.time() - start)} s; listed in {os.path.relpath(EQUIVALENT, ROOT)}: "
          f"{total['equivalent']} equivalent, {total['budget']} moving a budget's edge, "
          f"{total['readcut']} where a failing read cuts, {total['growth']} where a refused growth loses an entry; "
          f"{len(killed_but_listed)} listed but killed, {len(retargeted)} listed but moved, "
          f"{len(unmatched)} listed but no such mutant; each kill and its test: {os.path.relpath(kills_path, ROOT)}")
    print(f"{total['killed'] + total['timeout']} killed ({total['timeout']} by the time limit), "
          f"{total['survived']} survived, {total['nobuild']} did not build")
    return 1 if total["survived"] or killed_but_listed or retargeted or unmatched else 0


if __name__ == "__main__":
    sys.exit(main())
