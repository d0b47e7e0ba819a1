#!/usr/bin/env python3
"""Writes the door's data files and the sample node directory.

    data/Lotrin.ANS      colour title screen (code page 437, ANSI colour)
    data/Lotrin.ASC      mono title screen (code page 437, no sequences)
    data/Lotrin.Hlp      help pages shown in the banner area
    data/Lotrin.DTE      date file, set to 1 January 2000
    samples/node/DORINFO1.DEF
    samples/node/EXITINFO.BBS

Usage:
    python3 scripts/make-data.py            write every file
    python3 scripts/make-data.py --check    compare, write nothing; exit 1 on
                                            any difference
    python3 scripts/make-data.py --root DIR write under DIR instead of the
                                            source tree

Standard library only. Every layout rule the door depends on is checked
here before a byte is written, so a bad edit fails loudly instead of
producing a screen the door paints over wrongly.
"""

import re
import struct
import sys

from generated import write_or_check

# ---------------------------------------------------------------------------
# The game screen: the door writes these fields on top of the title screen.
# Rows and columns count from 1; (row, first column, width).

SCREEN_ROWS = 23          # rows 24 and 25 are the sysop's status bar
# The files hold rows 1-22 only. The door ends every line it sends with
# CR LF; after a 23rd line the cursor would stand on row 24, and the local
# screen scrolls its text area up as soon as the cursor enters the status
# bar's rows. Row 23 carries only fields the door writes itself.
ART_ROWS = 22
SCREEN_COLS = 79          # column 80 is never written: a terminal wraps there

FIELD_PROMPT = (2, 16, 62)
FIELD_TITLE_BAR = (2, 36, 21)
FIELD_WAGER = (3, 3, 8)
FIELD_MINUTES = (7, 3, 8)
FIELD_COINS = (11, 3, 9)
FIELD_COIN_VALUE = (15, 2, 10)
FIELD_TURN_LIMIT = (19, 3, 5)
FIELD_TURNS = (23, 3, 8)
FIELD_VERSION = (23, 15, 13)
FIELD_PLAYER = (23, 39, SCREEN_COLS - 39 + 1)   # "Player: " + up to 35 chars
FIELD_MENU_KEY = (21, 48, 2)

BANNER_TOP, BANNER_BOTTOM, BANNER_LEFT, BANNER_WIDTH = 5, 16, 16, 39
DIE_TOP, DIE_BOTTOM, DIE_WIDTH = 19, 21, 7
LEFT_DIE_COL, RIGHT_DIE_COL = 22, 30

# The label that names each field, as (row, first column, text). The
# generator places the text there and checks it appears on the screen.
FIELD_LABELS = {
    "wager": (2, 2, "  Wager   "),
    "minutes": (6, 2, " Minutes  "),
    "coins": (10, 2, "  Coins   "),
    "coin value": (14, 2, "Coin Value"),
    "turn limit": (18, 2, "Turn Limit"),
    "turns": (22, 3, " Turns "),
    "choice": (21, 40, "Choice:"),
}

# Colours are the PC's 16 text colours: 0 black, 1 blue, 2 green, 3 cyan,
# 4 red, 5 magenta, 6 brown, 7 grey, 8-15 their bright forms.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARKGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

# PC colour number -> ANSI colour number (the PC swaps blue/red, cyan/brown).
PC_TO_ANSI = (0, 4, 2, 6, 1, 5, 3, 7)

# ---------------------------------------------------------------------------
# Box drawing. A cell carries the line styles leaving it upward, downward,
# left and right (0 none, 1 single, 2 double); crossings resolve to the code
# page 437 character with those arms.

