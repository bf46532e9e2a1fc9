#!/usr/bin/env python3
"""Turns the translation files into the typed C++ translation tree.

Input: a directory with strings.i18n.json (English) and strings_<tag>.i18n.json for every other
locale. A file is an object; strings are texts, arrays are lists of texts, objects are sections
(or sub-sections inside a section) unless all their keys are plural categories, in which case
they are the wordings of a plural text. English declares the parameters of a text next to it:
"@key": {"params": {"name": "text", "n": "int"}} in the order the accessor takes them; a
plural text counts with its parameter "n". A wording names a parameter as {name}; "{{" and "}}"
are literal braces.

Any problem with the files is reported on stderr and makes the exit status 1, so the build stops.
"""

import argparse
import json
import os
import re
import sys

PLURAL_CATEGORIES = ["zero", "one", "two", "few", "many", "other"]
# The CLDR cardinal categories that whole counts reach in each language (the program counts
# nothing else), plus `other`, which every plural text gives as the last resort. A locale's plural
# texts must give each of them; the rules themselves are in src/i18n/plural_rules.cpp.
REQUIRED_CATEGORIES = {
    "ar": ["zero", "one", "two", "few", "many", "other"],
    "cs": ["one", "few", "other"],
    "de": ["one", "other"],
    "el": ["one", "other"],
    "en": ["one", "other"],
    "es": ["one", "many", "other"],
    "fi": ["one", "other"],
    "fr": ["one", "many", "other"],
    "id": ["other"],
    "it": ["one", "many", "other"],
    "ja": ["other"],
    "ko": ["other"],
    "nl": ["one", "other"],
    "pl": ["one", "few", "many", "other"],
    "pt": ["one", "many", "other"],
    "ro": ["one", "few", "other"],
    "ru": ["one", "few", "many", "other"],
    "sv": ["one", "other"],
    "tr": ["one", "other"],
    "uk": ["one", "few", "many", "other"],
    "zh": ["other"],
}
PARAM_TYPES = {"text": "const QString&", "int": "qint64"}
FIELD_TYPES = {"text": "QString", "int": "qint64"}
IDENT = re.compile(r"^[a-z][A-Za-z0-9]*$")
PLACEHOLDER = re.compile(r"\{\{|\}\}|\{([A-Za-z_][A-Za-z0-9_]*)\}")


class InputError(Exception):
    pass


# --- Model -------------------------------------------------------------------------------------


class Text:
    """One text of the tree: plain, parameterised, plural or list."""

    def __init__(self, key, kind, params):
        self.key = key
        self.kind = kind  # "plain", "param", "plural", "list"
        self.params = params  # list of (name, type)


class Node:
    """The root, a section or a sub-section."""

    def __init__(self, name, class_name, depth):
        self.name = name
        self.class_name = class_name
        self.depth = depth  # 0 root, 1 section, 2 sub-section
        self.texts = []  # Text, in file order
        self.children = []  # Node, in file order

    @property
    def has_plural(self):
        return any(t.kind == "plural" for t in self.texts)

    @property
    def keeps_root(self):
        # Plural texts reach the root's resolver; sections with sub-sections keep it too.
        return self.depth == 1 and (self.has_plural or bool(self.children))


def upper_first(s):
    return s[:1].upper() + s[1:]


def locale_suffix(tag):
    return "".join(upper_first(p.lower()) for p in tag.split("-"))


def enum_name(tag):
    parts = tag.split("-")
    return parts[0] + "".join(upper_first(p.lower()) for p in parts[1:])


def file_suffix(tag):
    return "_".join(p.lower() for p in tag.split("-"))


def is_plural_object(value):
    return isinstance(value, dict) and value and all(k in PLURAL_CATEGORIES for k in value)


def parse_pattern(wording, params, where):
    """Splits a wording into ("lit", text) and ("param", name) segments, checking each parameter
    is used exactly once."""
    segments = []
    used = {}
    pos = 0
    literal = []
    for m in PLACEHOLDER.finditer(wording):
        literal.append(wording[pos:m.start()])
        pos = m.end()
        tok = m.group(0)
        if tok == "{{":
            literal.append("{")
        elif tok == "}}":
            literal.append("}")
        else:
            name = m.group(1)
            if name not in params:
                raise InputError(f"{where}: unknown parameter {{{name}}}")
            if "".join(literal):
                segments.append(("lit", "".join(literal)))
            literal = []
            segments.append(("param", name))
            used[name] = used.get(name, 0) + 1
    literal.append(wording[pos:])
    if "".join(literal):
        segments.append(("lit", "".join(literal)))
    for name in params:
        count = used.get(name, 0)
        if count != 1:
            raise InputError(
                f"{where}: parameter {{{name}}} is used {count} times; "
                f"it must be used exactly once")
    return segments


