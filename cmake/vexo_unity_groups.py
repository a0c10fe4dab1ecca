#!/usr/bin/env python3
"""Plans the batches of a unity build: which source files of a target share a translation unit.

cmake/Vexo.cmake hands over every target that builds with UNITY_BUILD and its C++ sources, one
line each: "<target>\t<source>\t<source>...". For each target the files are put in groups of at
most --batch files such that no two files of a group define the same name at file scope (helpers
in anonymous namespaces, static functions and constants, file-level using-declarations and
aliases) and no file's local helper meets a name another file's project headers declare, so that a new file or a new helper never breaks the build by meeting a namesake in its
batch: it only lands in another group. A file that defines a macro, or includes a system header
that defines macros with everyday names (X11), compiles on its own. The output is a CMake script
that sets UNITY_GROUP on the grouped files; a file in no group compiles on its own.

The names are found the way this code base is written: every declaration at file scope starts in
column 0 (namespaces do not indent). The reading is deliberately generous: a name it takes for a
definition that is not one only keeps two files apart.
"""
import argparse
import os
import re
import sys

SKIP_WORDS = {
    "return", "else", "case", "default", "if", "for", "while", "switch", "do", "template", "public",
    "private", "protected", "friend", "extern", "namespace", "operator", "static_assert",
    "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "TYPED_TEST_SUITE", "INSTANTIATE_TEST_SUITE_P",
    "REGISTER_TYPED_TEST_SUITE_P", "TYPED_TEST_SUITE_P", "MOCK_METHOD", "asm", "alignas", "decltype",
    "sizeof", "noexcept", "override", "const", "constexpr", "static", "inline", "struct", "class", "enum",
    "union", "using", "typedef", "unsigned", "signed", "int", "char", "bool", "void", "long", "short",
    "double", "float", "auto", "thread_local", "volatile", "mutable", "explicit", "virtual", "final",
}
IDENT = re.compile(r"[A-Za-z_]\w*")
TYPE_NAME = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)")
ALIAS = re.compile(r"^(?:using|namespace)\s+([A-Za-z_]\w*)\s*=")
USING_DECL = re.compile(r"^using\s+(?!namespace\b)(?:typename\s+)?[\w:]*::([A-Za-z_]\w*)\s*;")
TYPEDEF = re.compile(r"^typedef\b.*?([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?;")
MACRO = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)")
UNDEF = re.compile(r"^\s*#\s*undef\s+([A-Za-z_]\w*)")
# System headers that define macros with everyday names (X11: None, Bool, Status, CursorShape ...;
# GLib, under Pango: TRUE, FALSE): a file that includes one, itself or through a project header,
# compiles alone.
MACRO_HEADER = re.compile(r"^\s*#\s*include\s*<(X11/|SDL_syswm\.h|SDL2/SDL_syswm\.h|glib|gio/|pango/|gdk)")


def strip_angles(text):
    """The text without template argument lists (nested angle brackets)."""
    out, depth = [], 0
    for i, ch in enumerate(text):
        if ch == "<" and not text[i:i + 2] == "<<" and not (i and text[i - 1] == "<"):
            depth += 1
            continue
        if ch == ">" and depth and not text[i:i + 2] == ">=":
            depth -= 1
            continue
        if depth == 0:
            out.append(ch)
    return "".join(out)


def declared_names(line):
    """The unqualified names a column-0 declaration defines (a type and a function returning it)."""
    names = set()
    m = TYPE_NAME.match(line) or ALIAS.match(line) or USING_DECL.match(line) or TYPEDEF.match(line)
    if m:
        names.add(m.group(1))
    name = declared_name(line)
    if name:
        names.add(name)
    return names


def file_scope_names(line):
    """{name: what} for a column-0 line: a using-declaration gives its qualified name (the same
    using-declaration in two files is no clash), any other definition gives None."""
    if re.match(r"^(?:inline\s+)?namespace\b(?!\s+\w+\s*=)", line):
        return {}
    m = re.match(r"^using\s+(?!namespace\b)(?:typename\s+)?([\w:]*::([A-Za-z_]\w*))\s*;", line)
    if m:
        return {m.group(2): m.group(1).lstrip(":")}
    return {name: None for name in declared_names(line)}