BOX_CHARS = {
    # (up, down, left, right): character
    (0, 0, 1, 1): "─", (1, 1, 0, 0): "│", (0, 1, 0, 1): "┌",
    (0, 1, 1, 0): "┐", (1, 0, 0, 1): "└", (1, 0, 1, 0): "┘",
    (1, 1, 0, 1): "├", (1, 1, 1, 0): "┤", (0, 1, 1, 1): "┬",
    (1, 0, 1, 1): "┴", (1, 1, 1, 1): "┼",
    (0, 0, 2, 2): "═", (2, 2, 0, 0): "║", (0, 2, 0, 2): "╔",
    (0, 2, 2, 0): "╗", (2, 0, 0, 2): "╚", (2, 0, 2, 0): "╝",
    (2, 2, 0, 2): "╠", (2, 2, 2, 0): "╣", (0, 2, 2, 2): "╦",
    (2, 0, 2, 2): "╩", (2, 2, 2, 2): "╬",
    (0, 2, 0, 1): "╓", (0, 2, 1, 0): "╖", (2, 0, 0, 1): "╙",
    (2, 0, 1, 0): "╜", (2, 2, 0, 1): "╟", (2, 2, 1, 0): "╢",
    (0, 2, 1, 1): "╥", (2, 0, 1, 1): "╨", (2, 2, 1, 1): "╫",
    (0, 1, 0, 2): "╒", (0, 1, 2, 0): "╕", (1, 0, 0, 2): "╘",
    (1, 0, 2, 0): "╛", (1, 1, 0, 2): "╞", (1, 1, 2, 0): "╡",
    (0, 1, 2, 2): "╤", (1, 0, 2, 2): "╧", (1, 1, 2, 2): "╪",
}
UP, DOWN, LEFT, RIGHT = range(4)


class Screen:
    """A 23 x 79 grid of cells: character, foreground, background, line arms."""

    def __init__(self):
        self.ch = [[None] * (SCREEN_COLS + 1) for _ in range(SCREEN_ROWS + 1)]
        self.fg = [[GREY] * (SCREEN_COLS + 1) for _ in range(SCREEN_ROWS + 1)]
        self.bg = [[BLACK] * (SCREEN_COLS + 1) for _ in range(SCREEN_ROWS + 1)]
        self.arms = [[[0, 0, 0, 0] for _ in range(SCREEN_COLS + 1)]
                     for _ in range(SCREEN_ROWS + 1)]

    def _check(self, row, col):
        if not (1 <= row <= SCREEN_ROWS and 1 <= col <= SCREEN_COLS):
            raise ValueError(f"cell {row},{col} is off the title screen")

    def paint(self, r1, c1, r2, c2, bg, fg=None):
        """Sets the background (and optionally the foreground) of a block."""
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                self._check(r, c)
                self.bg[r][c] = bg
                if fg is not None:
                    self.fg[r][c] = fg

    def text(self, row, col, s, fg, bg=None):
        """Writes s from (row, col); the text replaces any line there."""
        for i, ch in enumerate(s):
            c = col + i
            self._check(row, c)
            self.ch[row][c] = ch
            self.fg[row][c] = fg
            if bg is not None:
                self.bg[row][c] = bg
            self.arms[row][c] = [0, 0, 0, 0]

    def _arm(self, r, c, d, style, fg):
        self._check(r, c)
        a = self.arms[r][c]
        a[d] = max(a[d], style)
        if self.ch[r][c] is None:
            self.fg[r][c] = fg

    def hline(self, row, c1, c2, style, fg):
        for c in range(c1, c2 + 1):
            if c > c1:
                self._arm(row, c, LEFT, style, fg)
            if c < c2:
                self._arm(row, c, RIGHT, style, fg)

    def vline(self, col, r1, r2, style, fg):
        for r in range(r1, r2 + 1):
            if r > r1:
                self._arm(r, col, UP, style, fg)
            if r < r2:
                self._arm(r, col, DOWN, style, fg)

    def box(self, r1, c1, r2, c2, style, fg):
        self.hline(r1, c1, c2, style, fg)
        self.hline(r2, c1, c2, style, fg)
        self.vline(c1, r1, r2, style, fg)
        self.vline(c2, r1, r2, style, fg)

    def char(self, r, c):
        if self.ch[r][c] is not None:
            return self.ch[r][c]
        arms = tuple(self.arms[r][c])
        if arms == (0, 0, 0, 0):
            return " "
        if arms not in BOX_CHARS:
            raise ValueError(f"no code page 437 box character joins {arms} at {r},{c}")
        return BOX_CHARS[arms]

    def row_text(self, r):
        return "".join(self.char(r, c) for c in range(1, SCREEN_COLS + 1))


def centre(s, width):
    left = (width - len(s)) // 2
    return " " * left + s + " " * (width - len(s) - left)


