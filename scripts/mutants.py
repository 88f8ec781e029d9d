#!/usr/bin/env python3
"""A mutation pass over the portable core: one small fault at a time.

For every line of the given files it makes each fault a developer could
make by slip (a comparison swapped or loosened, a constant one off, a
condition negated or dropped, a statement removed, && and || swapped),
builds the native unit tests incrementally and runs them with a timeout.
A mutant the tests pass is a survivor: printed with its file, line and
change. The last line is "N killed, M survived, K did not build".

Survivors no input can tell apart from the code (equivalent mutants) are
listed, with the reason, in scripts/mutants-equivalent.txt; they are
counted apart and not printed.

The work is done in copies of the sources under build/mutants/ (one per
worker), so the work tree is never changed.

  scripts/mutants.py [FILE...] [--jobs N] [--timeout S] [--list]
  make mutants [FILES="tags/tag_text.cpp ..."]
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "mutants")
EQUIVALENT = os.path.join(ROOT, "scripts", "mutants-equivalent.txt")

# The files built natively (the portable core): CMakeLists.txt's list.
def core_sources():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        found = re.search(r"set\(TRACKPICK_CORE_SOURCES\s+([^)]*)\)", f.read())
    return found.group(1).split() if found else []


CORE = core_sources()
TARGETS = ["trackpick_unit_tests", "playlist_scan_memory_test"]
TESTS = ["tests/unit/trackpick_unit_tests", "tests/unit/playlist_scan_memory_test"]


# ---- Where a line may be changed ------------------------------------------------

def code_mask(line):
    """The positions of a line that are code: not in a string or character
    literal, not in a // comment. A /* */ comment is not used in the core."""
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
            break
        if c in "\"'":
            quote = c
            i += 1
            continue
        mask[i] = True
        i += 1
    return mask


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


def mutants_of_line(line):
    """(description, new line) for each fault of one line."""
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
    if STATEMENT.match(stripped) and not DECLARATION.match(stripped) and mask[len(indent)]:
        out.append(("statement removed", indent + ";\n"))
    return out


def all_mutants(files):
    result = []
    for path in files:
        with open(os.path.join(ROOT, path)) as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            for description, new in mutants_of_line(line):
                result.append((path, number, line, description, new))
    return result


# ---- The equivalent ones ----------------------------------------------------------

def read_equivalents():
    """Keys "file | the line's code | the change", each with its reason."""
    known = {}
    if not os.path.exists(EQUIVALENT):
        return known
    with open(EQUIVALENT) as f:
        for raw in f:
            if not raw.strip() or raw.startswith("#"):
                continue
            # The code may hold " | " itself: the file comes first, the
            # change and the reason last.
            parts = raw.rstrip("\n").split(" | ")
            if len(parts) >= 4:
                code = " | ".join(parts[1:-2]).strip()
                known[(parts[0].strip(), code, parts[-2].strip())] = parts[-1].strip()
    return known


# ---- Building and running -----------------------------------------------------------

def copy_sources(dest):
    def ignore(folder, names):
        return [n for n in names if folder == ROOT and n in ("build", "dist", ".git")]
    if os.path.exists(dest):
        shutil.rmtree(dest)
    # Fresh times, so that no object built from an earlier mutant looks newer
    # than its source.
    shutil.copytree(ROOT, dest, ignore=ignore, symlinks=True, copy_function=shutil.copy)


class Worker:
    def __init__(self, index):
        self.src = os.path.join(WORK, f"w{index}", "src")
        self.build = os.path.join(WORK, f"w{index}", "build")

    def prepare(self):
        copy_sources(self.src)
        os.makedirs(self.build, exist_ok=True)
        configure = ["cmake", "-S", self.src, "-B", self.build, "-DCMAKE_C_COMPILER=clang",
                     "-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_BUILD_TYPE=Debug"]
        subprocess.run(configure, check=True, capture_output=True)
        if not self.compile():
            raise RuntimeError(f"the unchanged sources do not build in {self.build}")
        if self.run_tests(600) != "pass":
            raise RuntimeError("the unchanged sources fail their tests")

    def compile(self):
        command = ["cmake", "--build", self.build, "-j", "2", "--target"] + TARGETS
        return subprocess.run(command, capture_output=True).returncode == 0

    def run_tests(self, timeout):
        for test in TESTS:
            try:
                done = subprocess.run([os.path.join(self.build, test), "--gtest_brief=1"], capture_output=True,
                                      timeout=timeout, cwd=self.build)
            except subprocess.TimeoutExpired:
                return "timeout"
            if done.returncode != 0:
                return "fail"
        return "pass"

    def try_mutant(self, path, number, new, timeout):
        target = os.path.join(self.src, path)
        with open(target) as f:
            lines = f.readlines()
        original = lines[number - 1]
        lines[number - 1] = new
        with open(target, "w") as f:
            f.writelines(lines)
        try:
            if not self.compile():
                return "nobuild"
            return "survived" if self.run_tests(timeout) == "pass" else "killed"
        finally:
            lines[number - 1] = original
            with open(target, "w") as f:
                f.writelines(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", help="files of the portable core (default: all of them)")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--timeout", type=float, default=60, help="seconds the tests of one mutant may take")
    parser.add_argument("--list", action="store_true", help="only list the mutants")
    args = parser.parse_args()
    files = args.files or CORE
    for path in files:
        if path not in CORE:
            sys.exit(f"mutants: {path} is not a file of the portable core ({', '.join(CORE)})")
    mutants = all_mutants(files)
    if args.list:
        for path, number, _, description, _ in mutants:
            print(f"{path}:{number}: {description}")
        print(f"{len(mutants)} mutants")
        return 0

    equivalents = read_equivalents()
    start = time.time()
    workers = [Worker(i) for i in range(min(args.jobs, len(mutants)) or 1)]
    print(f"mutants: {len(mutants)} in {len(files)} files, {len(workers)} workers; preparing the copies",
          flush=True)
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(Worker.prepare, workers))

    free = list(workers)
    lock = threading.Lock()
    results = {"killed": 0, "survived": 0, "nobuild": 0, "equivalent": 0}
    survivors = []

    def run(mutant):
        path, number, line, description, new = mutant
        with lock:
            worker = free.pop()
        try:
            outcome = worker.try_mutant(path, number, new, args.timeout)
        finally:
            with lock:
                free.append(worker)
        with lock:
            if outcome == "survived" and (path, line.strip(), description) in equivalents:
                outcome = "equivalent"
            results[outcome] += 1
            if outcome == "survived":
                survivors.append(mutant)
                print(f"SURVIVED {path}:{number}: {description}\n    {line.strip()}", flush=True)
            done = sum(results.values())
            if done % 50 == 0:
                print(f"  {done}/{len(mutants)} done, {int(time.time() - start)} s", flush=True)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(run, mutants))

    print(f"mutants: {int(time.time() - start)} s; {results['equivalent']} survivors listed as equivalent "
          f"in {os.path.relpath(EQUIVALENT, ROOT)}")
    print(f"{results['killed']} killed, {results['survived']} survived, {results['nobuild']} did not build")
    return 1 if results["survived"] else 0


if __name__ == "__main__":
    sys.exit(main())
