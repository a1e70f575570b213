#!/usr/bin/env python3
"""Renames every non-static data member of the project to the house style.

  class members (and any private/protected member):  m_ + lowerCamel, no type prefix
  fields of plain data structs (a `struct`/`union` whose data members are all public):  lowerCamel

clang-tidy's readability-identifier-naming, configured so that it flags every data member, finds each
member's declaration and every use in every translation unit; the fixes it exports are rewritten so
that each one spells the name computed here from the original spelling, merged, checked and applied.

Usage: rename_members.py <worktree> [--jobs N] [--dry-run] [--report FILE] [--keep] [--reuse]
The worktree must be configured (compile_commands.json in <worktree>/build).
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import time

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from records import _tokens as tokens, innermost, parse_records  # noqa: E402

# Lowercase type prefixes that are dropped when an uppercase letter follows the whole lowercase run
# (m_dAccount -> m_account, m_strName -> m_name, m_dtStart -> m_start; m_fxLoad and m_isCopy stay).
HUNGARIAN = {"d", "n", "b", "str", "p", "sz", "l", "dw", "f", "i", "ar", "dt", "w", "ul", "u", "by", "pp", "lp"}

# Explicit choices where the computed name is wrong or clashes: "Record::oldName" -> new name.
OVERRIDES = {
    # The exception's own copy and the pointer callers read (null without error information).
    "CDaoException::m_errorInfo": "m_ownErrorInfo",
    "CDaoException::m_pErrorInfo": "m_errorInfo",
    # m_state would hide CDaoTableDef's own (private) state of the table definition.
    "CKDBTable::m_nState": "m_tableState",
}

# Text fixes for spellings clang-tidy cannot fix (member names inside macro bodies): applied after
# the semantic rename as (path relative to the worktree, regex, replacement).
TEXT_FIXES = [
]

CPP_KEYWORDS = set(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
    char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
    co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
    false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
    operator or or_eq private protected public register reinterpret_cast requires return short signed
    sizeof static static_assert static_cast struct switch template this thread_local throw true try
    typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq""".split()
)

PROBE_PREFIX = "zq_"
PROBE_CONFIG = {
    "Checks": "-*,readability-identifier-naming",
    "CheckOptions": [
        {"key": "readability-identifier-naming.PrivateMemberPrefix", "value": PROBE_PREFIX},
        {"key": "readability-identifier-naming.ProtectedMemberPrefix", "value": PROBE_PREFIX},
        {"key": "readability-identifier-naming.PublicMemberPrefix", "value": PROBE_PREFIX},
    ],
}
MESSAGE = re.compile(r"^invalid case style for (private|protected|public) member '(\w+)'$")


def lower_camel(name):
    """KDBDatabase -> kdbDatabase, Name -> name, ID -> id, PEs -> pes, count -> count."""
    m = re.match(r"[A-Z0-9]+", name)
    if not m:
        return name
    run = m.group(0)
    if len(run) > 1 and re.match(r"s(?![a-z])", name[len(run) :]):
        return run.lower() + name[len(run) :]  # a plural abbreviation
    if len(run) == len(name) or len(run) == 1:
        return name[: len(run)].lower() + name[len(run) :]
    if name[len(run)].islower():
        return run[:-1].lower() + name[len(run) - 1 :]
    return run.lower() + name[len(run) :]


def base_name(old):
    s = old[2:] if old.startswith("m_") else old
    s = s.rstrip("_")
    m = re.match(r"[a-z]+(?=[A-Z])", s)
    if m and m.group(0) in HUNGARIAN:
        s = s[m.end() :]
    parts = [p for p in s.split("_") if p]
    s = parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])
    return lower_camel(s)


def new_name(old, plain):
    b = base_name(old)
    return b if plain else "m_" + b


