"""The least output that turns what a terminal shows into another screen,
worked out from the two screens alone, whatever writer made them.

What counts is what a cell shows: its glyph, the ink (the foreground colour
and boldness) where the glyph has ink and the background where it leaves any. A space shows only its
background, so it needs no foreground; a full block in UTF-8 shows only its
foreground, and looks like a space in that colour. A cell that shows the same
before and after need not be written.

The writer may use, from where the cursor stands, any of CUP (ESC [ r ; c H,
a parameter of 1 left out), CHA, VPA, CUU, CUD, CUF, CUB, CR, LF and BS, and
may write unchanged cells again to move right over them; and ESC [ 2 J, which
clears the screen to the background colour set. After the last column the
cursor's column is unknown (it stays there in an 80-column window and moves on
in a wider one), and LF never scrolls. A colour change is one SGR that sets the
colours and boldness that differ, or resets (an empty first parameter, one
byte) and sets what differs from the terminal's own colours; from an unknown
state the first SGR resets. The cells are
written in any order where few cells change; else each row in one pass from
the left, the rows in any order where few rows change, else in screen order.
Over these the least is found exactly: a shortest path over the changed
cells, with the cursor moves between them, the cells written again in between
and the colour state as it goes.
"""

from terminal_screen import COLUMNS, DEFAULT_BACKGROUND, DEFAULT_FOREGROUND, ROWS, colour_code

NO_INK = (" ", "\u00a0")
FULL_BLOCK = "\u2588"
# Changed cells up to which every order of them is tried; rows that change,
# up to which every order of the rows is tried.
ANY_ORDER_CELLS = 8
ANY_ORDER_ROWS = 6
CLEAR_BYTES = len("\x1b[2J")
LAST_ROW, LAST_COLUMN = ROWS - 1, COLUMNS - 1


def number_bytes(value, default):
    """A parameter's length, left out where it is the default."""
    return 0 if value == default else len(str(value))


def relative(distance):
    return 3 + number_bytes(distance, 1)


def all_pairs(size, edges):
    """Shortest costs between positions 0..size-1 over moves given by
    edges(position) -> [(to, cost)]."""
    infinity = float("inf")
    cost = [[infinity] * size for _ in range(size)]
    for start in range(size):
        cost[start][start] = 0
        for to, step in edges(start):
            cost[start][to] = min(cost[start][to], step)
    for middle in range(size):
        through = cost[middle]
        for start in range(size):
            first = cost[start][middle]
            if first == infinity:
                continue
            row = cost[start]
            for end in range(size):
                if first + through[end] < row[end]:
                    row[end] = first + through[end]
    return cost


def column_moves(column):
    moves = [(to, 3 + number_bytes(to + 1, 1)) for to in range(COLUMNS)]  # CHA
    moves += [(to, relative(to - column)) for to in range(column + 1, COLUMNS)]  # CUF
    moves += [(to, relative(column - to)) for to in range(column)]  # CUB
    moves.append((0, 1))  # CR
    if column > 0:
        moves.append((column - 1, 1))  # BS
    return moves


def row_moves(row):
    moves = [(to, 3 + number_bytes(to + 1, 1)) for to in range(ROWS)]  # VPA
    moves += [(to, relative(to - row)) for to in range(row + 1, ROWS)]  # CUD
    moves += [(to, relative(row - to)) for to in range(row)]  # CUU
    if row < LAST_ROW:
        moves.append((row + 1, 1))  # LF
    return moves


ACROSS = all_pairs(COLUMNS, column_moves)
DOWN = all_pairs(ROWS, row_moves)
# From an unknown column: CR or CHA first, then any column move.
FROM_UNKNOWN_COLUMN = [min([1 + ACROSS[0][to]] +
                           [3 + number_bytes(via + 1, 1) + ACROSS[via][to]
                            for via in range(COLUMNS)])
                       for to in range(COLUMNS)]
# CUP somewhere, then row and column moves: its row and column parts add up.
CUP_ROW = [min(number_bytes(via + 1, 1) + DOWN[via][to] for via in range(ROWS))
           for to in range(ROWS)]
CUP_COLUMN = [min((1 + len(str(via + 1)) if via else 0) + ACROSS[via][to]
                  for via in range(COLUMNS))
              for to in range(COLUMNS)]


def move_cost(row, column, to_row, to_column):
    """The least bytes from the cursor's place (row or column None when
    unknown) to a cell."""
    best = 3 + CUP_ROW[to_row] + CUP_COLUMN[to_column]
    if row is not None:
        across = FROM_UNKNOWN_COLUMN[to_column] if column is None else ACROSS[column][to_column]
        best = min(best, DOWN[row][to_row] + across)
    return best


