#!/usr/bin/env python3
"""Reads a ZIP archive with Python's zipfile, a reader Keyvale did not write.

Usage: zipread.py ARCHIVE OUTDIR

First line: "ok" when every entry's CRC checks, else "bad"; the archive
comment's length; the number of entries. Then one line per entry: the name's
UTF-8 bytes in hex, compress_type, extract_version, flag_bits, the length of
the extra field, the entry comment's length, the six date_time numbers and the
Unix mode (octal). Entry i's data is written to OUTDIR/entry<i>.
"""
import os
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as zf:
    infos = zf.infolist()
    print("bad" if zf.testzip() else "ok", len(zf.comment), len(infos))
    for i, info in enumerate(infos):
        print(info.filename.encode("utf-8").hex() or "-", info.compress_type,
              info.extract_version, info.flag_bits, len(info.extra), len(info.comment),
              *info.date_time, format(info.external_attr >> 16, "o"))
        with open(os.path.join(sys.argv[2], "entry%d" % i), "wb") as out:
            out.write(zf.read(info))
