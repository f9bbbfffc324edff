#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks the 16-bit objects of the DOS build for two kinds of memory access
that work in DOSBox but fault or go astray on a real processor:

- A string instruction without the 32-bit address prefix works through SI and
  DI alone and misses everything above 64 KB. The compiler emits a single movsb
  or stosb now and then even with the flags of the build; none may pass.
- An access whose base is EBP goes through SS, which keeps its 64 KB limit. EBP
  must therefore hold the frame pointer whenever it addresses memory: set by
  "mov %esp,%ebp" after "push %ebp", written otherwise only between a push and
  a pop of its own, and never the base of an access there. No access names SS.

    check_addressing.py [--hand-written OBJECT... --] FILE...

FILE is an object or a linked program; the functions that the hand-written
objects define (assembly that sets up the machine on purpose) are left out.
Exit status 1 and a list on a finding.
"""
import re
import subprocess
import sys

STRING_INSTRUCTION = re.compile(r"\b(movs|stos|lods|cmps|scas)[bwl]?\b")
THROUGH_EBP = re.compile(r"\(%e?bp[,)]")
WRITES_NOTHING = {"push", "pushl", "pushw", "cmp", "cmpl", "cmpw", "cmpb", "test", "testl",
                  "testw", "testb", "bt", "btl"}


def operands_of(text):
    """The operands of an AT&T instruction, split at the commas outside brackets."""
    parts, depth, current = [], 0, ""
    for character in text:
        if character == "(":
            depth += 1
        elif character == ")":
            depth -= 1
        if character == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += character
    if current.strip():
        parts.append(current.strip())
    return parts


def instructions(path):
    """(function, instruction text) for each instruction of the object."""
    listing = subprocess.run(["objdump", "-d", "-Mi8086", "--no-show-raw-insn", path],
                             check=True, capture_output=True, text=True).stdout
    function = None
    for line in listing.splitlines():
        label = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if label:
            function = label.group(1)
            yield function, None
            continue
        code = re.match(r"^\s+[0-9a-f]+:\s+(.*)$", line)
        if code and function is not None:
            yield function, code.group(1).split("#")[0].strip()


def defined_functions(path):
    listing = subprocess.run(["nm", path], check=True, capture_output=True, text=True).stdout
    return {fields[2] for fields in (line.split() for line in listing.splitlines())
            if len(fields) == 3 and fields[1] in "tT"}


def check(path, hand_written):
    findings = []
    frame = False  # EBP holds the frame pointer of the function
    saved = []  # the frame state at each push of EBP not yet popped
    leaving = False  # between an epilogue's pop and its return, after which the
    # code that follows is still the function's, with its frame
    for function, instruction in instructions(path):
        if instruction is None:
            frame, saved, leaving = False, [], False
            continue
        if function in hand_written:
            continue
        where = f"{path}: {function}: {instruction}"
        fields = instruction.split(None, 1)
        mnemonic = fields[0]
        operands = operands_of(fields[1]) if len(fields) > 1 else []
        if mnemonic in ("addr32", "data32", "rep", "repz", "repnz") and len(fields) > 1:
            inner = fields[1].split(None, 1)
            mnemonic = inner[0]
            operands = operands_of(inner[1]) if len(inner) > 1 else []
        if STRING_INSTRUCTION.match(mnemonic) and "addr32" not in instruction and \
                not re.search(r"%e[sd]i", instruction):
            findings.append(f"string instruction with 16-bit addressing: {where}")
        if "%ss:" in instruction:
            findings.append(f"access through SS named: {where}")
        if mnemonic not in ("lea", "leal") and not frame and \
                any(THROUGH_EBP.search(operand) for operand in operands):
            findings.append(f"access through EBP while it is not the frame pointer: {where}")
        if mnemonic.startswith("ret") or mnemonic.startswith("jmp"):
            if leaving:
                frame, saved, leaving = True, [False], False
            continue
        if (mnemonic in ("push", "pushl") and operands == ["%ebp"]) or \
                mnemonic in ("pushal", "pushaw", "pusha"):
            saved.append(frame)
            continue
        if mnemonic == "mov" and operands == ["%esp", "%ebp"] and saved == [False]:
            frame = True
            continue
        if (mnemonic in ("pop", "popl") and operands == ["%ebp"]) or \
                mnemonic in ("leave", "leavel", "popal", "popaw", "popa"):
            if not saved:
                findings.append(f"EBP popped without a push: {where}")
                continue
            restored = saved.pop()
            if not saved and frame:
                leaving = True
                frame = False
            else:
                frame = restored
            continue
        if operands and mnemonic not in WRITES_NOTHING and operands[-1] in ("%ebp", "%bp"):
            if len(saved) <= 1 and frame:
                findings.append(f"the frame pointer overwritten: {where}")
            frame = False
    return findings


def main():
    arguments = sys.argv[1:]
    hand_written = set()
    if arguments[:1] == ["--hand-written"]:
        end = arguments.index("--")
        for path in arguments[1:end]:
            hand_written |= defined_functions(path)
        arguments = arguments[end + 1:]
    findings = []
    for path in arguments:
        findings += check(path, hand_written)
    for finding in findings:
        print(finding, file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
