#!/usr/bin/env python3
"""Writes the sample node directories of the three older EXITINFO.BBS forms.

    samples/ra110/    RemoteAccess 1.10: EXITINFO.BBS of 1493 bytes
    samples/qbbs275/  QuickBBS 2.75:     EXITINFO.BBS of 644 bytes
    samples/qbbs276/  QuickBBS 2.76:     EXITINFO.BBS of 702 bytes

Each holds the DORINFO1.DEF of samples/node (a local caller, Jane Doe, with
60 minutes) and the caller's record as that BBS writes it: her name, city,
password, phone numbers, flags, counters, 15 minutes used of 60, and the
dates in the form's own encoding. samples/node itself is the RemoteAccess
2.00 form and is written by make-data.py.

Usage:
    python3 scripts/make-samples.py            write every file
    python3 scripts/make-samples.py --check    compare, write nothing; exit 1
                                               on any difference
    python3 scripts/make-samples.py --root DIR write under DIR instead of the
                                               source tree

Standard library only. The offsets are those of the older forms' record
layouts; every text is checked against its field's capacity before a byte
is written.
"""

import datetime
import importlib.util
import os
import struct
import sys

from generated import write_or_check

HERE = os.path.dirname(os.path.abspath(__file__))


def load_make_data():
    found = importlib.util.spec_from_file_location("make_data", os.path.join(HERE, "make-data.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


# ---------------------------------------------------------------------------
# Field writers: little-endian integers, string[N] = length byte + N bytes.

class Record:
    def __init__(self, size):
        self.bytes = bytearray(size)
        self.used = [False] * size

    def _claim(self, at, n):
        if at + n > len(self.bytes):
            raise SystemExit(f"field at {at} of {n} bytes runs past the {len(self.bytes)}-byte record")
        for i in range(at, at + n):
            if self.used[i]:
                raise SystemExit(f"byte {i} is written by two fields")
            self.used[i] = True

    def raw(self, at, data, size=None):
        size = len(data) if size is None else size
        if len(data) > size:
            raise SystemExit(f"{len(data)} bytes do not fit the {size}-byte field at {at}")
        self._claim(at, size)
        self.bytes[at:at + len(data)] = data

    def text(self, at, capacity, value):
        data = value.encode("cp437")
        if len(data) > capacity:
            raise SystemExit(f"{value!r} is longer than the string[{capacity}] at {at}")
        self.raw(at, bytes([len(data)]) + data, capacity + 1)

    def byte(self, at, value):
        self.raw(at, bytes([value]))

    def u16(self, at, value):
        self.raw(at, struct.pack("<H", value))

    def i16(self, at, value):
        self.raw(at, struct.pack("<h", value))

    def u32(self, at, value):
        self.raw(at, struct.pack("<I", value))


# ---------------------------------------------------------------------------
# The caller, as the BBS knows her.

CALLER = "Jane Doe"
CITY = "Springfield"
FLAGS = bytes([0x01, 0x80, 0x00, 0xFF])  # flag sets A to D, as in samples/node
ELAPSED = 15                              # minutes used today
TM_LIMIT = 60                             # minutes allowed for this call
ATTR_HIDDEN_BIT = 0x40                    # bit 6 of the attribute byte at 360


def day_number(d):
    """Days since 1 January 1900 (day 0)."""
    return (d - datetime.date(1900, 1, 1)).days


def dos_date_time(dt):
    """MS-DOS packed date and time: the date in the high word, the time low."""
    time = (dt.hour << 11) | (dt.minute << 5) | (dt.second // 2)
    date = ((dt.year - 1980) << 9) | (dt.month << 5) | dt.day
    return (date << 16) | time


def shared_fields(rec, attribute):
    """Offsets 0 to 452, which the three older forms share."""
    rec.u16(0, 38400)                          # the line's rate
    # 2-169: the system's block (carried by RemoteAccess 1.10 only): its
    # call count and the last caller before this one.
    system = struct.pack("<I", 48213) + bytes([9]) + b"Bob Smith"
    rec.raw(2, system, 168)
    # 170-240: the day's block: its date and the busy minutes of each hour.
    busy = [0, 0, 0, 0, 0, 0, 0, 2, 5, 9, 12, 14, 20, 18, 16, 22, 31, 40, 44, 52, 47, 30, 12, 4]
    day = bytes([8]) + b"12-20-26" + b"".join(struct.pack("<H", m) for m in busy)
    rec.raw(170, day, 71)
    rec.text(241, 35, CALLER)
    rec.text(277, 25, CITY)
    rec.text(303, 15, "MOONBEAM")              # the password (RA 2.00 keeps its CRC)
    rec.text(319, 12, "217-555-0142")          # data phone
    rec.text(332, 12, "217-555-0187")          # voice phone
    rec.text(345, 5, "21:14")                  # last call: time
    rec.text(351, 8, "12-19-26")               #   and date
    rec.byte(360, attribute)
    rec.raw(361, FLAGS)
    rec.u16(365, 250)                          # credit
    rec.u16(367, 0)                            # pending
    rec.u16(369, 17)                           # messages posted
    rec.u16(371, 412)                          # last message read
    rec.u16(373, 100)                          # security level (DORINFO line 11)
    rec.u16(375, 58)                           # calls
    rec.u16(377, 3)                            # uploads
    rec.u16(379, 21)                           # downloads
    rec.u16(381, 640)                          # kilobytes up
    rec.u16(383, 4410)                         #   and down
    rec.i16(385, 120)                          # kilobytes down today
    rec.i16(387, ELAPSED)
    rec.u16(389, 24)                           # screen length
    rec.byte(418, 1)
    rec.byte(419, 0)
    rec.text(420, 5, "06:00")
    rec.text(426, 8, "01-31-27")               # subscription ends
    rec.u16(435, TM_LIMIT)
    rec.u32(437, 2150)                         # minutes on line in all
    rec.raw(441, bytes([5, 0, 0, 0]))
    rec.u16(445, 1)
    rec.u16(447, 0)
    rec.u16(449, 3)
    rec.u16(451, 0)


def ra110_record():
    rec = Record(1493)
    shared_fields(rec, 0x01)
    rec.byte(391, 5)
    rec.byte(392, 0)
    rec.byte(393, 1)
    rec.raw(394, b"", 5)
    # 399-417: the next event: none active (status 0), 04:00, not forced.
    event = bytes([0, 5]) + b"04:00" + bytes([0, 0, 0])
    rec.raw(399, event, 19)
    rec.text(453, 5, "23:00")
    rec.text(459, 15, "SPRING")                # a second password (RA 2.00 keeps its CRC)
    rec.byte(475, 0)
    rec.u16(476, 0)
    groups = ["GENERAL", "FILES", "GAMES"]
    for i in range(50):
        rec.text(478 + 9 * i, 8, groups[i] if i < len(groups) else "")
    rec.byte(928, len(groups))
    rec.text(929, 35, "Jane")                  # handle
    rec.text(965, 80, "Likes dice games")      # the sysop's comment
    rec.text(1046, 8, "19:30")
    rec.raw(1055, bytes([2, 0, 1, 0, 0, 7] + [0] * 19))  # 25 small counters
    rec.text(1080, 8, "05-14-70")              # date of birth
    rec.text(1089, 8, "12-20-26")              # first call
    rec.byte(1098, 1)
    rec.byte(1099, 25)
    rec.byte(1100, 80)
    rec.byte(1101, 0)
    rec.byte(1102, 1)
    rec.text(1103, 35, "Doe Family")
    rec.raw(1139, b"", 43)
    rec.byte(1182, 1)
    rec.byte(1183, 0)
    rec.byte(1184, 0)
    lines = ["Welcome back, Jane!", "New files since your last call: 4"]
    for i in range(5):
        rec.text(1185 + 41 * i, 40, lines[i] if i < len(lines) else "")
    rec.byte(1390, 0)
    rec.byte(1391, 0)
    rec.byte(1392, 0)
    rec.raw(1393, b"", 100)
    return rec


def quickbbs_record(size, attribute, date_field):
    rec = Record(size)
    shared_fields(rec, attribute)
    rec.raw(391, b"", 4)
    rec.u32(395, date_field)
    rec.raw(399, b"", 19)
    rec.byte(453, 0)
    groups = ["GENERAL", "FILES", "GAMES"]
    rec.byte(454, len(groups))
    for i in range(21):
        rec.text(455 + 9 * i, 8, groups[i] if i < len(groups) else "")
    return rec


def qbbs275_record():
    # The date at 395: MS-DOS date and time, here a password change on
    # 25 December 1994 at 14:32:10.
    stamp = datetime.datetime(1994, 12, 25, 14, 32, 10)
    return quickbbs_record(644, 0x01, dos_date_time(stamp))


def qbbs276_record():
    # The date at 395: a day number, here the date of birth, 14 May 1970;
    # the attribute byte has bit 6 set.
    rec = quickbbs_record(702, 0x01 | ATTR_HIDDEN_BIT, day_number(datetime.date(1970, 5, 14)))
    rec.raw(644, b"", 6)
    rec.byte(650, 1)
    rec.text(651, 48, "Likes dice games")
    rec.raw(700, b"", 2)
    return rec


def build_files():
    make_data = load_make_data()
    dorinfo = make_data.to_file_bytes(make_data.DORINFO_LINES)
    if day_number(datetime.date(1994, 12, 25)) != 34691:
        raise SystemExit("day number of 25 December 1994 is wrong")
    files = {}
    for name, build in (("ra110", ra110_record), ("qbbs275", qbbs275_record),
                        ("qbbs276", qbbs276_record)):
        rec = build()
        gaps = [i for i, used in enumerate(rec.used) if not used]
        if gaps:
            raise SystemExit(f"{name}: bytes {gaps[0]}.. belong to no field")
        files[f"samples/{name}/DORINFO1.DEF"] = dorinfo
        files[f"samples/{name}/EXITINFO.BBS"] = bytes(rec.bytes)
    return files


def main():
    return write_or_check(__doc__.splitlines()[0], build_files)


if __name__ == "__main__":
    sys.exit(main())