def shown(cell, utf8):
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
        ways = [(1, None, key[1])]
        if utf8:
            # A block's colour is the same bold or not.
            ways += [(len(FULL_BLOCK.encode()), (key[1], bold), None) for bold in (False, True)]
        return ways
    return [(len(key[0].encode()), key[1], key[2])]


PLAIN_INK = (DEFAULT_FOREGROUND, False)


class Colours:
    """The SGR costs between colour states (ink, background, reset needed)
    over the colours a screen uses."""

    def __init__(self, keys, utf8):
        self.foregrounds, self.backgrounds = set(), set()
        for row in keys:
            for key in row:
                for _, foreground, background in ways_to_write(key, utf8):
                    if foreground is not None:
                        self.foregrounds.add(foreground)
                    if background is not None:
                        self.backgrounds.add(background)
        self.code_bytes = {}
        self.cache = {}

    def code(self, colour, background):
        key = (colour, background)
        if key not in self.code_bytes:
            self.code_bytes[key] = len(colour_code(colour, background))
        return self.code_bytes[key]

    def parts(self, old_ink, old_background, ink, background):
        parts = []
        if ink[0] != old_ink[0]:
            parts.append(self.code(ink[0], False))
        if ink[1] != old_ink[1]:
            parts.append(1 if ink[1] else 2)
        if background != old_background:
            parts.append(self.code(background, True))
        return parts

    def sgr(self, state, ink, background):
        """The bytes of one SGR from state to (ink, background)."""
        old_ink, old_background, unknown = state
        after_reset = self.parts(PLAIN_INK, DEFAULT_BACKGROUND, ink, background)
        best = 3 + sum(after_reset) + len(after_reset)
        if not unknown:
            parts = self.parts(old_ink, old_background, ink, background)
            best = min(best, 3 + sum(parts) + len(parts) - 1 if parts else 0)
        return best

    def changes(self, state, foreground, background):
        """[(state after, bytes)] for a cell that needs these colours (None:
        any): nothing where the state has them, else one SGR that may also set
        the colour the cell does not show, for the cells after it."""
        key = (state, foreground, background)
        found = self.cache.get(key)
        if found is not None:
            return found
        old_foreground, old_background, unknown = state
        if not unknown and foreground in (None, old_foreground) and \
                background in (None, old_background):
            found = [(state, 0)]
        else:
            if unknown:
                old_foreground, old_background = PLAIN_INK, DEFAULT_BACKGROUND
            foregrounds = [foreground] if foreground is not None else \
                [old_foreground] + [f for f in self.foregrounds if f != old_foreground]
            backgrounds = [background] if background is not None else \
                [old_background] + [b for b in self.backgrounds if b != old_background]
            found = [((f, b, False), self.sgr(state, f, b)) for f in foregrounds
                     for b in backgrounds]
        self.cache[key] = found
        return found


def relax(table, state, cost):
    if cost < table.get(state, float("inf")):
        table[state] = cost


def row_pass(marks, keys_of_row, r, row, column, states, colours, utf8):
    """The colour states {state: bytes} after writing the changed cells of
    row r from the left in one pass, starting from the cursor's place."""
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
        move = move_cost(row, column, r, c)
        for state, cost in states.items():
            relax(at[c], state, cost + move)
    for c in range(last + 1):
        here = at[c]
        if not here:
            continue
        ways = ways_to_write(keys_of_row[c], utf8)
        after = at[c + 1]
        jumps = () if marks[c] else \
            [(to, ACROSS[c][to]) for to in range(c + 1, next_changed[c] + 1)]
        for state, cost in here.items():
            for glyph_bytes, foreground, background in ways:
                for new_state, sgr in colours.changes(state, foreground, background):
                    relax(after, new_state, cost + sgr + glyph_bytes)
            for to, move in jumps:
                relax(at[to], state, cost + move)
    return at[last + 1], (last + 1 if last < LAST_COLUMN else None)


