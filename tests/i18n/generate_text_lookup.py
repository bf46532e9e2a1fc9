#!/usr/bin/env python3
"""Writes a table of every text of the translation tree by its path in the translation files.

The tree reaches its texts only through typed accessors; tests that are handed keys as text
(tests/i18n/given_texts) look each one up here and call the accessor it names. The model of the
tree is the one the translation generator builds from the English file, so the table always
matches the generated classes.

usage: generate_text_lookup.py --generator GENERATOR --english strings.i18n.json --output FILE
"""

import argparse
import importlib.util
import json
import sys

KINDS = {"plain": "plain", "param": "parameterised", "plural": "plural", "list": "list"}
TYPES = {"text": "ParamType::text", "int": "ParamType::integer"}


def load_generator(path):
    found = importlib.util.spec_from_file_location("generate_translations", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def argument(name, ptype):
    return f'a.text(QStringLiteral("{name}"))' if ptype == "text" else f'a.integer(QStringLiteral("{name}"))'


def call(text):
    if not text.params:
        return f"{text.key}()"
    if len(text.params) == 1:
        name, ptype = text.params[0]
        return f"{text.key}({argument(name, ptype)})"
    fields = ", ".join(f".{name} = {argument(name, ptype)}" for name, ptype in text.params)
    return f"{text.key}({{{fields}}})"


def entries(node, path, accessor):
    for text in node.texts:
        key = ".".join(path + [text.key])
        params = ", ".join(f'{{QStringLiteral("{n}"), {TYPES[t]}}}' for n, t in text.params)
        value = f"t{accessor}.{call(text)}"
        if text.kind != "list":
            value = f"QStringList{{{value}}}"
        yield (f'        {{QStringLiteral("{key}"),\n'
               f"         {{TextKind::{KINDS[text.kind]},\n"
               f"          {{{params}}},\n"
               f"          [](const Translations& t, [[maybe_unused]] const TextArgs& a) {{\n"
               f"              return {value};\n"
               f"          }}}}}},")
    for child in node.children:
        yield from entries(child, path + [child.name], f"{accessor}.{child.name}()")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generator", required=True)
    parser.add_argument("--english", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    generator = load_generator(args.generator)
    with open(args.english, encoding="utf-8") as f:
        english = json.load(f)
    try:
        root = generator.build_english_model(english, args.english)
    except generator.InputError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    body = "\n".join(entries(root, [], ""))
    content = (
        "// Generated from assets/i18n/strings.i18n.json by tests/i18n/generate_text_lookup.py.\n"
        '#include "text_lookup.h"\n\n'
        '#include "translations.h"\n\n'
        "namespace quendrel {\n\n"
        "const std::map<QString, TextEntry>& textEntries() {\n"
        "    static const std::map<QString, TextEntry> table{\n"
        f"{body}\n"
        "    };\n"
        "    return table;\n"
        "}\n\n"
        "}  // namespace quendrel\n")
    generator.write_if_changed(args.output, content)
    return 0


if __name__ == "__main__":
    sys.exit(main())