def clash_defs(a, b):
    """True when two {name: what} maps of definitions cannot share a translation unit."""
    if len(a) > len(b):
        a, b = b, a
    return any(n in b and (what is None or b[n] != what) for n, what in a.items())


class Names:
    """What a file (or a batch of files) brings into a translation unit: its file-scope
    definitions {name: what}, those of them that are local to it (anonymous namespace, static),
    and the names its project headers declare."""

    def __init__(self):
        self.defs, self.local, self.headers = {}, set(), set()

    def add(self, other):
        self.defs.update(other.defs)
        self.local |= other.local
        self.headers |= other.headers


def clash(a, b):
    """True when two files (or batches) cannot share a translation unit: a name defined in both,
    or a local helper of one that the other defines or sees in its headers."""
    return (clash_defs(a.defs, b.defs) or bool(a.local & (b.headers | b.defs.keys()))
            or bool(b.local & (a.headers | a.defs.keys())))


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
_header_info = {}


def header_info(path, visiting=None):
    """(the names the project header `path` and the project headers it includes declare, whether
    one of them includes a system header of MACRO_HEADER)."""
    if path in _header_info:
        return _header_info[path]
    visiting = visiting or set()
    visiting.add(path)
    found, macros = set(), False
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        lines = []
    for line in lines:
        if MACRO_HEADER.match(line):
            macros = True
            continue
        m = INCLUDE.match(line)
        if m:
            sub = os.path.join(ROOT, m.group(1))
            if sub not in visiting and os.path.isfile(sub):
                sub_names, sub_macros = header_info(sub, visiting)
                found |= sub_names
                macros = macros or sub_macros
            continue
        if line and line[0] not in " \t#}{)*/\"'":
            found |= set(file_scope_names(line))
    _header_info[path] = (found, macros)
    return found, macros


def declared_name(line):
    """The unqualified name the declarator of a column-0 declaration defines, or None."""
    text = strip_angles(line.split("//", 1)[0])
    text = re.sub(r"__attribute__\s*\(\(.*?\)\)", " ", text)
    text = re.sub(r"\[\[[^\]]*\]\]", " ", text)
    cut = re.search(r"[(=\[{;]", text)
    if not cut:
        return None
    head = text[:cut.start()].rstrip()
    # A class head's base clause (`struct X : public Base {`, `enum class E : int {`) names what
    # the class derives from, not what the line defines.
    if re.match(r"^(?:\w+\s+)*(?:class|struct|union|enum)\b", head):
        colon = re.search(r"(?<!:):(?!:)", head)
        if colon:
            head = head[:colon.start()].rstrip()
        head = re.sub(r"\s+final$", "", head)
    m = re.search(r"(::\s*)?(~?[A-Za-z_]\w*)\s*$", head)
    if not m or m.group(1) or m.group(2).startswith("~"):
        return None  # a member defined outside its class, a destructor: never a clash
    words = IDENT.findall(head)
    if len(words) < 2 and cut.group(0) == "(":
        return None  # a macro call or a call at file scope (TEST_F(...), MOCK_...)
    name = m.group(2)
    return None if name in SKIP_WORDS else name


USING_NAMESPACE = re.compile(r"^using\s+namespace\s+([\w:]+)\s*;")


def more_declarators(lines, index):
    """The names of a declaration that defines several (`constexpr int a = 1, b = 2;`), over its
    continuation lines too: every unqualified name before a top-level `=`. A declaration whose
    first declarator has parentheses before its `=` (a pointer to a function) or whose name is
    qualified (a class's static member defined with its table) defines no more than the one name
    declared_name reads."""
    statement = lines[index]
    end = index + 1
    while ";" not in statement and end < len(lines) and end < index + 8 and lines[end][:1] in (" ", "\t"):
        statement += " " + lines[end]
        end += 1
    if "," not in statement or "=" not in statement:
        return []
    flat, depth = [], 0
    for ch in strip_angles(statement.split("//", 1)[0]):
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif depth == 0:
            flat.append(ch)
    text = "".join(flat)
    first = re.search(r"=(?!=)", text)
    if first is None or "(" in strip_angles(statement.split("//", 1)[0]).split("=", 1)[0]:
        return []
    return re.findall(r"(?<![\w:])([A-Za-z_]\w*)\s*=(?!=)", text)