def build_english_model(data, path):
    root = Node("", "Translations", 0)

    def fill(node, obj, where):
        for key, value in obj.items():
            if key.startswith("@"):
                target = key[1:]
                if target not in obj:
                    raise InputError(f"{path}: {where}{key} describes a text that does not exist")
                continue
            if not IDENT.match(key):
                raise InputError(f"{path}: {where}{key}: keys are lowerCamel identifiers")
            meta = obj.get("@" + key, {})
            params = list(meta.get("params", {}).items())
            for pname, ptype in params:
                if ptype not in PARAM_TYPES:
                    raise InputError(f"{path}: {where}{key}: parameter {pname} has unknown type "
                                     f"'{ptype}' (text or int)")
            if isinstance(value, str):
                text = Text(key, "param" if params else "plain", params)
                parse_pattern(value, dict(params), f"{path}: {where}{key}")
                node.texts.append(text)
            elif isinstance(value, list):
                if not all(isinstance(v, str) for v in value):
                    raise InputError(f"{path}: {where}{key}: a list holds texts only")
                node.texts.append(Text(key, "list", []))
            elif is_plural_object(value):
                if dict(params).get("n") != "int":
                    raise InputError(f"{path}: {where}{key}: a plural text needs the int "
                                     f"parameter n")
                node.texts.append(Text(key, "plural", params))
            elif isinstance(value, dict):
                if node.depth >= 2:
                    raise InputError(f"{path}: {where}{key}: sections nest two levels at most")
                child = Node(key, node.class_name + upper_first(key), node.depth + 1)
                if node.depth == 0:
                    child.class_name = "Translations" + upper_first(key)
                fill(child, value, f"{where}{key}.")
                node.children.append(child)
            else:
                raise InputError(f"{path}: {where}{key}: unsupported value")

    fill(root, data, "")
    return root


def check_plural(value, params, required, where):
    missing = [c for c in required if c not in value]
    if missing:
        raise InputError(f"{where}: plural text lacks the wording(s) {', '.join(missing)}")
    forms = {}
    for category in PLURAL_CATEGORIES:
        if category in value:
            if not isinstance(value[category], str):
                raise InputError(f"{where}.{category}: a wording is a text")
            forms[category] = parse_pattern(value[category], params, f"{where}.{category}")
    return forms


def collect(node, obj, path, language, where, out):
    """Checks a file's object against the English node and fills `out` with
    {(node class, key): value} where value is segments, forms or a list."""
    texts = {t.key: t for t in node.texts}
    children = {c.name: c for c in node.children}
    for key, value in obj.items():
        if key.startswith("@"):
            if language is not None:
                raise InputError(f"{path}: {where}{key}: parameters are declared in the English "
                                 f"file only")
            continue
        if key in children:
            if not isinstance(value, dict) or is_plural_object(value):
                raise InputError(f"{path}: {where}{key} must be a section, as in English")
            collect(children[key], value, path, language, f"{where}{key}.", out)
            continue
        if key not in texts:
            raise InputError(f"{path}: {where}{key}: key does not exist in the English file")
        text = texts[key]
        params = dict(text.params)
        label = f"{path}: {where}{key}"
        if text.kind in ("plain", "param"):
            if not isinstance(value, str):
                raise InputError(f"{label}: must be a text, as in English")
            out[(node.class_name, key)] = parse_pattern(value, params, label)
        elif text.kind == "list":
            if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
                raise InputError(f"{label}: must be a list of texts, as in English")
            out[(node.class_name, key)] = value
        else:
            if not is_plural_object(value):
                raise InputError(f"{label}: must be a plural text, as in English")
            required = REQUIRED_CATEGORIES.get(language or "en")
            if required is None:
                raise InputError(f"{label}: no plural rule is known for the language "
                                 f"'{language}'")
            out[(node.class_name, key)] = check_plural(value, params, required, label)


# --- C++ output --------------------------------------------------------------------------------


def cpp_string(text):
    out = ['u"']
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif code < 0x20 or code == 0x7F:
            out.append("\\%03o" % code)
        elif code > 0xFFFF:
            out.append("\\U%08X" % code)
        elif code > 0x7E:
            out.append("\\u%04X" % code)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def literal(text):
    return "QStringLiteral(" + cpp_string(text)[1:] + ")"


def args_struct(text):
    return upper_first(text.key) + "Args"


