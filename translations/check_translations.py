"""Fails, naming each one, while a text of the program has no translation in a shipped language.

lupdate reads the program's sources and interface files into copies of the .ts files, so a
text added since they were last updated counts too, and the .ts files here are left as they
are. A translation must also keep its text's line breaks, and its keyboard mnemonic: one "&"
where the text has one, none where it has none.

Usage: check_translations.py --lupdate PATH --ts FILE... --options OPTION... --sources FILE...
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def parse_arguments(argv):
    groups = {"--lupdate": [], "--ts": [], "--options": [], "--sources": []}
    current = None
    for argument in argv:
        if argument in groups:
            current = groups[argument]
        elif current is None:
            sys.exit("check_translations.py: unexpected argument " + argument)
        else:
            current.append(argument)
    if len(groups["--lupdate"]) != 1 or not groups["--ts"] or not groups["--sources"]:
        sys.exit(__doc__)
    return groups["--lupdate"][0], groups["--ts"], groups["--options"], groups["--sources"]


def mnemonics(text):
    """The number of mnemonic marks in a text: an "&" before anything but another "&"."""
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def problems_in(ts_path, shown_name):
    problems = []
    for context in ElementTree.parse(ts_path).getroot().iter("context"):
        context_name = context.findtext("name", "")
        for message in context.iter("message"):
            source = message.findtext("source", "")
            translation = message.find("translation")
            kind = translation.get("type", "") if translation is not None else ""
            if kind in ("vanished", "obsolete"):
                continue
            where = '%s: %s: "%s"' % (shown_name, context_name, source.replace("\n", "\\n"))
            # A text with a count has one translation per plural form of the language.
            if message.get("numerus") == "yes" and translation is not None:
                texts = [form.text or "" for form in translation.iter("numerusform")]
            else:
                texts = [translation.text or "" if translation is not None else ""]
            if kind == "unfinished" or not all(texts):
                problems.append(where + " has no translation")
                continue
            for text in texts:
                if text.count("\n") != source.count("\n"):
                    problems.append(where + " is translated with %d line(s) instead of %d"
                                    % (text.count("\n") + 1, source.count("\n") + 1))
                if mnemonics(text) != mnemonics(source):
                    problems.append(where + ' is translated as "%s", with %d mnemonic(s) '
                                    'instead of %d' % (text, mnemonics(text), mnemonics(source)))
    return problems


def main(argv):
    lupdate, ts_files, options, sources = parse_arguments(argv)
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        copies = []
        for ts in ts_files:
            if not os.path.isfile(ts):
                problems.append(ts + " is missing")
                continue
            copy = os.path.join(scratch, os.path.basename(ts))
            shutil.copyfile(ts, copy)
            copies.append(copy)
        if copies:
            run = subprocess.run([lupdate, *options, *sources, "-ts", *copies],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if run.returncode != 0:
                print(run.stdout)
                print("lupdate failed with exit status %d" % run.returncode)
                return 1
            for copy in copies:
                problems += problems_in(copy, os.path.basename(copy))
    for problem in problems:
        print(problem)
    if problems:
        print("%d text(s) need a translator's attention; after changing a text, run\n"
              "  cmake --build --preset default --target update_translations\n"
              "and translate what it adds in translations/*.ts (Qt Linguist opens them)."
              % len(problems))
        return 1
    print("every text is translated in " + ", ".join(os.path.basename(t) for t in ts_files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
