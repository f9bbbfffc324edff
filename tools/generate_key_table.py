#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The program's keys, stated once. Writes from the table below:

- widgets/bound_keys.h: for each row, what the screens and the lists ask
  whether a keystroke is, so that the keys they take are the table's;
- app/key_help_text.cpp: the panel of each screen that ? or F1 shows;
- platform/terminal/help_keys.h: the keys of `dravedit --help`, and the
  lines of the terminal's own keys that its panels add;
- the key table of README.md and the KEYS section of docs/dravedit.1.in,
  each between its two marker lines.

    tools/generate_key_table.py            writes them
    tools/generate_key_table.py --check    fails when one is not what this
                                           would write, when a row's binding
                                           is not asked anywhere in app/ or
                                           widgets/, or when a key is matched
                                           there but through the table
"""

import os
import re
import sys

import generated_files
from generated_files import c_string, with_region

ROOT = generated_files.ROOT
BOUND_KEYS = os.path.join(ROOT, "widgets", "bound_keys.h")
HELP_KEYS = os.path.join(ROOT, "platform", "terminal", "help_keys.h")
PANEL_TEXTS = os.path.join(ROOT, "app", "key_help_text.cpp")
README = os.path.join(ROOT, "README.md")
MAN_PAGE = os.path.join(ROOT, "docs", "dravedit.1.in")
# Where the core's screens and widgets take their keys.
BINDING_FOLDERS = ("app", "widgets")

# Where a key works, in the order the documents tell them: the heading, and
# the screens whose panel shows the group's keys.
GROUPS = [
    ("list", "Every list", ("chooser", "editor", "picker")),
    ("chooser", "Chooser", ("chooser",)),
    ("question", "Quit question", ("question",)),
    ("editor", "Inventory", ("editor",)),
    ("picker", "Item picker", ("picker",)),
    ("screen", "Every screen", ("chooser", "question", "editor", "picker")),
    ("terminal", "In a terminal", ()),
]

# The terminal answers these itself, on every screen; TERMINAL_PANEL: its
# panels list the key too (a DOS panel does not, the key doing nothing there).
TERMINAL, TERMINAL_PANEL = "terminal", "terminal panel"

# (group, keys, what they do, binding). {Label} is a button's label, quoted in
# the README; | breaks the line in the panels and in --help. Where a key may
# not reach the program (a desktop terminal keeps F1 and F10 for itself), the
# key that always arrives comes first. The binding is the function of
# widgets/bound_keys.h that tells the row's keys, or a tuple of one for each
# key; "N to M" digits give the digit typed, "letters" every printable
# character that the screen's panel names no other way, digits never.
KEYS = [
    ("list", "Up, Down", "one line", ("isLineUpKey", "isLineDownKey")),
    ("list", "PgUp, PgDn", "one window", ("isWindowUpKey", "isWindowDownKey")),
    ("list", "Home, End", "the first, the last line", ("isFirstLineKey", "isLastLineKey")),
    ("chooser", "Enter", "{Edit game}", "isEditGameKey"),
    ("chooser", "q, Esc, F10", "{Quit editor}", "isQuitEditorKey"),
    ("question", "y", "{Yes}", "isYesKey"),
    ("question", "n, Esc", "{No}", "isNoKey"),
    ("question", "Up, Down", "move the highlight", ("isLineUpKey", "isLineDownKey")),
    ("question", "Enter", "the highlighted answer", "isHighlightedAnswerKey"),
    ("editor", "Enter", "{Edit item}", "isEditItemKey"),
    ("editor", "F2, s", "{Save changes}", "isSaveChangesKey"),
    ("editor", "Esc", "{Discard changes}, asking first|when a slot was changed",
     "isDiscardChangesKey"),
    ("picker", "Enter", "{Save changes}", "isSaveChoiceKey"),
    ("picker", "Esc", "the letters forgotten, else {Discard changes}", "isDiscardChoiceKey"),
    ("picker", "0", "{Nothing}", "isNothingKey"),
    ("picker", "1 to 6", "{Food}, {Flasks}, {Rocks}, {Metal}, {Misc}, {Animation}",
     "categoryDigitTyped"),
    ("picker", "Left, Right", "the previous, the next category",
     ("isPreviousCategoryKey", "isNextCategoryKey")),
    ("picker", "letters", "the first item whose name starts so,|in any category", "findsByName"),
    ("picker", "Backspace", "one letter less", "isOneLetterLessKey"),
    ("screen", "?, F1", "these keys", "isKeysHelpKey"),
    ("terminal", "Ctrl-L", "the whole screen drawn again", TERMINAL_PANEL),
    ("terminal", "Ctrl-C", "end the program", TERMINAL),
    ("terminal", "Ctrl-Z", "suspend it", TERMINAL),
]

# The keys that have no character, by their scan codes in platform/keyboard.h.
SCAN_CODES = {
    "Up": "scanUp", "Down": "scanDown", "Left": "scanLeft", "Right": "scanRight",
    "PgUp": "scanPageUp", "PgDn": "scanPageDown", "Home": "scanHome", "End": "scanEnd",
    "Enter": "scanEnter", "Esc": "scanEscape", "Backspace": "scanBackspace",
    "F1": "scanF1", "F2": "scanF2", "F10": "scanF10",
}
DIGITS = re.compile(r"^([0-9]) to ([0-9])$")

# The panels' variables, in app/key_help.h.
PANELS = [
    ("chooser", "chooserKeysHelp"),
    ("question", "questionKeysHelp"),
    ("editor", "editorKeysHelp"),
    ("picker", "pickerKeysHelp"),
]

LABEL = re.compile(r"\{([^}]*)\}")
GENERATOR = "generate_key_table.py"
GENERATED = f"generated by tools/{GENERATOR}"


def plain(text, line_break=" "):
    return LABEL.sub(r"\1", text).replace("|", line_break)


def entries(group):
    return [(keys, does) for where, keys, does, _ in KEYS if where == group]


def key_names(keys):
    return [key.strip() for key in keys.split(",")]


def matcher(key):
    """The C++ that tells one key of a row, or None for a key not so told."""
    if key in SCAN_CODES:
        return f"typedKey(keystroke, platform::{SCAN_CODES[key]})"
    if len(key) == 1 and key.isprintable():
        return "typedCharacter(keystroke, " + c_char(key) + ")"
    return None


def c_char(character):
    return "'" + character.replace("\\", "\\\\").replace("'", "\\'") + "'"


def panel_characters(group):
    """The characters that the screens showing the group name as keys."""
    screens = next(panels for where, _, panels in GROUPS if where == group)
    characters = set()
    for where, _, panels in GROUPS:
        if set(panels) & set(screens):
            for keys, _ in entries(where):
                characters |= {key for key in key_names(keys) if len(key) == 1}
    return characters


def bindings():
    """Each binding of the screens and lists: (name, group, keys, does, C++)."""
    found = {}
    for group, keys, does, binding in KEYS:
        if binding in (TERMINAL, TERMINAL_PANEL):
            continue
        digits = DIGITS.match(keys)
        if digits:
            first, last = digits.groups()
            body = (f"for (char digit = '{first}'; digit <= '{last}'; ++digit) {{\n"
                    "        if (typedCharacter(keystroke, digit))\n"
                    "            return digit - '0';\n"
                    "    }\n"
                    "    return noDigitTyped;")
            made = [(binding, keys, "int", body)]
        elif keys == "letters":
            others = "".join(f" && character != {c_char(c)}"
                             for c in sorted(panel_characters(group)) if not c.isdigit())
            body = ("char character = static_cast<char>(platform::characterOf(keystroke));\n"
                    "    return keystroke != noKeystroke && isPrintable(platform::characterOf(keystroke)) &&\n"
                    f"           !(character >= '0' && character <= '9'){others};")
            made = [(binding, keys, "bool", body)]
        else:
            names = key_names(keys)
            if any(matcher(key) is None for key in names):
                sys.exit(f"{keys!r}: a key that {sys.argv[0]} cannot tell (see SCAN_CODES)")
            if isinstance(binding, tuple):
                if len(binding) != len(names):
                    sys.exit(f"{keys!r}: {len(names)} keys, {len(binding)} bindings")
                made = [(name, f"{keys} ({key})", "bool", f"return {matcher(key)};")
                        for name, key in zip(binding, names)]
            else:
                tests = " ||\n           ".join(matcher(key) for key in names)
                made = [(binding, keys, "bool", f"return {tests};")]
        for name, told, kind, body in made:
            if name in found and found[name][2:] != (told, kind, body):
                sys.exit(f"{name} binds {found[name][2]!r} and {told!r}")
            found.setdefault(name, (group, does, told, kind, body))
    return found


def bound_keys():
    headings = {group: heading for group, heading, _ in GROUPS}
    out = generated_files.c_head(GENERATOR) + [
        "#pragma once",
        '#include "platform/keyboard.h"',
        '#include "widgets/keystroke.h"',
        "",
        "#include <cstdint>",
        "",
        "// The keys that the screens and the lists take, each asked by what it",
        "// does: the same table writes the keys panels, --help and the manual.",
        "",
        "// What a row of digits gives when none of them was typed.",
        "constexpr int noDigitTyped = -1;",
        "",
        "// clang-format off",
    ]
    for name, (group, does, told, kind, body) in bindings().items():
        out.append(f"// {headings[group]}: {told}: {plain(does)}")
        out.append(f"constexpr {kind} {name}(uint16_t keystroke) {{")
        out.append("    " + body)
        out.append("}")
    out.append("// clang-format on")
    return "\n".join(out) + "\n"


def unbound():
    """What the check finds in the sources: bindings that nothing asks, and
    keys matched past the table."""
    sources = []
    for folder in BINDING_FOLDERS:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = os.path.join(ROOT, folder, name)
            if name.endswith((".cpp", ".h")) and path != BOUND_KEYS:
                with open(path, encoding="utf-8") as source:
                    sources.append((os.path.relpath(path, ROOT), source.read()))
    faults = []
    for name in bindings():
        if not any(re.search(rf"\b{name}\(", text) for _, text in sources):
            faults.append(f"{name} is asked nowhere in {' or '.join(BINDING_FOLDERS)}/: "
                          "a row of the key table that no screen binds")
    for path, text in sources:
        if path == os.path.join("widgets", "keystroke.h"):
            continue
        for number, line in enumerate(text.split("\n"), 1):
            if re.search(r"\btyped(Key|Character)\(|\bplatform::scan[A-Z]", line):
                faults.append(f"{path}:{number}: a key matched past the key table: {line.strip()}")
    return faults


def terminal_panel_keys():
    return [(keys, does) for group, keys, does, binding in KEYS if binding == TERMINAL_PANEL]


def help_keys():
    heading_width, keys_width = 15, 13
    lines = ["Keys:"]
    for group, heading, _ in GROUPS:
        for index, (keys, does) in enumerate(entries(group)):
            first = f"  {heading if index == 0 else '':<{heading_width}}{keys:<{keys_width}}"
            does_lines = plain(does, "\n").split("\n")
            lines.append(first + does_lines[0])
            lines += [" " * len(first) + more for more in does_lines[1:]]
    lines.append("  An error message waits for any key.")
    text = "\n".join(lines) + "\n"
    body = "\n".join("    " + c_string(line + "\n") for line in text.splitlines())
    return (
        "\n".join(generated_files.c_head(GENERATOR)) + "\n"
        "#pragma once\n\n"
        "// The keys of the terminal program's --help.\n"
        "// clang-format off\n"
        f"constexpr const char* helpKeys =\n{body};\n"
        "\n"
        "// The keys that the terminal answers itself on every screen, as lines of\n"
        "// the keys panels.\n"
        "constexpr const char* terminalPanelKeys =\n"
        + "\n".join(panel_lines(terminal_panel_keys())) + ";\n"
        "// clang-format on\n"
    )


# The panel's colour switch codes, each ending its string literal, so that a
# digit after one cannot make it a longer octal escape.
PANEL_KEY, PANEL_TEXT = '\\2" "', '\\1" "'


def panel_lines(rows):
    """A panel's lines for the rows: the keys in the panel's second colour,
    then what they do, each line a string literal."""
    keys_width = 16
    out = []
    for keys, does in rows:
        does_lines = plain(does, "\n").split("\n")
        padding = " " * (keys_width - len(keys))
        out.append(f'    " {PANEL_KEY}{keys}{PANEL_TEXT}{padding}{c_string(does_lines[0] + chr(10))[1:]}')
        for more in does_lines[1:]:
            out.append("    " + c_string(" " * (keys_width + 1) + more + "\n"))
    return out


def panel_texts():
    out = generated_files.c_head(GENERATOR) + [
        '#include "app/key_help.h"',
        "",
        "// Each line a key in the panel's second colour, then what it does.",
        "// clang-format off",
    ]
    for screen, variable in PANELS:
        out.append(f"const char* const {variable} =")
        out.append('    "\\n"')
        for group, _, panels in GROUPS:
            if screen in panels:
                out += panel_lines(entries(group))
        out[-1] += ";"
    out.append("// clang-format on")
    return "\n".join(out) + "\n"


def readme_table():
    lines = ["| where | keys |", "|---|---|"]
    for group, heading, _ in GROUPS:
        shown = "; ".join(f"{keys}: " + LABEL.sub(r'"\1"', does).replace("|", " ")
                          for keys, does in entries(group))
        lines.append(f"| {heading.lower()} | {shown} |")
    return lines


def man_keys():
    lines = [".TP 18"]
    for index, (group, heading, _) in enumerate(GROUPS):
        if index > 0:
            lines.append(".TP")
        lines.append(f".B {heading}")
        shown = "; ".join(f"{keys}: {plain(does)}" for keys, does in entries(group)) + "."
        lines.append(shown.replace("-", "\\-"))
    return lines


def outputs():
    return {
        BOUND_KEYS: bound_keys(),
        HELP_KEYS: help_keys(),
        PANEL_TEXTS: panel_texts(),
        README: with_region(README, f"<!-- The key table is {GENERATED}. -->",
                            "<!-- The key table ends here. -->", readme_table()),
        MAN_PAGE: with_region(MAN_PAGE, f'.\\" The KEYS are {GENERATED}.',
                              '.\\" The KEYS end here.', man_keys()),
    }


def main():
    check = generated_files.checking()
    generated_files.write_or_check(outputs(), check, unbound() if check else ())


if __name__ == "__main__":
    main()
