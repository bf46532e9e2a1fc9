#!/usr/bin/env python3
"""Runs the translation generator on one fixture directory and checks its verdict.

usage: run_generator_case.py GENERATOR FIXTURE_DIR LOCALES ok|fail [EXPECTED_MESSAGE]
"""

import subprocess
import sys
import tempfile


def main():
    generator, fixture, locales, verdict = sys.argv[1:5]
    expected = sys.argv[5] if len(sys.argv) > 5 else ""
    with tempfile.TemporaryDirectory() as out:
        result = subprocess.run(
            [sys.executable, generator, "--input-dir", fixture, "--output-dir", out,
             "--locales", locales], capture_output=True, text=True)
    print(result.stderr, end="")
    if verdict == "ok":
        if result.returncode != 0:
            print("expected the generator to accept the files", file=sys.stderr)
            return 1
        return 0
    if result.returncode == 0:
        print("expected the generator to reject the files", file=sys.stderr)
        return 1
    if expected not in result.stderr:
        print(f"expected the message to contain: {expected}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
