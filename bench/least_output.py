# SPDX-License-Identifier: GPL-2.0-or-later
"""The least output that turns what a terminal shows into another screen,
worked out from the two screens alone, whatever writer made them.

What counts is what a cell shows: its glyph, the ink (the foreground colour
and boldness) where the glyph has ink and the background where it leaves any.
A space shows only its background, so it needs no foreground; a full block in
UTF-8 shows only its foreground, and looks like a space in that colour. A cell
that shows the same before and after need not be written.

The writer may use, from where the cursor stands, any of CUP (ESC [ r ; c H,
a parameter of 1 left out), CHA, VPA, CUU, CUD, CUF, CUB, CR, LF and BS, and
may write unchanged cells again to move right over them; and ESC [ 2 J, which
clears the screen to the background colour set (to the terminal's own where
it has no back colour erase). After the last column the
cursor's column is unknown (it stays there in an 80-column window and moves on
in a wider one). LF is one byte that keeps the column, as a terminal takes it
(where the terminal driver turns it into CR LF on the way, that is the
writer's setting), and never scrolls. A colour change is one SGR that sets the
colours and boldness that differ, or resets (an empty first parameter, one
byte) and sets what differs from the terminal's own colours; from an unknown
state the first SGR resets.

The least is the shortest of several searches over the ways to write the
changed cells, each with and without a clear in each background used:
- rows: each row in one pass from the left, the colour state carried along,
  the rows in the best order where few rows change, else in screen order;
- cells in any order, where few cells change;
- colour by colour: the runs of changed cells that one colour state writes,
  those of each state in screen order, the states in the best order (the
  cheapest next where there are many), so that each colour is set once.
The first two are exact over what they try: a shortest path with the cursor
moves between cells, the cells written again in between and the colour state
as it goes. Each search keeps its path as the bytes themselves, which the bench plays
to the model terminal to see that they make the screen. The least is thus
output that does the job; a shorter one may exist that none of the searches
tries.
"""

from terminal_screen import COLUMNS, DEFAULT_BACKGROUND, DEFAULT_FOREGROUND, ROWS, colour_code

NO_INK = (" ", "\u00a0")
FULL_BLOCK = "\u2588"
# Changed cells up to which every order of them is tried; rows that change,
# up to which every order of the rows is tried.
ANY_ORDER_CELLS = 8
ANY_ORDER_ROWS = 6
# Colour states up to which every order of them is tried.
ANY_ORDER_GROUPS = 10
CLEAR = b"\x1b[2J"
LAST_ROW, LAST_COLUMN = ROWS - 1, COLUMNS - 1
PLAIN_INK = (DEFAULT_FOREGROUND, False)


def parameter(value, default):
    """A parameter, left out where it is the default."""
    return "" if value == default else str(value)


def sequence(value, final):
    return f"\x1b[{parameter(value, 1)}{final}".encode()


def all_pairs(size, edges):
    """The shortest bytes between positions 0..size-1 over moves given by
    edges(position) -> [(to, bytes)]."""
    best = [[None] * size for _ in range(size)]
    for start in range(size):
        best[start][start] = b""
        for to, move in edges(start):
            if best[start][to] is None or len(move) < len(best[start][to]):
                best[start][to] = move
    for middle in range(size):
        through = best[middle]
        for start in range(size):
            first = best[start][middle]
            if first is None:
                continue
            row = best[start]
            for end in range(size):
                if through[end] is not None and \
                        (row[end] is None or len(first) + len(through[end]) < len(row[end])):
                    row[end] = first + through[end]
    return best


def column_moves(column):
    moves = [(to, sequence(to + 1, "G")) for to in range(COLUMNS)]
    moves += [(to, sequence(to - column, "C")) for to in range(column + 1, COLUMNS)]
    moves += [(to, sequence(column - to, "D")) for to in range(column)]
    moves.append((0, b"\r"))
    if column > 0:
        moves.append((column - 1, b"\b"))
    return moves