def build_screen():
    s = Screen()

    # Left column: one framed panel of six labelled fields. Labels on a cyan
    # bar, the value cells below in black, where the door writes in green.
    s.paint(1, 1, 22, 12, BLUE)
    s.box(1, 1, 22, 12, 2, LCYAN)
    for name in ("wager", "minutes", "coins", "coin value", "turn limit"):
        row, col, label = FIELD_LABELS[name]
        s.text(row, col, label, BLACK, CYAN)
        s.paint(row + 1, 2, row + 1, 11, BLACK)
    for row in (5, 9, 13, 17):
        s.hline(row, 1, 12, 1, LCYAN)
    # The turns played today show just under the panel, on the bottom line
    # beside the version and the player's name; their label sits in the
    # panel's bottom edge.
    row, col, label = FIELD_LABELS["turns"]
    s.text(row, col, label, YELLOW)

    # Prompt strip across the top: the door clears columns 16-77 of row 2.
    s.box(1, 14, 3, SCREEN_COLS, 2, LBLUE)
    s.text(1, 17, " Under · Over · Seven ", LCYAN)
    s.text(3, 59, " Dice for Minutes ", LCYAN)

    # The banner area, framed. The door draws the banner art inside.
    s.box(BANNER_TOP - 1, BANNER_LEFT - 1, BANNER_BOTTOM + 1,
          BANNER_LEFT + BANNER_WIDTH, 2, YELLOW)

    # Rules panel on the right.
    pr1, pc1, pr2, pc2 = 4, 57, 17, SCREEN_COLS
    s.paint(pr1 + 1, pc1 + 1, pr2 - 1, pc2 - 1, BLUE)
    s.box(pr1, pc1, pr2, pc2, 2, LCYAN)
    s.text(pr1, pc1 + 6, " The Rules ", YELLOW)
    rules = [
        (WHITE, " Stake some coins,"),
        (WHITE, " then bet on the"),
        (WHITE, " sum of two dice:"),
        (WHITE, ""),
        (None, [(YELLOW, " U "), (WHITE, " Under 7 "), (LGREEN, " pays 2x")]),
        (None, [(YELLOW, " O "), (WHITE, " Over 7  "), (LGREEN, " pays 2x")]),
        (None, [(YELLOW, " S "), (WHITE, " Seven   "), (LMAGENTA, " pays 4x")]),
        (WHITE, ""),
        (LCYAN, " The last coin can"),
        (LCYAN, " never be staked."),
        (LCYAN, " Turns and wins are"),
        (LCYAN, " limited each day."),
    ]
    for i, (fg, body) in enumerate(rules):
        row = pr1 + 1 + i
        if fg is not None:
            s.text(row, pc1 + 1, body, fg)
        else:
            col = pc1 + 1
            for part_fg, part in body:
                s.text(row, col, part, part_fg)
                col += len(part)

    # The two dice, side by side in one frame; blank dice are blue squares.
    dr1, dr2 = DIE_TOP - 1, DIE_BOTTOM + 1
    dc1, dc2 = LEFT_DIE_COL - 1, RIGHT_DIE_COL + DIE_WIDTH
    s.box(dr1, dc1, dr2, dc2, 1, WHITE)
    s.vline(RIGHT_DIE_COL - 1, dr1, dr2, 1, WHITE)
    s.paint(DIE_TOP, LEFT_DIE_COL, DIE_BOTTOM, LEFT_DIE_COL + DIE_WIDTH - 1, BLUE)
    s.paint(DIE_TOP, RIGHT_DIE_COL, DIE_BOTTOM, RIGHT_DIE_COL + DIE_WIDTH - 1, BLUE)
    s.text(20, 15, "Roll", LCYAN)
    s.text(20, 19, "»", YELLOW)

    # Menu box: the door parks the cursor at row 21, column 48 and echoes the
    # key there in yellow on blue.
    mr1, mc1, mr2, mc2 = 18, 39, 22, SCREEN_COLS
    s.paint(mr1 + 1, mc1 + 1, mr2 - 1, mc2 - 1, BLUE)
    s.box(mr1, mc1, mr2, mc2, 2, LCYAN)
    s.text(mr1, mc1 + 15, " Menu ", YELLOW)
    col = mc1 + 1
    for key, rest in (("P", "lay"), ("H", "elp"), ("L", "og"), ("R", "edraw"), ("Q", "uit")):
        s.text(19, col, "<" + key + ">" + rest, WHITE)
        s.text(19, col + 1, key, YELLOW)
        col += 3 + len(rest) + 2
    s.text(20, mc1 + 1, centre("Enter also plays a turn", mc2 - mc1 - 1), CYAN)
    row, col, label = FIELD_LABELS["choice"]
    s.text(row, col, label, YELLOW)
    return s


# ---------------------------------------------------------------------------
# Encoding the screen.