def signature_params(text):
    """The accessor's parameter list and how the body names each parameter."""
    if not text.params:
        return "", {}
    if len(text.params) == 1:
        name, ptype = text.params[0]
        return f"{PARAM_TYPES[ptype]} {name}", {name: name}
    return f"const {args_struct(text)}& args", {n: f"args.{n}" for n, _ in text.params}


def concat(segments, types, names):
    """Plain concatenation: peer-supplied words must reach the text untouched, so no argument
    ever goes through a formatting step."""
    parts = []
    for kind, value in segments:
        if kind == "lit":
            parts.append(literal(value))
        elif types[value] == "int":
            parts.append(f"QString::number({names[value]})")
        else:
            parts.append(f"QString({names[value]})" if len(segments) == 1 else names[value])
    return " + ".join(parts) if parts else "QString()"


def text_body(text, value, language):
    types = dict(text.params)
    _, names = signature_params(text)
    if text.kind == "plain":
        return f"    return {literal(''.join(p[1] for p in value))};"
    if text.kind == "param":
        return f"    return {concat(value, types, names)};"
    if text.kind == "list":
        items = ", ".join(literal(v) for v in value)
        return f"    return QStringList{{{items}}};"
    lines = ["    PluralForms forms;"]
    for category, segments in value.items():
        lines.append(f"    forms.{category} = {concat(segments, types, names)};")
    count = names["n"]
    lines.append(f"    return resolveCardinal(m_root.meta(), u\"{language}\", {count}, forms);")
    return "\n".join(lines)


def return_type(text):
    return "QStringList" if text.kind == "list" else "QString"


def nodes_in_order(root):
    out = []
    for section in root.children:
        for sub in section.children:
            out.append(sub)
        out.append(section)
    return out


HEADER_NOTE = "// Generated from assets/i18n by src/i18n/generator; edit the JSON files instead.\n"


def english_header(root):
    h = [HEADER_NOTE, "#pragma once\n", "#include <memory>\n", "#include <QString>",
         "#include <QStringList>\n", '#include "i18n/plural_rules.h"', '#include "i18n/translation_meta.h"',
         '#include "i18n/translations_options.h"\n',
         "namespace quendrel {\n", "class Translations;\n"]
    for node in nodes_in_order(root):
        h.append(english_class_decl(node))
    h.append(root_decl(root))
    h.append("}  // namespace quendrel\n")
    return "\n".join(h)


def text_decls(node, virtual=True, override=False):
    lines = []
    for text in node.texts:
        params, _ = signature_params(text)
        if text.params and len(text.params) > 1 and not override:
            fields = " ".join(
                f"{FIELD_TYPES[t]} {n}{'{}' if t == 'text' else ' = 0'};" for n, t in text.params)
            lines.append(f"    struct {args_struct(text)} {{ {fields} }};")
        prefix = "virtual " if virtual and not override else ""
        suffix = " override" if override else ""
        lines.append(f"    {prefix}{return_type(text)} {text.key}({params}) const{suffix};")
    return lines


def english_class_decl(node):
    cls = node.class_name
    lines = [f"class {cls} {{", "public:"]
    if node.keeps_root:
        lines.append(f"    explicit {cls}(const Translations& root) : m_root(root) {{}}")
    else:
        lines.append(f"    {cls}() = default;")
    lines += [f"    virtual ~{cls}();", f"    {cls}(const {cls}&) = delete;",
              f"    {cls}& operator=(const {cls}&) = delete;", ""]
    if node.keeps_root:
        lines.append("    const Translations& root() const { return m_root; }")
    for child in node.children:
        lines.append(f"    const {child.class_name}& {child.name}() const;")
    if node.children:
        lines.append("    // Sub-sections made so far; they are made on first read.")
        lines.append("    int createdSubSectionCount() const;")
    lines += text_decls(node)
    if node.children or node.keeps_root:
        lines.append("\nprotected:")
    for child in node.children:
        lines.append(f"    virtual std::unique_ptr<{child.class_name}> "
                     f"make{upper_first(child.name)}() const;")
    if node.keeps_root:
        lines.append("    const Translations& m_root;")
    if node.children:
        lines.append("\nprivate:")
        for child in node.children:
            lines.append(f"    mutable std::unique_ptr<{child.class_name}> m_{child.name};")
    lines.append("};\n")
    return "\n".join(lines)