def file_names(path):
    """(Names of the file, defines a macro that stays defined, the namespaces its file-scope
    using-directives open)."""
    names, macros, opened = Names(), set(), set()
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return names, True, frozenset()
    in_comment = False
    raw_end = None
    namespaces = []  # True for an anonymous one
    for index, line in enumerate(lines):
        if raw_end is not None:  # inside a raw string literal (Python peers, tables)
            if raw_end in line:
                raw_end = None
            continue
        if in_comment:
            if "*/" in line:
                in_comment = False
            continue
        raw = re.search(r'R"([^(\s]*)\(', line)
        if raw and (")" + raw.group(1) + '"') not in line[raw.end():]:
            raw_end = ")" + raw.group(1) + '"'
        if MACRO_HEADER.match(line):
            return names, True, frozenset()
        m = INCLUDE.match(line)
        if m:
            header = os.path.join(ROOT, m.group(1))
            if os.path.isfile(header):
                found, macros_included = header_info(header)
                if macros_included:
                    return names, True, frozenset()
                names.headers |= found
            continue
        m = USING_NAMESPACE.match(line)
        if m:
            opened.add(m.group(1).lstrip(":"))
            continue
        m = MACRO.match(line)
        if m:
            macros.add(m.group(1))
            continue
        m = UNDEF.match(line)
        if m:
            macros.discard(m.group(1))
            continue
        m = re.match(r"^(?:inline\s+)?namespace\s*([\w:]*)\s*\{", line)
        if m:
            namespaces.append(m.group(1) == "")
            continue
        if line.startswith("}") and "namespace" in line and namespaces:
            namespaces.pop()
            continue
        if not line or line[0] in " \t#}{)*/\"'":
            if line.startswith("/*") and "*/" not in line:
                in_comment = True
            continue
        found = file_scope_names(line)
        for extra in more_declarators(lines, index):
            found.setdefault(extra, None)
        names.defs.update(found)
        if any(namespaces) or line.startswith("static "):
            # a using-declaration only gives another name to what a header declares
            names.local |= {n for n, what in found.items() if what is None}
    return names, bool(macros), frozenset(opened)


def plan(sources, batch):
    """[[source...]] groups of at least two files; the files not in a group compile alone.

    A using-directive at file scope reaches the files after it in a batch, so only files that
    open the same namespaces share one. Within that, the files are spread over as few groups as
    the batch size allows, each file into the smallest group where none of its names is taken (a
    new group when there is none); then the files left alone join any group they fit in."""
    by_directives = {}
    for src in sources:
        names, alone, opened = file_names(src)
        if not alone:
            by_directives.setdefault(opened, []).append((src, names))
    out = []
    for named in by_directives.values():
        out += plan_names(named, batch)
    return out


def plan_names(named, batch):
    groups = [([], Names()) for _ in range((len(named) + batch - 1) // batch)]

    def place(src, names, groups):
        fits = [g for g in groups if len(g[0]) < batch and not clash(names, g[1])]
        if fits:
            files, taken = min(fits, key=lambda g: len(g[0]))
            files.append(src)
            taken.add(names)
        else:
            fresh = Names()
            fresh.add(names)
            groups.append(([src], fresh))

    for src, names in named:
        place(src, names, groups)
    singles = [g for g in groups if len(g[0]) == 1]
    groups = [g for g in groups if len(g[0]) > 1]
    for files, names in singles:
        place(files[0], names, groups)
    return [sorted(files) for files, _ in groups if len(files) > 1]


def cmake_quote(text):
    return "[==[" + text + "]==]"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--targets", required=True, help="file of lines <target>\\t<source>...")
    p.add_argument("--out", required=True)
    p.add_argument("--batch", type=int, required=True)
    a = p.parse_args()
    lines = ["# Written by cmake/vexo_unity_groups.py: the batches of the unity build."]
    with open(a.targets, encoding="utf-8") as f:
        for row in f.read().splitlines():
            if not row.strip():
                continue
            target, *sources = row.split("\t")
            for n, files in enumerate(plan(sources, max(a.batch, 1))):
                lines.append("set_source_files_properties(%s TARGET_DIRECTORY %s PROPERTIES UNITY_GROUP %s)"
                             % (" ".join(cmake_quote(s) for s in files), cmake_quote(target),
                                cmake_quote("%s_%d" % (target, n))))
            lines.append("set_target_properties(%s PROPERTIES UNITY_BUILD_MODE GROUP)" % cmake_quote(target))
    with open(a.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