def sgr_for(cur, fg, bg, blank):
    """Shortest SGR sequence from state cur=(fg, bg) to (fg, bg).

    A blank cell only needs its background. Bright colours use bold; going
    from bright to dim needs a reset, as plain ANSI terminals know no "22".
    """
    cfg, cbg = cur
    if blank:
        fg = cfg
    if (fg, bg) == (cfg, cbg):
        return "", cur
    incremental = None
    if not (cfg >= 8 and fg < 8):
        parts = []
        if fg >= 8 and cfg < 8:
            parts.append("1")
        if fg & 7 != cfg & 7:
            parts.append(str(30 + PC_TO_ANSI[fg & 7]))
        if bg != cbg:
            parts.append(str(40 + PC_TO_ANSI[bg]))
        incremental = parts
    reset = ["0"]
    if fg >= 8:
        reset.append("1")
    if fg & 7 != GREY:
        reset.append(str(30 + PC_TO_ANSI[fg & 7]))
    if bg != BLACK:
        reset.append(str(40 + PC_TO_ANSI[bg]))
    parts = reset if incremental is None or len(";".join(reset)) < len(";".join(incremental)) else incremental
    return "\x1b[" + ";".join(parts) + "m", (fg, bg)


def last_used_col(s, r):
    """Rightmost column that shows anything: a character or a background."""
    for c in range(SCREEN_COLS, 0, -1):
        if s.char(r, c) != " " or s.bg[r][c] != BLACK:
            return c
    return 0


def encode_colour(s):
    lines = []
    for r in range(1, ART_ROWS + 1):
        out = "\x1b[0m\x1b[2J" if r == 1 else ""
        state = (GREY, BLACK)
        for c in range(1, last_used_col(s, r) + 1):
            ch = s.char(r, c)
            seq, state = sgr_for(state, s.fg[r][c], s.bg[r][c], ch == " ")
            out += seq + ch
        if state != (GREY, BLACK) or r == ART_ROWS:
            out += "\x1b[0m"
        lines.append(out)
    return lines


def encode_mono(s):
    return [s.row_text(r).rstrip(" ") for r in range(1, ART_ROWS + 1)]


def to_file_bytes(lines):
    return b"".join(line.encode("cp437") + b"\r\n" for line in lines)


# Longest line the door sends whole: it reads at most 255 characters and
# cuts the line to 255 again once it has added CR LF.
MAX_FILE_LINE = 253


def check_screen(s, colour_lines, mono_lines):
    """The checks the door's fixed field positions demand of the art."""
    problems = []

    def cells(row, col, width):
        return [(row, c) for c in range(col, min(col + width, SCREEN_COLS + 1))]

    blank_fields = {
        "prompt": FIELD_PROMPT, "wager": FIELD_WAGER, "minutes": FIELD_MINUTES,
        "coins": FIELD_COINS, "coin value": FIELD_COIN_VALUE,
        "turn limit": FIELD_TURN_LIMIT, "turns": FIELD_TURNS,
        "version": FIELD_VERSION, "player": FIELD_PLAYER,
        "menu key": FIELD_MENU_KEY,
    }
    for name, (row, col, width) in blank_fields.items():
        for r, c in cells(row, col, width):
            if s.char(r, c) != " ":
                problems.append(f"{name} field cell {r},{c} holds {s.char(r, c)!r}")
    for r in range(BANNER_TOP, BANNER_BOTTOM + 1):
        for r_, c in cells(r, BANNER_LEFT, BANNER_WIDTH):
            if s.char(r_, c) != " ":
                problems.append(f"banner cell {r_},{c} is not blank")
    for r in range(DIE_TOP, DIE_BOTTOM + 1):
        for col in (LEFT_DIE_COL, RIGHT_DIE_COL):
            for r_, c in cells(r, col, DIE_WIDTH):
                if s.char(r_, c) != " ":
                    problems.append(f"die cell {r_},{c} is not blank")
    # Fields written without a clear show the file's background around the
    # digits: keep it black like the door's own colour for them.
    for name, (row, col, width) in (("turn limit", FIELD_TURN_LIMIT),
                                    ("version", FIELD_VERSION),
                                    ("player", FIELD_PLAYER)):
        for r, c in cells(row, col, width):
            if s.bg[r][c] != BLACK:
                problems.append(f"{name} field cell {r},{c} is not on black")
    # The menu key is cleared in blue; the cells around it are blue too.
    for c in range(40, 60):
        if s.bg[21][c] != BLUE:
            problems.append(f"menu row cell 21,{c} is not on blue")
    for r in range(ART_ROWS + 1, SCREEN_ROWS + 1):
        if last_used_col(s, r):
            problems.append(f"row {r} is drawn, but the files end at row {ART_ROWS}")
    for name, (row, col, label) in FIELD_LABELS.items():
        if s.row_text(row)[col - 1:col - 1 + len(label)] != label:
            problems.append(f"label {name!r} is missing at {row},{col}")
    for name, lines in (("colour", colour_lines), ("mono", mono_lines)):
        if len(lines) > ART_ROWS:
            problems.append(f"{name}: {len(lines)} lines; the cursor would enter the status bar")
        for i, line in enumerate(lines, 1):
            if len(line.encode("cp437")) > MAX_FILE_LINE:
                problems.append(f"{name}: line {i} is {len(line)} bytes long")
            if "\r" in line or "\n" in line:
                problems.append(f"{name}: line {i} holds a line end")
    # Both files show the same picture: the colour file less its sequences
    # (and less its trailing blanks) is the mono file.
    plain = [re.sub(r"\x1b\[[0-9;]*[mJ]", "", line).rstrip(" ") for line in colour_lines]
    if plain != mono_lines:
        problems.append("colour and mono files show different characters")
    for i, line in enumerate(mono_lines, 1):
        if "\x1b" in line:
            problems.append(f"mono: line {i} holds an escape sequence")
        if len(line) > SCREEN_COLS:
            problems.append(f"mono: line {i} reaches column {len(line)}")
    if colour_lines and not colour_lines[0].startswith("\x1b[0m\x1b[2J"):
        problems.append("colour: the file does not start with a reset and a clear")
    if colour_lines and not colour_lines[-1].endswith("\x1b[0m"):
        problems.append("colour: the file does not end with a reset")
    return problems


