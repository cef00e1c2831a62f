"""Prints what python3-olefile reads from the summary information of each file given:
one line per file, tab-separated: the path, the code page, the title and the author as
UTF-8 in hexadecimal, and the creation time in microseconds since 1601 ("-" where missing)."""

import datetime
import sys

import olefile

CODECS = {1252: "cp1252", 1250: "cp1250", 932: "cp932", 10000: "mac_roman", 65001: "utf-8"}


def text(value, codepage):
    if value is None:
        return "-"
    if isinstance(value, bytes):
        value = value.decode(CODECS.get(codepage, "cp%d" % codepage), errors="replace")
    return value.encode("utf-8").hex()


def main():
    epoch = datetime.datetime(1601, 1, 1)
    for path in sys.argv[1:]:
        ole = olefile.OleFileIO(path)
        props = ole.getproperties("\x05SummaryInformation", convert_time=True)
        codepage = props.get(1, 1252) & 0xFFFF
        created = props.get(12)
        micros = "-" if created is None else str((created - epoch) // datetime.timedelta(microseconds=1))
        print("\t".join([path, str(codepage), text(props.get(2), codepage), text(props.get(4), codepage), micros]))
        ole.close()


if __name__ == "__main__":
    main()
