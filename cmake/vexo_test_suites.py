#!/usr/bin/env python3
"""Registers a GoogleTest program with CTest, a few test suites to a test.

CTest reads the file this writes (through the include file that cmake/Vexo.cmake writes for the
program) before it runs any test. The program lists its cases (--gtest_list_tests with a JSON
listing, which names the source file of every case). Suites of one test file always run together,
and neighbouring files' suites join them up to SHARD_SUITES suites or SHARD_CASES cases: each such
shard becomes the CTest test "<Suite>+<Suite>..." that runs the program with
--gtest_filter=<Suite>.*:<Suite>.*..., so its cases share one process start and the program's
output names every case that ran and every case that failed. A process start of a sanitized test
program costs about a second (the loader relocates the libraries' check data), which one process
per suite paid some four hundred times a run.

A suite named by --per-case-suite (one whose cases rely on a process of their own) is registered
case by case instead: the CTest test "<Suite>.<Case>" runs that case alone.

A suite carries the label given by --tsan-label when one of its cases is defined in a file of
--tsan-file (or with --tsan-all) and it is not named by --no-tsan-suite, else the label given by
--label; a shard holds suites of one label. Its COST is its number of cases, so that a run without
timings of an earlier run starts the big tests first.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

SHARD_SUITES = 6
SHARD_CASES = 40


def cmake_quote(text):
    """A CMake bracket argument holding text as it stands."""
    fence = "="
    while "]" + fence + "]" in text:
        fence += "="
    return "[" + fence + "[" + text + "]" + fence + "]"


def list_suites(exe, workdir, timeout):
    """[(suite, [case], files)] in the program's order; raises RuntimeError with the reason."""
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "list.json")
        try:
            run = subprocess.run([exe, "--gtest_list_tests", "--gtest_output=json:" + listing], cwd=workdir,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise RuntimeError("listing the tests took over %d s" % timeout)
        if run.returncode != 0 or not os.path.exists(listing):
            raise RuntimeError("listing the tests failed (exit %d):\n%s"
                               % (run.returncode, run.stdout.decode(errors="replace")[-4000:]))
        with open(listing, encoding="utf-8") as f:
            data = json.load(f)
    suites = []
    for suite in data.get("testsuites", []):
        cases = suite.get("testsuite", [])
        files = {os.path.realpath(c["file"]) for c in cases if c.get("file")}
        suites.append((suite["name"], [c["name"] for c in cases], files))
    return suites


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--exe", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--workdir", required=True)
    p.add_argument("--label", required=True)
    p.add_argument("--tsan-label", required=True)
    p.add_argument("--tsan-all", action="store_true")
    p.add_argument("--tsan-file", action="append", default=[])
    p.add_argument("--env", action="append", default=[])
    p.add_argument("--per-case-suite", action="append", default=[])
    p.add_argument("--no-tsan-suite", action="append", default=[])
    p.add_argument("--timeout", type=int, required=True, help="time-out of one suite, seconds")
    p.add_argument("--list-timeout", type=int, default=600)
    a = p.parse_args()

    name = os.path.basename(a.exe)
    lines = ["# Written by cmake/vexo_test_suites.py from the listing of " + name + "."]
    try:
        suites = list_suites(a.exe, a.workdir, a.list_timeout)
    except RuntimeError as e:
        # A test that fails with the reason, so the run shows it instead of losing the program.
        message = name + ": " + str(e)
        lines.append("add_test(%s /bin/sh -c %s %s)" % (cmake_quote(name + "_LISTING"),
                                                      cmake_quote('printf "%s\\n" "$0"; exit 1'),
                                                      cmake_quote(message)))
        lines.append("set_tests_properties(%s PROPERTIES LABELS %s)"
                     % (cmake_quote(name + "_LISTING"), cmake_quote(a.label + ";" + a.tsan_label)))
        suites = []
    tsan_files = {os.path.realpath(f) for f in a.tsan_file}
    env = ";".join(a.env)
    tests = []  # (name, filter, cost, label)
    shard = []  # [(suite, cases, files, label)] of the shard being filled

    def close_shard():
        if shard:
            tests.append(("+".join(s[0] for s in shard), ":".join(s[0] + ".*" for s in shard),
                          sum(len(s[1]) for s in shard), shard[0][3]))
            shard.clear()

    for suite, cases, files in suites:
        label = (a.tsan_label if (a.tsan_all or (files & tsan_files)) and suite not in a.no_tsan_suite
                 else a.label)
        if suite in a.per_case_suite:
            close_shard()
            tests += [(suite + "." + case, suite + "." + case, 1, label) for case in cases]
            continue
        if shard:
            same_file = any(files & s[2] for s in shard)
            full = (len(shard) >= SHARD_SUITES or sum(len(s[1]) for s in shard) + len(cases) > SHARD_CASES)
            if shard[0][3] != label or (full and not same_file):
                close_shard()
        shard.append((suite, cases, files, label))
    close_shard()
    for name, pattern, cost, label in tests:
        test = cmake_quote(name)
        lines.append("add_test(%s %s %s)" % (test, cmake_quote(a.exe), cmake_quote("--gtest_filter=" + pattern)))
        props = ["WORKING_DIRECTORY", cmake_quote(a.workdir), "LABELS", cmake_quote(label),
                 "TIMEOUT", str(a.timeout), "COST", str(cost)]
        if env:
            props += ["ENVIRONMENT", cmake_quote(env)]
        lines.append("set_tests_properties(%s PROPERTIES %s)" % (test, " ".join(props)))
    tmp = a.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