def run_clang_tidy(worktree, work, jobs):
    """Runs the probe over every translation unit; returns the exported fix files."""
    with open(os.path.join(worktree, "build", "compile_commands.json")) as f:
        db = json.load(f)
    seen, entries = set(), []
    root = worktree.rstrip("/") + "/"
    build = root + "build/"
    for e in db:
        path = os.path.normpath(os.path.join(e["directory"], e["file"]))
        if path in seen or not path.startswith(root) or path.startswith(build):
            continue
        seen.add(path)
        entries.append(dict(e, file=path))
    dbdir = os.path.join(work, "db")
    os.makedirs(dbdir, exist_ok=True)
    with open(os.path.join(dbdir, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    tops = sorted(
        d
        for d in os.listdir(worktree)
        if os.path.isdir(os.path.join(worktree, d)) and not d.startswith(".") and not d.startswith("build")
    )
    header_filter = "^" + re.escape(root) + "(" + "|".join(re.escape(t) for t in tops) + ")/"
    config = json.dumps(PROBE_CONFIG)
    fixdir = os.path.join(work, "fixes")
    os.makedirs(fixdir, exist_ok=True)

    def one(i, path):
        out = os.path.join(fixdir, "%04d.yaml" % i)
        p = subprocess.run(
            [
                "clang-tidy",
                "-p",
                dbdir,
                "--quiet",
                "--config=" + config,
                "--header-filter=" + header_filter,
                "--export-fixes=" + out,
                path,
            ],
            capture_output=True,
            text=True,
        )
        errors = [l for l in (p.stdout + p.stderr).splitlines() if re.search(r": error: ", l)]
        return out, path, errors

    outs, errors = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as ex:
        futs = [ex.submit(one, i, e["file"]) for i, e in enumerate(entries)]
        for fu in concurrent.futures.as_completed(futs):
            out, path, errs = fu.result()
            if errs:
                errors.append((path, errs))
            if os.path.exists(out):
                outs.append(out)
    if errors:
        for path, errs in errors:
            print("warning: clang-tidy could not compile %s:\n  %s" % (path, "\n  ".join(errs[:5])), file=sys.stderr)
        print("rename-members: clang-tidy's parse of the files above is incomplete; the build after the rename "
              "shows any use it missed", file=sys.stderr)
    return sorted(outs), len(entries)


class Decl:
    def __init__(self, file, offset, name, access):
        self.file, self.offset, self.name, self.access = file, offset, name, access
        self.uses = set()  # (file, offset, length)
        self.unfixable = False
        self.record = None
        self.new = None


def collect(fix_files):
    decls = {}
    for path in fix_files:
        with open(path) as f:
            doc = yaml.load(f, Loader=yaml.CSafeLoader)
        for d in (doc or {}).get("Diagnostics") or []:
            if d.get("DiagnosticName") != "readability-identifier-naming":
                continue
            msg = d["DiagnosticMessage"]
            m = MESSAGE.match(msg["Message"])
            if not m:
                sys.exit("rename-members: unexpected diagnostic: %s" % msg["Message"])
            key = (msg["FilePath"], msg["FileOffset"])
            decl = decls.get(key)
            if decl is None:
                decl = decls[key] = Decl(key[0], key[1], m.group(2), m.group(1))
            reps = msg.get("Replacements") or []
            if not reps:
                decl.unfixable = True
            for r in reps:
                decl.uses.add((r["FilePath"], r["Offset"], r["Length"]))
    return decls


def read(path, cache={}):
    if path not in cache:
        with open(path, "rb") as f:
            cache[path] = f.read()
    return cache[path]


def classify(decls, worktree):
    """Places each member in its record and computes its new name. Returns a list of problems."""
    records_of = {}
    problems = []
    for decl in decls.values():
        if decl.file not in records_of:
            records_of[decl.file] = parse_records(read(decl.file).decode("utf-8", "surrogateescape"))
        rec = innermost(records_of[decl.file], decl.offset)
        if rec is None:
            problems.append("%s:%d: no record found for member %s" % (decl.file, decl.offset, decl.name))
            continue
        text = read(decl.file).decode("utf-8", "surrogateescape")
        # The members of an anonymous union/struct without a declarator are the enclosing record's.
        while rec.name == "" and rec.parent is not None and re.match(r"\s*;", text[rec.close + 1 :]):
            rec = rec.parent
        decl.record = (decl.file, rec)
    by_record = {}
    for decl in decls.values():
        if decl.record:
            by_record.setdefault((decl.record[0], decl.record[1].open), []).append(decl)
    for (file, _), members in by_record.items():
        rec = members[0].record[1]
        plain = rec.keyword in ("struct", "union") and all(m.access == "public" for m in members)
        names = {}
        present = {m.name for m in members}
        here = {m.name: OVERRIDES[k] for m in members if (k := "%s::%s" % (rec.name, m.name)) in OVERRIDES}

        def applies(name, seen=()):
            # An override whose target is already a member's name that stays was applied before
            # (a second run); a target that is renamed away in the same run is free.
            target = here[name]
            return target not in present or (target in here and (target in seen or applies(target, seen + (name,))))

        for m in members:
            override = here[m.name] if m.name in here and applies(m.name) else None
            m.new = override or new_name(m.name, plain)
            names.setdefault(m.new, []).append(m)
            where = "%s (%s %s)" % (os.path.relpath(file, worktree), rec.keyword, rec.name or "<anonymous>")
            if re.match(r"k[A-Z]", m.name) and not override:
                problems.append("%s: %s is spelled like a constant but is not static" % (where, m.name))
            if m.new in CPP_KEYWORDS:
                problems.append("%s: %s -> %s is a keyword" % (where, m.name, m.new))
            if plain and m.new in rec.methods and m.new != m.name:
                problems.append("%s: %s -> %s clashes with a member function" % (where, m.name, m.new))
        body = body_names(read(file)[rec.open : rec.close].decode("utf-8", "surrogateescape"))
        gone = {m.name for m in members if m.new != m.name}
        for m in members:
            if m.new != m.name and m.new not in gone and m.new in body:
                problems.append(
                    "%s (%s %s): %s -> %s, a name the record's body already uses"
                    % (os.path.relpath(file, worktree), rec.keyword, rec.name, m.name, m.new)
                )
        for n, ms in names.items():
            if len(ms) > 1:
                problems.append(
                    "%s (%s %s): %s all become %s"
                    % (os.path.relpath(file, worktree), rec.keyword, rec.name, ", ".join(x.name for x in ms), n)
                )
    problems += inherited_clashes(by_record, worktree)
    return problems


def body_names(text):
    """The identifiers of a record body that are not reached through '.' or '->'."""
    names, prev = set(), None
    for kind, val, _ in tokens(text):
        if kind == "id" and prev not in (".", ">"):
            names.add(val)
        prev = val
    return names


def inherited_clashes(by_record, worktree):
    """A member whose new name is the new name of a member of a base class would hide it."""
    members_of, bases_of = {}, {}
    for members in by_record.values():
        rec = members[0].record[1]
        if rec.name:
            members_of.setdefault(rec.name, []).extend(members)
            bases_of.setdefault(rec.name, set()).update(rec.bases)
    problems = []
    for name, members in members_of.items():
        seen, todo = set(), list(bases_of.get(name, ()))
        while todo:
            base = todo.pop()
            if base in seen or base == name:
                continue
            seen.add(base)
            todo.extend(bases_of.get(base, ()))
            for bm in members_of.get(base, ()):
                for m in members:
                    if m.new == bm.new and m.name != bm.name:
                        problems.append(
                            "%s: %s::%s -> %s hides %s::%s -> %s"
                            % (os.path.relpath(m.file, worktree), name, m.name, m.new, base, bm.name, bm.new)
                        )
    return problems


def plan(decls):
    """(file -> {offset: (length, old, new)}) of every change; problems."""
    edits, problems = {}, []
    for decl in decls.values():
        if decl.new is None or decl.new == decl.name:
            continue
        for file, offset, length in decl.uses:
            got = read(file)[offset : offset + length].decode("utf-8", "surrogateescape")
            if got != decl.name:
                problems.append("%s:%d: expected %s, found %r" % (file, offset, decl.name, got))
                continue
            prev = edits.setdefault(file, {}).get(offset)
            if prev and prev[2] != decl.new:
                problems.append("%s:%d: %s renamed both to %s and %s" % (file, offset, decl.name, prev[2], decl.new))
            edits[file][offset] = (length, decl.name, decl.new)
    return edits, problems


def apply(edits):
    for file, changes in edits.items():
        data = read(file)
        out, pos = [], 0
        for offset in sorted(changes):
            length, _, new = changes[offset]
            if offset < pos:
                sys.exit("rename-members: overlapping edits in %s at %d" % (file, offset))
            out.append(data[pos:offset])
            out.append(new.encode())
            pos = offset + length
        out.append(data[pos:])
        with open(file, "wb") as f:
            f.write(b"".join(out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("worktree")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--work", help="scratch folder (default: a folder under the system temp folder)")
    ap.add_argument("--keep", action="store_true", help="keep the scratch folder")
    ap.add_argument("--reuse", action="store_true", help="reuse the fixes of an earlier run (debugging)")
    ap.add_argument("--report", help="write the computed renames (old -> new per record) to this file")
    ap.add_argument("--dry-run", action="store_true")
    args = ap.parse_args()
    worktree = os.path.realpath(args.worktree)
    work = args.work or os.path.join(worktree, "build", "rename-members")
    t0 = time.time()
    if args.reuse:
        fixdir = os.path.join(work, "fixes")
        fix_files = sorted(os.path.join(fixdir, f) for f in os.listdir(fixdir))
        print("reusing %d fix files" % len(fix_files))
    else:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        fix_files, n = run_clang_tidy(worktree, work, args.jobs)
        print("clang-tidy: %d translation units in %.0f s" % (n, time.time() - t0))
    decls = collect(fix_files)
    problems = classify(decls, worktree)
    edits, more = plan(decls)
    problems += more
    unfixable = [d for d in decls.values() if d.unfixable and d.new != d.name]
    if args.report:
        with open(args.report, "w") as f:
            for d in sorted(decls.values(), key=lambda d: (d.file, d.offset)):
                rec = d.record[1] if d.record else None
                f.write(
                    "%s\t%s %s\t%s\t%s\t%s\t%d uses%s\n"
                    % (
                        os.path.relpath(d.file, worktree),
                        rec.keyword if rec else "?",
                        rec.name if rec else "?",
                        d.access,
                        d.name,
                        d.new,
                        len(d.uses),
                        "\tUNFIXABLE" if d.unfixable else "",
                    )
                )
    for d in unfixable:
        print(
            "note: %s (%s) is used where clang-tidy cannot fix it (a macro body): TEXT_FIXES must cover it"
            % (d.name, os.path.relpath(d.file, worktree)),
            file=sys.stderr,
        )
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit("rename-members: %d problems; resolve them in OVERRIDES" % len(problems))
    renamed = sum(1 for d in decls.values() if d.new != d.name)
    count = sum(len(c) for c in edits.values())
    print("members: %d, renamed: %d, edits: %d in %d files" % (len(decls), renamed, count, len(edits)))
    if args.dry_run:
        return
    originals = {}
    for file in edits:
        originals[file] = read(file)
    apply(edits)
    for rel, pattern, repl in TEXT_FIXES:
        path = os.path.join(worktree, rel)
        remember(originals, path)
        with open(path) as f:
            text = f.read()
        new, n = re.subn(pattern, repl, text)
        if n == 0:
            sys.exit("rename-members: text fix %r matched nothing in %s" % (pattern, rel))
        with open(path, "w") as f:
            f.write(new)
    sources = tracked_sources(worktree)
    fix_comments(decls, sources, originals)
    headers = task_handles(sources, originals)
    format_changed_lines(originals, args.jobs)
    for h in headers:
        add_include(h, "foundation/AppServices.h")
    shutil.copyfile(os.path.join(HERE, "clang-tidy.yaml"), os.path.join(worktree, ".clang-tidy"))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("renamed in %.0f s" % (time.time() - t0))


def remember(originals, path):
    if path not in originals:
        with open(path, "rb") as f:
            originals[path] = f.read()


def tracked_sources(worktree):
    out = subprocess.run(
        ["git", "-C", worktree, "ls-files", "-z", "--", "*.h", "*.cpp"], capture_output=True, check=True
    ).stdout.decode()
    return [os.path.join(worktree, p) for p in out.split("\0") if p]


def comment_spans(text):
    """(start, end) of every // and /* */ comment, string and character literals skipped."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            yield i, j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            yield i, j
            i = j
        elif c == '"' and i > 0 and text[i - 1] == "R":
            p = text.find("(", i)
            end = text.find(")" + text[i + 1 : p] + '"', p)
            i = n if end < 0 else end + (p - i) + 1
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1


def fix_comments(decls, sources, originals):
    """Comments that name a member by its old m_ or trailing-underscore spelling follow the rename,
    where that spelling means one new name everywhere and is no longer any member's name."""
    news, kept = {}, set()
    for d in decls.values():
        if d.new == d.name:
            kept.add(d.name)
        elif d.name.startswith("m_") or d.name.endswith("_"):
            news.setdefault(d.name, set()).add(d.new)
    mapping = {o: next(iter(n)) for o, n in news.items() if len(n) == 1 and o not in kept}
    if not mapping:
        return
    word = re.compile(r"(?<![\w])(" + "|".join(re.escape(o) for o in sorted(mapping, key=len, reverse=True)) + r")(?![\w])")
    for path in sources:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        parts, pos, changed = [], 0, False
        for a, b in comment_spans(text):
            seg = text[a:b]
            new = word.sub(lambda m: mapping[m.group(1)], seg)
            if new != seg:
                changed = True
                parts += [text[pos:a], new]
                pos = b
        if changed:
            parts.append(text[pos:])
            remember(originals, path)
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write("".join(parts))


def task_handles(sources, originals):
    """std::intptr_t parentTask parameters take the type the definitions use; returns the headers
    that now name foundation::TaskHandle."""
    headers = []
    for path in sources:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        new, n = re.subn(r"\bstd::intptr_t(\s+)parentTask\b", r"foundation::TaskHandle\1parentTask", text)
        if n:
            remember(originals, path)
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(new)
            if path.endswith(".h"):
                headers.append(path)
    return headers


def format_changed_lines(originals, jobs):
    """clang-format the changed lines (the statements they belong to), as git clang-format would:
    continuation lines stay aligned to the renamed names and nothing untouched is reformatted."""
    commands = []
    for path, old in originals.items():
        with open(path, "rb") as f:
            new = f.read()
        old_lines, new_lines = old.split(b"\n"), new.split(b"\n")
        if len(old_lines) != len(new_lines):
            sys.exit("rename-members: %s changed its line count" % path)
        ranges = []
        for i, (a, b) in enumerate(zip(old_lines, new_lines)):
            if a != b:
                if ranges and ranges[-1][1] == i:
                    ranges[-1][1] = i + 1
                else:
                    ranges.append([i + 1, i + 1])
        if ranges:
            commands.append(["clang-format", "-i"] + ["--lines=%d:%d" % (a, b) for a, b in ranges] + [path])
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as ex:
        for p in ex.map(lambda c: subprocess.run(c, cwd=os.path.dirname(c[-1])), commands):
            if p.returncode:
                sys.exit("rename-members: clang-format failed: %s" % " ".join(p.args))


def add_include(path, header):
    with open(path) as f:
        lines = f.read().split("\n")
    line = '#include "%s"' % header
    if line in lines:
        return
    quoted = [i for i, l in enumerate(lines) if l.startswith('#include "')]
    if quoted:
        # Into the first block of project includes, in sorted place.
        first = quoted[0]
        last = first
        while last + 1 < len(lines) and lines[last + 1].startswith('#include "'):
            last += 1
        at = next((i for i in range(first, last + 1) if lines[i] > line), last + 1)
        lines.insert(at, line)
    else:
        at = next(i for i, l in enumerate(lines) if l.startswith("#pragma once")) + 1
        lines[at:at] = ["", line]
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
