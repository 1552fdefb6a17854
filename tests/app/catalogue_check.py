#!/usr/bin/env python3
"""Checks the translators' catalogues (.ts) before they are shipped.

Every message must be translated and finished, and its translation must keep
what the program relies on: a mnemonic where the source has one, a menu
item's accelerator after the tab (the key itself does not change with the
language), and the same %1..%9 and %n arguments.

  catalogue_check.py FILE.ts...   check these catalogues
  catalogue_check.py --self-test  check that faulty catalogues are caught
"""
import re
import sys
import tempfile
import xml.etree.ElementTree as ET

ARG = re.compile(r"%(?:[1-9]|n|L[1-9])")


def mnemonic(text):
    return "&" in text.replace("&&", "")


def problems(path):
    found = []
    root = ET.parse(path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name", "")
        for message in context.iter("message"):
            source = message.findtext("source", "")
            where = f"{path}: {name}: {source!r}"
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "missing"
            if kind in ("unfinished", "missing", "vanished", "obsolete"):
                found.append(f"{where}: {kind}")
                continue
            forms = [f.text or "" for f in translation.iter("numerusform")]
            if not forms:
                forms = [translation.text or ""]
            for text in forms:
                if not text.strip():
                    found.append(f"{where}: empty translation")
                elif mnemonic(source) != mnemonic(text):
                    found.append(f"{where}: mnemonic differs in {text!r}")
                elif mnemonic(source) and (
                    source.count("\t") != text.count("\t")
                    or ("\t" in source and source.split("\t", 1)[1] != text.split("\t", 1)[1])
                ):
                    found.append(f"{where}: accelerator differs in {text!r}")
                elif sorted(set(ARG.findall(source))) != sorted(set(ARG.findall(text))):
                    found.append(f"{where}: arguments differ in {text!r}")
    return found


def message(source, translation, attrs=""):
    return (
        f"<message><source>{source}</source>"
        f"<translation{attrs}>{translation}</translation></message>"
    )


def self_test():
    good = [
        message("&amp;File", "&amp;Datei"),
        message("Set as &amp;wallpaper\tEnter", "Als &amp;Hintergrund\tEnter"),
        message("The list %1 could not be saved:\n%2", "%1 nicht gespeichert:\n%2"),
        message("Fish &amp;&amp; Chips", "Fisch &amp;&amp; Pommes"),
        message("GoogleTest\tunit tests", "GoogleTest\tKomponententests"),
    ]
    bad = [
        message("&amp;File", "", ' type="unfinished"'),
        message("&amp;File", "&amp;Datei", ' type="vanished"'),
        message("Options", ""),
        message("&amp;File", "Datei"),
        message("Fish &amp;&amp; Chips", "Fisch &amp; Pommes"),
        message("Set as &amp;wallpaper\tEnter", "Als &amp;Hintergrund"),
        message("Set as &amp;wallpaper\tEnter", "Als &amp;Hintergrund\tEingabe"),
        message("The list %1 could not be saved:\n%2", "%1 nicht gespeichert"),
    ]

    def check(messages):
        with tempfile.NamedTemporaryFile("w", suffix=".ts") as f:
            f.write('<TS version="2.1" language="de"><context><name>C</name>')
            f.write("".join(messages) + "</context></TS>")
            f.flush()
            return problems(f.name)

    failures = [f"good message refused: {p}" for p in check(good)]
    for m in bad:
        if not check([m]):
            failures.append(f"faulty message passed: {m}")
    return failures


def main(argv):
    if argv == ["--self-test"]:
        found = self_test()
    else:
        found = [p for path in argv for p in problems(path)]
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