def least_over_rows(changed, keys, row, column, states, colours, utf8):
    """The least bytes that write every changed cell, each row in one pass
    from the left: the rows in the best order where few rows change, else in
    screen order. From the cursor's place and the colour states {state:
    bytes so far}."""
    rows = [r for r in range(ROWS) if any(changed[r])]
    if not rows:
        return min(states.values())
    if len(rows) > ANY_ORDER_ROWS:
        for r in rows:
            states, column = row_pass(changed[r], keys[r], r, row, column, states, colours, utf8)
            row = r
        return min(states.values())
    passes = {}
    ends = {}
    for r in rows:
        last = max(c for c in range(COLUMNS) if changed[r][c])
        ends[r] = last + 1 if last < LAST_COLUMN else None

    def after_row(r, previous, state):
        key = (r, previous, state)
        if key not in passes:
            where = (row, column) if previous is None else (previous, ends[previous])
            passes[key] = row_pass(changed[r], keys[r], r, *where, {state: 0}, colours, utf8)[0]
        return passes[key]

    # Bytes so far by (rows done, last row, colour state).
    done = {(0, None, state): cost for state, cost in states.items()}
    for _ in rows:
        following = {}
        for (mask, previous, state), cost in done.items():
            for index, r in enumerate(rows):
                if mask & 1 << index:
                    continue
                for new_state, more in after_row(r, previous, state).items():
                    relax(following, (mask | 1 << index, r, new_state), cost + more)
        done = following
    return min(done.values())


def least_in_any_order(changed, keys, row, column, states, colours, utf8):
    """The least bytes that write a few changed cells in whichever order is
    best, moving between them by cursor moves or by writing again the cells
    in between that already show what they are to show."""
    cells = [(r, c) for r in range(ROWS) for c in range(COLUMNS) if changed[r][c]]
    index = {cell: i for i, cell in enumerate(cells)}
    ways = [ways_to_write(keys[r][c], utf8) for r, c in cells]

    def rewrite(state, r, start, end, mask):
        """Bytes that write cells start..end-1 of row r again in the colours
        set, or None."""
        total = 0
        for c in range(start, end):
            i = index.get((r, c))
            if i is not None and not mask & 1 << i:
                return None
            fitting = [glyph_bytes for glyph_bytes, foreground, background in
                       ways_to_write(keys[r][c], utf8)
                       if colours.changes(state, foreground, background) == [(state, 0)]]
            if not fitting:
                return None
            total += min(fitting)
        return total

    # Bytes so far by (cells written, the cursor's place, colour state).
    done = {(0, row, column, state): cost for state, cost in states.items()}
    best = float("inf")
    for _ in cells:
        following = {}
        for (mask, at_row, at_column, state), cost in done.items():
            for i, (r, c) in enumerate(cells):
                if mask & 1 << i:
                    continue
                move = move_cost(at_row, at_column, r, c)
                if at_row == r and at_column is not None and at_column < c:
                    again = rewrite(state, r, at_column, c, mask)
                    if again is not None:
                        move = min(move, again)
                for glyph_bytes, foreground, background in ways[i]:
                    for new_state, sgr in colours.changes(state, foreground, background):
                        relax(following, (mask | 1 << i, r, c + 1 if c < LAST_COLUMN else None,
                                          new_state), cost + move + sgr + glyph_bytes)
        done = following
    for cost in done.values():
        best = min(best, cost)
    return best


def least_bytes(before, after, utf8=True):
    """The least bytes from the screen before (a Screen snapshot, or None when
    what the terminal shows, where its cursor is and its colours are unknown)
    to the cells after; and how many cells show something else."""
    keys = [[shown(cell, utf8) for cell in row] for row in after["cells"]]
    colours = Colours(keys, utf8)
    if before is None:
        row = column = None
        state = (None, None, True)
        changed = [[True] * COLUMNS for _ in range(ROWS)]
    else:
        row, column = before["row"], before["column"]
        # Reverse video the writer would have to reset first.
        state = (before["ink"], before["background"], before["reverse"])
        old = [[shown(cell, utf8) for cell in line] for line in before["cells"]]
        changed = [[keys[r][c] != old[r][c] for c in range(COLUMNS)] for r in range(ROWS)]
    count = sum(map(sum, changed))
    if count == 0:
        return 0, 0
    best = least_over_rows(changed, keys, row, column, {state: 0}, colours, utf8)
    if count <= ANY_ORDER_CELLS:
        best = min(best, least_in_any_order(changed, keys, row, column, {state: 0}, colours,
                                            utf8))
    for background in colours.backgrounds:
        blank = ("solid", background)
        differ = [[key != blank for key in line] for line in keys]
        states = {}
        for new_state, sgr in colours.changes(state, None, background):
            relax(states, new_state, sgr + CLEAR_BYTES)
        if min(states.values()) >= best:
            continue
        best = min(best, least_over_rows(differ, keys, row, column, states, colours, utf8))
    return best, count
