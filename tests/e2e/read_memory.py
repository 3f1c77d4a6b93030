"""read_memory.py PID PATH [START-END...]: writes to PATH the memory of
process PID that can hold a copy of a text, for the tests to search: the
pages of each writable mapping that are in memory or swapped out, as
/proc/PID/pagemap tells. A page of no mapping, or of one only read, holds
only what a file or the program itself holds, and a writable page that was
never touched reads as zeros or as its file: none of them holds anything
the process wrote. Nor do the ranges START-END (in hex) given, such as
AddressSanitizer's shadow memory, terabytes of it, which describes the
memory and holds none of its bytes. Each run of pages is followed by a NUL
byte, so that no text is found across two.

A page that can't be read, such as the guard page that glibc 2.43 puts
inside a thread's stack, is left out, page by page; the reader fails when
it could read nothing at all. Run as root, who may read any process."""

import os
import re
import struct
import sys

PAGE = os.sysconf("SC_PAGE_SIZE")
WRITABLE = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) rw")
# Bits of a pagemap entry: the page is in memory, or in swap.
IN_MEMORY = 1 << 63
SWAPPED = 1 << 62
# Pages looked up in the pagemap at a time.
LOOKED_UP = 1 << 16


def touched_runs(pagemap, start, end):
    """The runs of pages of [start, end) that are in memory or swapped out,
    as (start, end) pairs."""
    runs = []
    for first in range(start, end, PAGE * LOOKED_UP):
        last = min(end, first + PAGE * LOOKED_UP)
        pagemap.seek(first // PAGE * 8)
        entries = pagemap.read((last - first) // PAGE * 8)
        for i, (entry,) in enumerate(struct.iter_unpack("<Q", entries)):
            if entry & (IN_MEMORY | SWAPPED):
                page = first + i * PAGE
                if runs and runs[-1][1] == page:
                    runs[-1][1] = page + PAGE
                else:
                    runs.append([page, page + PAGE])
    return runs


def read_run(mem, start, end):
    """The bytes of [start, end) that can be read, and how many pages of it
    could: all at once, or page by page when some page can't be."""
    try:
        mem.seek(start)
        return mem.read(end - start), (end - start) // PAGE
    except OSError:
        pass
    pieces, read = [], 0
    for page in range(start, end, PAGE):
        try:
            mem.seek(page)
            pieces.append(mem.read(PAGE))
            read += 1
        except OSError:
            pieces.append(bytes(1))  # a break between what was read on either side
    return b"".join(pieces), read


def main(pid, path, skipped):
    pages = 0
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/pagemap", "rb", 0) as pagemap, \
            open(f"/proc/{pid}/mem", "rb", 0) as mem, open(path, "wb") as out:
        for line in maps:
            found = WRITABLE.match(line)
            if not found:
                continue
            start, end = (int(bound, 16) for bound in found.groups())
            if any(low <= start and end <= high for low, high in skipped):
                continue
            for run_start, run_end in touched_runs(pagemap, start, end):
                data, read = read_run(mem, run_start, run_end)
                out.write(data + bytes(1))
                pages += read
    if pages == 0:
        sys.exit(f"read_memory: nothing of process {pid} could be read")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2],
         [tuple(int(bound, 16) for bound in given.split("-")) for given in sys.argv[3:]])