def row_moves(row):
    moves = [(to, sequence(to + 1, "d")) for to in range(ROWS)]
    moves += [(to, sequence(to - row, "B")) for to in range(row + 1, ROWS)]
    moves += [(to, sequence(row - to, "A")) for to in range(row)]
    if row < LAST_ROW:
        moves.append((row + 1, b"\n"))
    return moves


def shortest(options):
    return min(options, key=len)


ACROSS = all_pairs(COLUMNS, column_moves)
DOWN = all_pairs(ROWS, row_moves)
# From an unknown column: CR or CHA first, then any column move.
FROM_UNKNOWN_COLUMN = [shortest([b"\r" + ACROSS[0][to]] +
                                [sequence(via + 1, "G") + ACROSS[via][to]
                                 for via in range(COLUMNS)])
                       for to in range(COLUMNS)]
# CUP somewhere, then row and column moves, which do not disturb each other.
CUP_ROW = [min(((parameter(via + 1, 1), DOWN[via][to]) for via in range(ROWS)),
               key=lambda option: len(option[0]) + len(option[1]))
           for to in range(ROWS)]
CUP_COLUMN = [min(((f";{via + 1}" if via else "", ACROSS[via][to]) for via in range(COLUMNS)),
                  key=lambda option: len(option[0]) + len(option[1]))
              for to in range(COLUMNS)]


def move(row, column, to_row, to_column):
    """The least bytes from the cursor's place (row or column None when
    unknown) to a cell."""
    row_part, down = CUP_ROW[to_row]
    column_part, across = CUP_COLUMN[to_column]
    best = f"\x1b[{row_part}{column_part}H".encode() + down + across
    if row is not None:
        across = FROM_UNKNOWN_COLUMN[to_column] if column is None else ACROSS[column][to_column]
        best = shortest([best, DOWN[row][to_row] + across])
    return best


def shown(cell):
    """What a cell shows, as a key for comparing cells."""
    text, ink, background = cell
    if text in NO_INK:
        return ("solid", background)
    if text == FULL_BLOCK:
        return ("solid", ink[0])
    return (text, ink, background)


def ways_to_write(key, utf8):
    """(bytes, ink needed or None, background needed or None) for each glyph
    that shows the key."""
    if key[0] == "solid":
        ways = [(b" ", None, key[1])]
        if utf8:
            # A block's colour is the same bold or not.
            ways += [(FULL_BLOCK.encode(), (key[1], bold), None) for bold in (False, True)]
        return ways
    return [(key[0].encode(), key[1], key[2])]


class Colours:
    """The SGRs between colour states (ink, background, reset needed) over the
    colours a screen uses."""

    def __init__(self, keys, utf8):
        self.inks, self.backgrounds = set(), set()
        for row in keys:
            for key in row:
                for _, ink, background in ways_to_write(key, utf8):
                    if ink is not None:
                        self.inks.add(ink)
                    if background is not None:
                        self.backgrounds.add(background)
        self.cache = {}

    @staticmethod
    def parts(old_ink, old_background, ink, background):
        parts = []
        if ink[0] != old_ink[0]:
            parts.append(colour_code(ink[0], False))
        if ink[1] != old_ink[1]:
            parts.append("1" if ink[1] else "22")
        if background != old_background:
            parts.append(colour_code(background, True))
        return parts

    def sgr(self, state, ink, background):
        """The bytes of one SGR from state to (ink, background)."""
        old_ink, old_background, unknown = state
        after_reset = self.parts(PLAIN_INK, DEFAULT_BACKGROUND, ink, background)
        best = ("\x1b[" + "".join(";" + part for part in after_reset) + "m").encode()
        if not unknown:
            parts = self.parts(old_ink, old_background, ink, background)
            best = shortest([best, ("\x1b[" + ";".join(parts) + "m").encode() if parts else b""])
        return best

    def changes(self, state, ink, background):
        """[(state after, bytes)] for a cell that needs these colours (None:
        any): nothing where the state has them, else one SGR that may also set
        the colour the cell does not show, for the cells after it."""
        key = (state, ink, background)
        found = self.cache.get(key)
        if found is not None:
            return found
        old_ink, old_background, unknown = state
        if not unknown and ink in (None, old_ink) and background in (None, old_background):
            found = [(state, b"")]
        else:
            if unknown:
                old_ink, old_background = PLAIN_INK, DEFAULT_BACKGROUND
            inks = [ink] if ink is not None else \
                [old_ink] + [other for other in self.inks if other != old_ink]
            backgrounds = [background] if background is not None else \
                [old_background] + [other for other in self.backgrounds if other != old_background]
            found = [((i, b, False), self.sgr(state, i, b)) for i in inks for b in backgrounds]
        self.cache[key] = found
        return found


