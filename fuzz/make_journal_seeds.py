#!/usr/bin/python3
"""Writes the seeds of the replay fuzzer, fuzz/corpus/journal_replay/, from
the journals that the automation tests' scripted runs write.

    /usr/bin/python3 fuzz/make_journal_seeds.py [build directory]

Runs <build directory>/tests/test_automation (default build/release) with
TML_KEEP_JOURNALS set, then keeps each journal with its file names reduced to
their last part (the fuzzer skips texts that hold a path).
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(HERE, "corpus", "journal_replay")
# A quoted text of a journal line, or a comment to the end of the line.
TOKEN = re.compile(r'"(?:[^"\\\n]|\\.)*"|//[^\n]*')


def last_part(match):
    """A quoted file name with folders keeps only its last part."""
    token = match.group(0)
    if token.startswith("//") or "/" not in token:
        return token
    return '"' + token[1:-1].rsplit("/", 1)[1] + '"'


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
    binary = os.path.join(build, "tests", "test_automation")
    with tempfile.TemporaryDirectory() as kept:
        env = dict(os.environ, TML_KEEP_JOURNALS=kept)
        subprocess.run([binary], env=env, check=True, stdout=subprocess.DEVNULL)
        os.makedirs(OUT, exist_ok=True)
        for name in sorted(os.listdir(kept)):
            text = open(os.path.join(kept, name), encoding="utf-8").read()
            text = TOKEN.sub(last_part, text)
            with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
                f.write(text)
            print("kept", name)


if __name__ == "__main__":
    main()