def root_decl(root):
    lines = ["// The English root; every other locale's root derives from it and redefines only",
             "// what that locale translates.", "class Translations {", "public:",
             "    explicit Translations(TranslationsOptions options = {});",
             "    virtual ~Translations();", "    Translations(const Translations&) = delete;",
             "    Translations& operator=(const Translations&) = delete;", "",
             "    const TranslationMeta& meta() const { return m_meta; }"]
    for section in root.children:
        lines.append(f"    const {section.class_name}& {section.name}() const;")
    lines.append("    // Sections made so far; they are made on first read.")
    lines.append("    int createdSectionCount() const;")
    lines += text_decls(root)
    lines += ["\nprotected:", "    Translations(AppLocale locale, TranslationsOptions options);"]
    for section in root.children:
        lines.append(f"    virtual std::unique_ptr<{section.class_name}> "
                     f"make{upper_first(section.name)}() const;")
    lines += ["\nprivate:", "    TranslationMeta m_meta;"]
    for section in root.children:
        lines.append(f"    mutable std::unique_ptr<{section.class_name}> m_{section.name};")
    lines.append("};\n")
    return "\n".join(lines)


def lazy_accessor(owner, child):
    name = child.name
    return (f"const {child.class_name}& {owner}::{name}() const {{\n"
            f"    if (!m_{name}) m_{name} = make{upper_first(name)}();\n"
            f"    return *m_{name};\n}}\n")


def created_count(owner, children, fn):
    checks = " + ".join(f"(m_{c.name} ? 1 : 0)" for c in children)
    return f"int {owner}::{fn}() const {{\n    return {checks};\n}}\n"


def english_source(root, values):
    s = [HEADER_NOTE, '#include "translations.h"\n', "namespace quendrel {\n"]
    for node in nodes_in_order(root) + [root]:
        cls = node.class_name
        if node.depth == 0:
            s.append("Translations::Translations(TranslationsOptions options)\n"
                     "    : Translations(AppLocale::en, std::move(options)) {}\n")
            s.append("Translations::Translations(AppLocale locale, TranslationsOptions options)\n"
                     "    : m_meta{locale, std::move(options.overrides),\n"
                     "             std::move(options.cardinalResolver)} {\n"
                     "    // The ordinal resolver is accepted and dropped: no text is ordinal.\n"
                     "}\n")
        s.append(f"{cls}::~{cls}() = default;\n")
        for child in node.children:
            s.append(lazy_accessor(cls, child))
            ctor_arg = "*this" if child.keeps_root else ""
            s.append(f"std::unique_ptr<{child.class_name}> {cls}::make{upper_first(child.name)}() "
                     f"const {{\n    return std::make_unique<{child.class_name}>({ctor_arg});"
                     f"\n}}\n")
        if node.children:
            fn = "createdSectionCount" if node.depth == 0 else "createdSubSectionCount"
            s.append(created_count(cls, node.children, fn))
        for text in node.texts:
            params, _ = signature_params(text)
            s.append(f"{return_type(text)} {cls}::{text.key}({params}) const {{\n"
                     f"{text_body(text, values[(cls, text.key)], 'en')}\n}}\n")
    s.append("}  // namespace quendrel\n")
    return "\n".join(s)


def locale_header(root, tag, values):
    sfx = locale_suffix(tag)
    h = [HEADER_NOTE, "#pragma once\n", '#include "translations.h"\n', "namespace quendrel {\n"]
    for node in nodes_in_order(root) + [root]:
        base = node.class_name
        cls = base + sfx
        lines = [f"class {cls} : public {base} {{", "public:"]
        if node.depth == 0:
            lines.append(f"    explicit {cls}(TranslationsOptions options = {{}});")
        else:
            lines.append(f"    using {base}::{base};")
        own = [t for t in node.texts if (base, t.key) in values]
        for text in own:
            params, _ = signature_params(text)
            lines.append(f"    {return_type(text)} {text.key}({params}) const override;")
        if node.children:
            lines.append("\nprotected:")
            for child in node.children:
                lines.append(f"    std::unique_ptr<{child.class_name}> "
                             f"make{upper_first(child.name)}() const override;")
        lines.append("};\n")
        h.append("\n".join(lines))
    h.append("}  // namespace quendrel\n")
    return "\n".join(h)


def locale_source(root, tag, values):
    sfx = locale_suffix(tag)
    language = tag.split("-")[0]
    s = [HEADER_NOTE, f'#include "translations_{file_suffix(tag)}.h"\n', "namespace quendrel {\n"]
    for node in nodes_in_order(root) + [root]:
        base = node.class_name
        cls = base + sfx
        if node.depth == 0:
            s.append(f"{cls}::{cls}(TranslationsOptions options)\n"
                     f"    : Translations(AppLocale::{enum_name(tag)}, std::move(options)) {{}}\n")
        for child in node.children:
            ctor_arg = "*this" if child.keeps_root else ""
            s.append(f"std::unique_ptr<{child.class_name}> {cls}::make{upper_first(child.name)}() "
                     f"const {{\n    return std::make_unique<{child.class_name}{sfx}>"
                     f"({ctor_arg});\n}}\n")
        for text in node.texts:
            if (base, text.key) not in values:
                continue
            params, _ = signature_params(text)
            s.append(f"{return_type(text)} {cls}::{text.key}({params}) const {{\n"
                     f"{text_body(text, values[(base, text.key)], language)}\n}}\n")
    s.append("}  // namespace quendrel\n")
    return "\n".join(s)


