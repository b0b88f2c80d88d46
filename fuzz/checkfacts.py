#!/usr/bin/env python3
"""The fuzzer's dictionary and seed corpus spell the real plates as the tests' facts file does.

The fuzzer itself reads the facts; its tokens and seeds are files that cannot, so a plate renamed
or withdrawn in autotests/facts.json but not here would leave them steering the fuzzer towards
texts that the wizard no longer handles. Every enable text of the facts must be a token, every
token that is an enable text must be one of the facts, and wherever a seed names a real plate's
model code it spells that plate's whole enable text.

usage: fuzz/checkfacts.py
"""
import ast
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FACTS = json.loads((ROOT / "autotests" / "facts.json").read_text(encoding="utf-8"))
DICTIONARY = ROOT / "fuzz" / "platenamesrewrite.dict"
CORPUS = ROOT / "fuzz" / "corpus" / "platenamesrewrite"
MANIFOLD = b"/Manifold KR/"


def tokens():
    """The values of the dictionary, as bytes (libFuzzer's escapes are those of a C string)."""
    values = []
    for line in DICTIONARY.read_text(encoding="ascii").splitlines():
        if line.strip() and not line.startswith("#"):
            values.append(ast.literal_eval("b" + line.split("=", 1)[1]))
    return values


def main():
    texts = [plate["enableText"] for plate in FACTS["catalogue"] + [FACTS["replacementPlate"]]]
    texts += FACTS["withdrawnEnableTexts"]
    texts = [text.encode() for text in texts]
    by_code = {text.split(b" - ", 1)[0]: text for text in texts}

    problems = []
    dictionary = tokens()
    problems += [f"{DICTIONARY.name}: no token {text!r}"
                 for text in texts if text not in dictionary]
    problems += [f"{DICTIONARY.name}: token {token!r} is no enable text of the facts"
                 for token in dictionary if MANIFOLD in token and token not in texts]
    for seed in sorted(CORPUS.iterdir()):
        content = seed.read_bytes()
        for code, text in by_code.items():
            at = content.find(code + b" - ")
            while at >= 0:
                if not content.startswith(text, at):
                    problems.append(f"{seed.name}: {content[at:at + len(text)]!r} is not {text!r}")
                at = content.find(code + b" - ", at + 1)
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