# A path is (bytes so far, (path before, bytes of the step)), its bytes kept
# as a chain so that a step costs no copy.
START = (0, None)


def extend(path, piece):
    return (path[0] + len(piece), (path[1], piece)) if piece else path


def relax(table, state, path):
    held = table.get(state)
    if held is None or path[0] < held[0]:
        table[state] = path


def path_bytes(path):
    pieces = []
    link = path[1]
    while link is not None:
        link, piece = link
        pieces.append(piece)
    return b"".join(reversed(pieces))


def row_pass(marks, keys_of_row, r, row, column, states, colours, utf8):
    """The colour states {state: path} after writing the changed cells of
    row r from the left in one pass, starting from the cursor's place; and
    the cursor's column after."""
    columns = [c for c in range(COLUMNS) if marks[c]]
    first, last = columns[0], columns[-1]
    next_changed = [0] * COLUMNS
    upcoming = None
    for c in range(LAST_COLUMN, -1, -1):
        if marks[c]:
            upcoming = c
        next_changed[c] = upcoming
    at = [dict() for _ in range(COLUMNS + 1)]
    for c in range(first + 1):
        step = move(row, column, r, c)
        for state, path in states.items():
            relax(at[c], state, extend(path, step))
    for c in range(last + 1):
        here = at[c]
        if not here:
            continue
        ways = ways_to_write(keys_of_row[c], utf8)
        after = at[c + 1]
        jumps = () if marks[c] else \
            [(to, ACROSS[c][to]) for to in range(c + 1, next_changed[c] + 1)]
        for state, path in here.items():
            for glyph, ink, background in ways:
                for new_state, sgr in colours.changes(state, ink, background):
                    relax(after, new_state, extend(extend(path, sgr), glyph))
            for to, step in jumps:
                relax(at[to], state, extend(path, step))
    return at[last + 1], (last + 1 if last < LAST_COLUMN else None)


def best_of(states):
    return min(states.values(), key=lambda path: path[0])


def least_over_rows(changed, keys, row, column, states, colours, utf8):
    """The least path that writes every changed cell, each row in one pass
    from the left: the rows in the best order where few rows change, else in
    screen order. From the cursor's place and the colour states {state: path
    so far}."""
    rows = [r for r in range(ROWS) if any(changed[r])]
    if len(rows) > ANY_ORDER_ROWS:
        for r in rows:
            states, column = row_pass(changed[r], keys[r], r, row, column, states, colours, utf8)
            row = r
        return best_of(states)
    passes = {}
    ends = {}
    for r in rows:
        last = max(c for c in range(COLUMNS) if changed[r][c])
        ends[r] = last + 1 if last < LAST_COLUMN else None

    def after_row(r, previous, state):
        key = (r, previous, state)
        if key not in passes:
            where = (row, column) if previous is None else (previous, ends[previous])
            passes[key] = row_pass(changed[r], keys[r], r, *where, {state: START}, colours,
                                   utf8)[0]
        return passes[key]

    # Paths by (rows done, last row, colour state).
    done = {(0, None, state): path for state, path in states.items()}
    for _ in rows:
        following = {}
        for (mask, previous, state), path in done.items():
            for index, r in enumerate(rows):
                if mask & 1 << index:
                    continue
                for new_state, more in after_row(r, previous, state).items():
                    relax(following, (mask | 1 << index, r, new_state),
                          extend(path, path_bytes(more)))
        done = following
    return best_of(done)