# ---------------------------------------------------------------------------
# Help pages: 12 lines of at most 39 characters each (the banner area).

HELP_PAGE_LINES = 12
HELP_LINE_WIDTH = BANNER_WIDTH

HELP_PAGES = [
    [
        "            HOW TO PLAY",
        "",
        " Your minutes online become coins; the",
        " Coin Value box shows what one coin is",
        " worth. Each turn:",
        "",
        "  1. Stake some of your coins.",
        "  2. Bet on the sum of two dice:",
        "       U  Under seven (2 to 6)",
        "       O  Over seven  (8 to 12)",
        "       S  Seven",
        "  3. The dice roll.",
    ],
    [
        "              PAYOUTS",
        "",
        " Your stake leaves your coins as soon",
        " as you place it. A win pays back:",
        "",
        "   Under 7 . . . .  2 x the stake",
        "   Over 7  . . . .  2 x the stake",
        "   Seven . . . . .  4 x the stake",
        "",
        " A loss: the house keeps the stake.",
        " Enter at the stake prompt stakes the",
        " same amount as last time.",
    ],
    [
        "            HOUSE LIMITS",
        "",
        " Your last coin can never be staked:",
        " one coin always stays with you.",
        "",
        " Turns are limited each day; the Turn",
        " Limit box shows how many.",
        "",
        " Winnings are limited each day too.",
        " Reach the limit and you break the",
        " bank: the game ends, and you may not",
        " play again until tomorrow.",
    ],
    [
        "             MENU KEYS",
        "",
        "   P or Enter  Play a turn",
        "   H           This help",
        "   L           Player log",
        "   R           Redraw the screen",
        "   Q           Quit to the BBS",
        "",
        " When you quit, the minutes you won",
        " or lost are handed back to your BBS.",
        "",
        "              Good luck!",
    ],
]


def help_lines():
    lines = []
    for n, page in enumerate(HELP_PAGES, 1):
        if len(page) != HELP_PAGE_LINES:
            raise ValueError(f"help page {n} has {len(page)} lines, not {HELP_PAGE_LINES}")
        for line in page:
            if len(line) > HELP_LINE_WIDTH:
                raise ValueError(f"help line too long ({len(line)}): {line!r}")
            lines.append(line.rstrip(" "))
    return lines


# ---------------------------------------------------------------------------
# Date file: the day number of the day the per-day files were last cleared,
# as a 48-bit real (exponent biased by 129, then 39 mantissa bits and the
# sign, least significant byte first).

DAY_2000_01_01 = 2451545
DAY_2000_01_01_REAL48 = bytes.fromhex("96000064A115")


