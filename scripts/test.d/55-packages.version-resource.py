#!/usr/bin/env python3
"""Prints a Windows program's version resource as lines of KEY=VALUE.

Reads the raw VS_VERSIONINFO block (`wrestool -x --raw -t 16 PROGRAM`) on
standard input and prints the fixed part as FileVersion#, ProductVersion#
(four numbers each) and every string as TABLE/NAME=VALUE, the table being
the language and code page ("041104B0": Japanese, UTF-16), for the package
stage (55-packages.sh) to compare.
"""
import struct
import sys


def node(data, offset):
    """One block: (key, value, type, children) and the offset after it."""
    length, value_length, kind = struct.unpack_from('<HHH', data, offset)
    end = offset + length
    p = offset + 6
    start = p
    while data[p:p + 2] != b'\0\0':
        p += 2
    key = data[start:p].decode('utf-16-le')
    p = (p + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[p:p + size]
    p = (p + size + 3) & ~3
    children = []
    while p < end:
        child, p = node(data, p)
        children.append(child)
        p = (p + 3) & ~3
    return (key, value, kind, children), end


def quad(high, low):
    return f'{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}'


def main():
    data = sys.stdin.buffer.read()
    (key, value, _, children), _ = node(data, 0)
    if key != 'VS_VERSION_INFO':
        sys.exit(f'not a version resource: {key!r}')
    fields = struct.unpack_from('<13I', value)
    if fields[0] != 0xFEEF04BD:
        sys.exit('the fixed version information has no signature')
    print('FileVersion#=' + quad(fields[2], fields[3]))
    print('ProductVersion#=' + quad(fields[4], fields[5]))
    for block, _, _, tables in children:
        if block != 'StringFileInfo':
            continue
        for table, _, _, strings in tables:
            for name, text, _, _ in strings:
                print(f'{table}/{name}=' + text.decode('utf-16-le').rstrip('\0'))


if __name__ == '__main__':
    main()