def least_in_any_order(changed, keys, row, column, states, colours, utf8):
    """The least path that writes a few changed cells in whichever order is
    best, moving between them by cursor moves or by writing again the cells
    in between that already show what they are to show."""
    cells = [(r, c) for r in range(ROWS) for c in range(COLUMNS) if changed[r][c]]
    index = {cell: i for i, cell in enumerate(cells)}
    ways = [ways_to_write(keys[r][c], utf8) for r, c in cells]

    def rewrite(state, r, start, end, mask):
        """The bytes that write cells start..end-1 of row r again in the
        colours set, or None."""
        text = b""
        for c in range(start, end):
            i = index.get((r, c))
            if i is not None and not mask & 1 << i:
                return None
            fitting = [glyph for glyph, ink, background in ways_to_write(keys[r][c], utf8)
                       if colours.changes(state, ink, background) == [(state, b"")]]
            if not fitting:
                return None
            text += shortest(fitting)
        return text

    # Paths by (cells written, the cursor's place, colour state).
    done = {(0, row, column, state): path for state, path in states.items()}
    for _ in cells:
        following = {}
        for (mask, at_row, at_column, state), path in done.items():
            for i, (r, c) in enumerate(cells):
                if mask & 1 << i:
                    continue
                step = move(at_row, at_column, r, c)
                if at_row == r and at_column is not None and at_column < c:
                    again = rewrite(state, r, at_column, c, mask)
                    if again is not None:
                        step = shortest([step, again])
                for glyph, ink, background in ways[i]:
                    for new_state, sgr in colours.changes(state, ink, background):
                        relax(following, (mask | 1 << i, r, c + 1 if c < LAST_COLUMN else None,
                                          new_state), extend(path, step + sgr + glyph))
        done = following
    return best_of(done)


def combined(requirement, ways):
    """The colours (ink or None, background or None) that a run needs with one
    more cell written its cheapest way, or None where that way does not fit
    (a dearer way would cost more than a new run in most screens)."""
    ink, background = requirement
    cheapest = min(len(way[0]) for way in ways)
    for glyph, way_ink, way_background in [way for way in ways if len(way[0]) == cheapest]:
        if way_ink is not None and ink is not None and way_ink != ink:
            continue
        if way_background is not None and background is not None and \
                way_background != background:
            continue
        return (ink if way_ink is None else way_ink,
                background if way_background is None else way_background), glyph
    return None