def julian_day(y, m, d):
    def tdiv(a, b):
        q = abs(a) // abs(b)
        return q if (a >= 0) == (b >= 0) else -q
    a = tdiv(m - 14, 12)
    return (d - 32075 + tdiv(1461 * (y + 4800 + a), 4)
            + tdiv(367 * (m - 2 - 12 * a), 12)
            - tdiv(3 * tdiv(y + 4900 + a, 100), 4))


def real48(n):
    """A whole number as a 48-bit real."""
    if n == 0:
        return bytes(6)
    sign = 1 if n < 0 else 0
    n = abs(n)
    e = n.bit_length() - 1
    if e > 39:
        raise ValueError("too large for an exact 48-bit real")
    mantissa = (n - (1 << e)) << (39 - e)
    value = mantissa | (sign << 39)
    return bytes([e + 129]) + value.to_bytes(5, "little")


# ---------------------------------------------------------------------------
# Sample node: a local caller, Jane Doe, with an hour left.

DORINFO_LINES = [
    "Lotrin Test BBS",     # 1 BBS name
    "SAM",                 # 2 sysop first name
    "SYSOP",               # 3 sysop last name
    "COM0",                # 4 port (COM0: local)
    "38400 BAUD,N,8,1",    # 5 rate
    " 0",                  # 6 not used
    "JANE",                # 7 caller first name
    "DOE",                 # 8 caller last name
    "Springfield",         # 9 city
    "1",                   # 10 graphics (1: ANSI)
    "100",                 # 11 security level
    "60",                  # 12 minutes left
]

# EXITINFO.BBS, RemoteAccess 2.00 form: offsets of the fields we fill.
EXITINFO_SIZE = 2363
EXITINFO_USER_NAME = 241       # string[35]
EXITINFO_USER_NAME_MAX = 35
EXITINFO_FLAG_BYTES = 677      # flag sets A to D, one byte each
EXITINFO_ELAPSED = 721         # 16-bit signed, minutes used
EXITINFO_EVENT_STATUS = 1257   # 1 = an event is active
EXITINFO_TM_LIMIT = 1293       # 16-bit, minutes allowed

SAMPLE_USER = "Jane Doe"
SAMPLE_FLAGS = bytes([0x01, 0x80, 0x00, 0xFF])
SAMPLE_ELAPSED = 15
SAMPLE_TM_LIMIT = 60


def exitinfo_record():
    rec = bytearray(EXITINFO_SIZE)
    name = SAMPLE_USER.encode("cp437")[:EXITINFO_USER_NAME_MAX]
    rec[EXITINFO_USER_NAME] = len(name)
    rec[EXITINFO_USER_NAME + 1:EXITINFO_USER_NAME + 1 + len(name)] = name
    rec[EXITINFO_FLAG_BYTES:EXITINFO_FLAG_BYTES + 4] = SAMPLE_FLAGS
    struct.pack_into("<h", rec, EXITINFO_ELAPSED, SAMPLE_ELAPSED)
    struct.pack_into("<H", rec, EXITINFO_TM_LIMIT, SAMPLE_TM_LIMIT)
    rec[EXITINFO_EVENT_STATUS] = 0
    return bytes(rec)


# ---------------------------------------------------------------------------

def build_files():
    s = build_screen()
    colour = encode_colour(s)
    mono = encode_mono(s)
    problems = check_screen(s, colour, mono)
    if problems:
        raise SystemExit("title screen layout is wrong:\n  " + "\n  ".join(problems))

    if julian_day(2000, 1, 1) != DAY_2000_01_01:
        raise SystemExit("day number of 1 January 2000 is wrong")
    date = real48(DAY_2000_01_01)
    if date != DAY_2000_01_01_REAL48:
        raise SystemExit(f"date record is {date.hex()}, expected {DAY_2000_01_01_REAL48.hex()}")

    exitinfo = exitinfo_record()
    if len(exitinfo) != EXITINFO_SIZE:
        raise SystemExit("EXITINFO record has the wrong size")

    return {
        "data/Lotrin.ANS": to_file_bytes(colour),
        "data/Lotrin.ASC": to_file_bytes(mono),
        "data/Lotrin.Hlp": to_file_bytes(help_lines()),
        "data/Lotrin.DTE": date,
        "samples/node/DORINFO1.DEF": to_file_bytes(DORINFO_LINES),
        "samples/node/EXITINFO.BBS": exitinfo,
    }


def main():
    return write_or_check(__doc__.splitlines()[0], build_files)


if __name__ == "__main__":
    sys.exit(main())
