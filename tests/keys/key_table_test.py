#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""tools/generate_key_table.py --check on a copy of the sources changed one
way: it fails on a row of the table that no screen binds and on a key matched
past the table, and passes on a key added to a row that is bound.

    key_table_test.py SOURCE_DIR
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

COPIED = ("app", "widgets", "platform/terminal", "docs", "tools", "README.md")
TABLE = "tools/generate_key_table.py"
SAVE_ROW = '    ("editor", "F2, s", "{Save changes}", "isSaveChangesKey"),\n'

# (what is changed, the file, the text found, what replaces it, what the
# check then says, or None where it passes)
CASES = [
    ("a row that nothing binds", TABLE, SAVE_ROW,
     SAVE_ROW + '    ("editor", "d", "the slot emptied", "isEmptySlotKey"),\n',
     "isEmptySlotKey is asked nowhere"),
    ("a key added to a bound row", TABLE, SAVE_ROW,
     SAVE_ROW.replace('"F2, s"', '"F2, s, w"'), None),
    ("a key matched past the table", "app/inventory_editor.cpp",
     "if (isSaveChangesKey(keystroke))",
     "if (isSaveChangesKey(keystroke) || typedCharacter(keystroke, 'w'))",
     "app/inventory_editor.cpp:"),
    ("a scan code matched past the table", "app/key_help.cpp", "if (!isKeysHelpKey(keystroke))",
     "if (!isKeysHelpKey(keystroke) && platform::scanCodeOf(keystroke) != platform::scanF6)",
     "app/key_help.cpp:"),
]


def main():
    source = pathlib.Path(sys.argv[1])
    failures = []
    for what, where, found, replaced, says in CASES:
        with tempfile.TemporaryDirectory(prefix="key-table-") as scratch:
            copy = pathlib.Path(scratch)
            for part in COPIED:
                if (source / part).is_dir():
                    shutil.copytree(source / part, copy / part)
                else:
                    (copy / part).parent.mkdir(parents=True, exist_ok=True)
                    shutil.copy(source / part, copy / part)
            changed = copy / where
            text = changed.read_text(encoding="utf-8")
            if found not in text:
                sys.exit(f"{where} no longer holds {found!r}: mend the case {what!r}")
            changed.write_text(text.replace(found, replaced), encoding="utf-8")
            table = [sys.executable, str(copy / TABLE)]
            subprocess.run(table, check=True)
            check = subprocess.run(table + ["--check"], capture_output=True, text=True)
            if says is None and check.returncode != 0:
                failures.append(f"{what}: the check failed: {check.stderr.strip()}")
            elif says is not None and (check.returncode == 0 or says not in check.stderr):
                failures.append(f"{what}: the check said {check.stderr.strip()!r}, "
                                f"not {says!r}")
    if failures:
        sys.exit("\n".join(failures))
    print(f"{len(CASES)} changes, each found or passed as it should be")


if __name__ == "__main__":
    main()