def least_by_colour(changed, keys, row, column, states, colours, utf8):
    """The least path that writes the changed cells colour by colour: the runs
    of changed cells that one colour state writes, those of each state in
    screen order, the states in the best order (or the cheapest next where
    many), so that each colour is set once rather than on every row."""
    runs = []
    for r in range(ROWS):
        c = 0
        while c < COLUMNS:
            if not changed[r][c]:
                c += 1
                continue
            requirement, text, start = (None, None), b"", c
            while c < COLUMNS and changed[r][c]:
                fitting = combined(requirement, ways_to_write(keys[r][c], utf8))
                if fitting is None:
                    break
                requirement, glyph = fitting
                text += glyph
                c += 1
            runs.append((requirement, r, start, c, text))
    groups = {}
    for requirement, *run in runs:
        groups.setdefault(requirement, []).append(run)
    # A run that needs only a background joins the colours of text on it.
    for requirement in [key for key in groups if key[0] is None]:
        hosts = [key for key in groups if key[0] is not None and key[1] == requirement[1]]
        if hosts:
            host = max(hosts, key=lambda key: len(groups[key]))
            groups[host] = sorted(groups[host] + groups.pop(requirement))
    order = list(groups)

    def bridge(requirement, r, start, end):
        """The unchanged cells start..end-1 of row r written again in the
        colours of the requirement, or None."""
        text = b""
        for c in range(start, end):
            fitting = combined(requirement, ways_to_write(keys[r][c], utf8)) \
                if not changed[r][c] else None
            if fitting is None or fitting[0] != requirement:
                return None
            text += fitting[1]
        return text

    bodies = []
    for requirement in order:
        body = b""
        for i, (r, start, end, text) in enumerate(groups[requirement]):
            if i:
                previous_row, previous_end = groups[requirement][i - 1][0], \
                    groups[requirement][i - 1][2]
                step = move(previous_row, previous_end if previous_end < COLUMNS else None, r,
                            start)
                if previous_row == r:
                    again = bridge(requirement, r, previous_end, start)
                    if again is not None:
                        step = shortest([step, again])
                body += step
            body += text
        first_row, first_column = groups[requirement][0][:2]
        last_row, last_end = groups[requirement][-1][0], groups[requirement][-1][2]
        bodies.append((body, (first_row, first_column),
                       (last_row, last_end if last_end < COLUMNS else None)))

    def enter(index, state, where):
        """The paths' steps into group index from a colour state and place."""
        ink, background = order[index]
        body, (first_row, first_column), end = bodies[index]
        found = []
        for new_state, sgr in colours.changes(state, ink, background):
            found.append((new_state, move(*where, first_row, first_column) + sgr + body, end))
        return found

    start_place = (row, column)
    done = {(0, None, state): (path, start_place) for state, path in states.items()}
    if len(order) > ANY_ORDER_GROUPS:
        # The cheapest next group each time, from the best state so far.
        (mask, _, state), (path, where) = min(done.items(), key=lambda item: item[1][0][0])
        left = set(range(len(order)))
        while left:
            options = [(extend(path, step), new_state, index, end) for index in left
                       for new_state, step, end in enter(index, state, where)]
            path, state, index, where = min(options, key=lambda option: option[0][0])
            left.remove(index)
        return path
    for _ in order:
        following = {}
        for (mask, _, state), (path, where) in done.items():
            for index in range(len(order)):
                if mask & 1 << index:
                    continue
                for new_state, step, end in enter(index, state, where):
                    key = (mask | 1 << index, index, new_state)
                    candidate = extend(path, step)
                    if key not in following or candidate[0] < following[key][0][0]:
                        following[key] = (candidate, end)
        done = following
    return min((path for path, _ in done.values()), key=lambda path: path[0])


def least_output(before, after, utf8=True, back_colour_erase=True):
    """The least bytes from the screen before (a Screen snapshot, or None when
    what the terminal shows, where its cursor is and its colours are unknown)
    to the cells after; and how many cells show something else."""
    keys = [[shown(cell) for cell in line] for line in after["cells"]]
    colours = Colours(keys, utf8)
    if before is None:
        row = column = None
        state = (None, None, True)
        changed = [[True] * COLUMNS for _ in range(ROWS)]
    else:
        row, column = before["row"], before["column"]
        # Reverse video the writer would have to reset first.
        state = (before["ink"], before["background"], before["reverse"])
        old = [[shown(cell) for cell in line] for line in before["cells"]]
        changed = [[keys[r][c] != old[r][c] for c in range(COLUMNS)] for r in range(ROWS)]
    count = sum(map(sum, changed))
    if count == 0:
        return b"", 0
    searches = [least_over_rows, least_by_colour]
    best = min((search(changed, keys, row, column, {state: START}, colours, utf8)
                for search in searches), key=lambda path: path[0])
    if count <= ANY_ORDER_CELLS:
        best = min(best, least_in_any_order(changed, keys, row, column, {state: START}, colours,
                                            utf8), key=lambda path: path[0])
    for background in colours.backgrounds if back_colour_erase else [DEFAULT_BACKGROUND]:
        blank = ("solid", background)
        differ = [[key != blank for key in line] for line in keys]
        states = {}
        for new_state, sgr in colours.changes(state, None, background):
            relax(states, new_state, extend(START, sgr + CLEAR))
        if best_of(states)[0] >= best[0]:
            continue
        if not any(map(any, differ)):
            best = min(best, best_of(states), key=lambda path: path[0])
            continue
        best = min([best] + [search(differ, keys, row, column, states, colours, utf8)
                             for search in searches], key=lambda path: path[0])
    return path_bytes(best), count
