"""Light lexical map of the record bodies of a C++ file.

Finds every `struct`/`class`/`union` body (its braces), so that a data member's declaration offset,
as clang-tidy reports it, can be placed in its innermost record. Comments, string and character
literals (raw strings included) are skipped. Enough for clang-formatted project code; it is only
asked about offsets clang has already shown to be data members.
"""

import re
from dataclasses import dataclass, field

_IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


@dataclass
class Record:
    keyword: str  # struct, class or union
    name: str  # '' for an anonymous record
    open: int  # offset of '{'
    close: int = -1  # offset of the matching '}'
    parent: "Record | None" = None
    methods: set = field(default_factory=set)  # names declared with '(' at the body's own level
    bases: list = field(default_factory=list)  # unqualified names of the base classes


def _tokens(text):
    """Yields (kind, value, offset): kind is 'id', 'p' (punctuation) ; skips comments/literals."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n\f\v":
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == "#" and _at_line_start(text, i):
            # Preprocessor line (with continuations): not part of the record structure.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] == "\\":
                    j = k + 1
                    continue
                j = k
                break
            i = j
        elif c == '"' or c == "'":
            # Raw string R"delim( ... )delim"
            if c == '"' and i > 0 and text[i - 1] == "R" and (i < 2 or not (text[i - 2].isalnum() or text[i - 2] == "_") or text[i - 2] in "uU8L"):
                p = text.find("(", i)
                delim = text[i + 1 : p]
                end = text.find(")" + delim + '"', p)
                i = n if end < 0 else end + len(delim) + 2
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c.isalpha() or c == "_":
            m = _IDENT.match(text, i)
            yield ("id", m.group(0), i)
            i = m.end()
        elif c.isdigit():
            j = i
            while j < n and (text[j].isalnum() or text[j] in "._'"):
                j += 1
            i = j
        else:
            if text.startswith("::", i):
                yield ("p", "::", i)
                i += 2
            else:
                yield ("p", c, i)
                i += 1


def _at_line_start(text, i):
    j = i - 1
    while j >= 0 and text[j] in " \t":
        j -= 1
    return j < 0 or text[j] == "\n"


def parse_records(text):
    """All record bodies of the text, outermost first."""
    records = []
    stack = []  # (Record or None) per open brace
    parens = []  # the enclosing parenthesis depth per open brace (a lambda's body starts at 0)
    stmt = []  # tokens since the last ; { }
    depth_paren = 0
    for kind, val, off in _tokens(text):
        if kind == "p" and val in "([":
            depth_paren += 1
        elif kind == "p" and val in ")]":
            depth_paren = max(0, depth_paren - 1)
        if kind == "p" and val == "{":
            rec = _record_head(stmt)
            if rec is not None:
                keyword, name = rec
                parent = next((r for r in reversed(stack) if r is not None), None)
                r = Record(keyword, name, off, parent=parent, bases=_bases(stmt))
                records.append(r)
                stack.append(r)
            else:
                # Method names: an identifier just before '(' at a record body's own level.
                stack.append(None)
            parens.append(depth_paren)
            depth_paren = 0
            stmt = []
            continue
        if kind == "p" and val == "}":
            if stack:
                r = stack.pop()
                if r is not None:
                    r.close = off
                depth_paren = parens.pop()
            stmt = []
            continue
        if kind == "p" and val == ";" and depth_paren == 0:
            stmt = []
            continue
        stmt.append((kind, val, off))
        if kind == "p" and val == "(" and len(stmt) >= 2 and stmt[-2][0] == "id" and stack and stack[-1] is not None:
            stack[-1].methods.add(stmt[-2][1])
    return records


def _record_head(stmt):
    """(keyword, name) when the statement before a '{' opens a record body."""
    angle = 0
    head = None
    for idx, (kind, val, _) in enumerate(stmt):
        if kind == "p" and val == "<":
            angle += 1
        elif kind == "p" and val == ">":
            angle = max(0, angle - 1)
        elif kind == "p" and val in "=(":
            if angle == 0:
                return None if head is None else head_or_none(head)
        elif kind == "id" and val in ("struct", "class", "union") and angle == 0:
            prev = stmt[idx - 1][1] if idx > 0 else ""
            if prev == "enum":
                return None
            name = ""
            j = idx + 1
            # skip attributes like alignas(...) / [[...]]
            while j < len(stmt):
                k, v, _ = stmt[j]
                if k == "id" and v not in ("final", "alignas"):
                    name = v
                    # qualified names A::B
                    while j + 2 < len(stmt) and stmt[j + 1][1] == "::" and stmt[j + 2][0] == "id":
                        j += 2
                        name = stmt[j][1]
                    break
                if k == "p" and v in (":", "{"):
                    break
                j += 1
            head = (val, name)
            break
    return head


def _bases(stmt):
    """The base names after the ':' of a record head (template arguments skipped)."""
    out, angle, after = [], 0, False
    for i, (kind, val, _) in enumerate(stmt):
        if kind == "p" and val == "<":
            angle += 1
        elif kind == "p" and val == ">":
            angle = max(0, angle - 1)
        elif angle == 0 and kind == "p" and val == ":":
            after = True
        elif after and angle == 0 and kind == "id" and val not in ("public", "protected", "private", "virtual"):
            nxt = stmt[i + 1][1] if i + 1 < len(stmt) else ""
            if nxt != "::":
                out.append(val)
    return out


def head_or_none(head):
    return head


def innermost(records, offset):
    best = None
    for r in records:
        if r.open < offset and (r.close < 0 or offset < r.close):
            if best is None or r.open > best.open:
                best = r
    return best