def factory_files(tags):
    h = (HEADER_NOTE + "#pragma once\n\n#include <memory>\n\n#include \"translations.h\"\n\n"
         "namespace quendrel {\n\n"
         "// The build operation of each locale: a new root of that locale's class.\n"
         "std::unique_ptr<Translations> createTranslations(AppLocale locale,\n"
         "                                                 TranslationsOptions options = {});\n\n"
         "}  // namespace quendrel\n")
    includes = "".join(f'#include "translations_{file_suffix(t)}.h"\n' for t in tags[1:])
    cases = "".join(f"        case AppLocale::{enum_name(t)}:\n"
                    f"            return std::make_unique<Translations{locale_suffix(t)}>"
                    f"(std::move(options));\n" for t in tags[1:])
    c = (HEADER_NOTE + '#include "create_translations.h"\n\n' + includes + "\n"
         "namespace quendrel {\n\n"
         "std::unique_ptr<Translations> createTranslations(AppLocale locale,\n"
         "                                                 TranslationsOptions options) {\n"
         "    switch (locale) {\n"
         "        case AppLocale::en:\n"
         "            return std::make_unique<Translations>(std::move(options));\n"
         + cases +
         "    }\n"
         "    return std::make_unique<Translations>(std::move(options));\n"
         "}\n\n}  // namespace quendrel\n")
    return h, c


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        raise InputError(f"{path}: file is missing")
    except json.JSONDecodeError as e:
        raise InputError(f"{path}: not valid JSON ({e})")


def output_names(tags):
    names = ["translations.h", "translations.cpp", "create_translations.h",
             "create_translations.cpp"]
    for tag in tags[1:]:
        names += [f"translations_{file_suffix(tag)}.h", f"translations_{file_suffix(tag)}.cpp"]
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--input-dir", required=True)
    parser.add_argument("--output-dir", help="where the C++ sources go; omit to check only")
    parser.add_argument("--locales", required=True,
                        help="comma-separated language tags, English first (en,ar,...,zh-Hant)")
    parser.add_argument("--list-outputs", action="store_true")
    args = parser.parse_args()
    tags = args.locales.split(",")
    if tags[0] != "en":
        print("error: the locale list starts with en", file=sys.stderr)
        return 1
    if args.list_outputs:
        print(";".join(output_names(tags)))
        return 0
    try:
        en_path = os.path.join(args.input_dir, "strings.i18n.json")
        english = load(en_path)
        if not isinstance(english, dict):
            raise InputError(f"{en_path}: the file holds one object")
        root = build_english_model(english, en_path)
        values_by_tag = {}
        values = {}
        collect(root, english, en_path, None, "", values)
        values_by_tag["en"] = values
        for tag in tags[1:]:
            path = os.path.join(args.input_dir, f"strings_{tag}.i18n.json")
            data = load(path)
            if not isinstance(data, dict):
                raise InputError(f"{path}: the file holds one object")
            values = {}
            collect(root, data, path, tag.split("-")[0], "", values)
            for (cls, key), v in values.items():
                if key == "deviceTypeNames" and len(v) != len(values_by_tag["en"][(cls, key)]):
                    raise InputError(f"{path}: deviceTypeNames needs "
                                     f"{len(values_by_tag['en'][(cls, key)])} names")
            values_by_tag[tag] = values
    except InputError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    if not args.output_dir:
        return 0
    os.makedirs(args.output_dir, exist_ok=True)
    out = args.output_dir
    write_if_changed(os.path.join(out, "translations.h"), english_header(root))
    write_if_changed(os.path.join(out, "translations.cpp"),
                     english_source(root, values_by_tag["en"]))
    for tag in tags[1:]:
        base = os.path.join(out, f"translations_{file_suffix(tag)}")
        write_if_changed(base + ".h", locale_header(root, tag, values_by_tag[tag]))
        write_if_changed(base + ".cpp", locale_source(root, tag, values_by_tag[tag]))
    h, c = factory_files(tags)
    write_if_changed(os.path.join(out, "create_translations.h"), h)
    write_if_changed(os.path.join(out, "create_translations.cpp"), c)
    return 0


if __name__ == "__main__":
    sys.exit(main())
