#!/usr/bin/env python3
"""Fills a freshly made NTFS volume mounted through ntfs-3g with what the table reader must get
right. Usage: populate.py MOUNT [small|full]; "full" adds a folder of 50,000 files.

ntfs-3g writes real NTFS structures: non-resident folder indexes, an $ATTRIBUTE_LIST for a file
whose names do not fit in one record, sparse and compressed data, named streams (its xattr
interface), and reparse points through system.ntfs_reparse_data.
"""
import os
import struct
import sys

root = sys.argv[1]
mode = sys.argv[2] if len(sys.argv) > 2 else "small"


def path(*parts):
    return os.path.join(root, *parts)


def write(rel, data):
    with open(path(rel), "wb") as f:
        f.write(data)


def folder(rel):
    os.makedirs(path(rel), exist_ok=True)


# Ordinary files: empty, resident (fits in its record), and a 3 MB one.
write("empty", b"")
write("resident.txt", b"r" * 100)
write("three-mb.bin", os.urandom(3_000_000))

# Names the folders' upper-cased order must sort as the system does, and a 255-character name.
folder("names")
for name in ["alpha", "Beta", "gamma", "_under", "Zeta", "zz", "Äpfel", "ärger",
             "日本語", "a b c", "CASE", "case2", "x" * 255]:
    write("names/" + name, name.encode()[:40])
# A folder whose name mixes characters below U+0100 with others, found by path in another case.
folder("names/Ödland 日本")
write("names/Ödland 日本/inner", b"i" * 5)

# Hard links across folders: the walk counts the file at the first name it meets.
folder("links/a")
folder("links/b/c")
write("links/b/c/original", b"h" * 10000)
for link in ["links/a/second", "links/first", "links/b/third"]:
    os.link(path("links/b/c/original"), path(link))

# Twelve 255-character names of one file: they cannot share one record, so the file gets
# extension records and an $ATTRIBUTE_LIST.
folder("many/one")
folder("many/two")
write("many/one/base", b"m" * 4321)
for i in range(12):
    where = "one" if i % 2 else "two"
    os.link(path("many/one/base"), path("many", where, ("L%02d" % i) + "n" * 252))

# A sparse file: 10 MB of hole, a few bytes at the end.
with open(path("sparse.bin"), "wb") as f:
    f.seek(10_000_000)
    f.write(b"end")

# A compressed file: created in a folder marked compressed (attribute bit 0x800).
folder("packed")
attrib = struct.unpack(">I", os.getxattr(path("packed"), "system.ntfs_attrib_be"))[0]
os.setxattr(path("packed"), "system.ntfs_attrib_be", struct.pack(">I", attrib | 0x800))
write("packed/text.txt", b"compress me please " * 20000)

# A named stream beside the unnamed data: the file's length is the unnamed stream's alone.
write("streams.txt", b"s" * 10)
os.setxattr(path("streams.txt"), "user.extra", b"e" * 5000)

# A junction: a folder carrying a mount-point reparse point.
folder("junction")
target = "\\??\\C:\\Windows"
printed = "C:\\Windows"
sub = target.encode("utf-16-le")
prn = printed.encode("utf-16-le")
body = struct.pack("<HHHH", 0, len(sub), len(sub) + 2, len(prn)) + sub + b"\0\0" + prn + b"\0\0"
os.setxattr(path("junction"), "system.ntfs_reparse_data",
            struct.pack("<IHH", 0xA0000003, len(body), 0) + body)

# A fragmented file: grown in turns with other files, so its clusters are not contiguous.
folder("frag")
for i in range(24):
    with open(path("frag/fragmented.bin"), "ab") as f:
        f.write(os.urandom(8192))
        f.flush()
        os.fsync(f.fileno())
    write("frag/filler%02d" % i, os.urandom(8192))

# A deep chain of folders.
deep = "deep"
for i in range(30):
    deep += "/d%02d" % i
folder(deep)
write(deep + "/bottom", b"b" * 77)

if mode == "full":
    folder("fifty-thousand")
    for i in range(50_000):
        with open(path("fifty-thousand", "f%05d" % i), "wb") as f:
            if i % 100 == 0:
                f.write(b"z" * (i % 997))
