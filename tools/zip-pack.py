#!/usr/bin/env python3
"""Writes the files of a pack directory into a ZIP (deflated, sorted, fixed times), so that
the same pack gives the same archive on every build."""
import pathlib
import sys
import zipfile


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: zip-pack.py PACK_DIR OUT.zip", file=sys.stderr)
        return 2
    pack, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(p for p in pack.iterdir() if p.is_file()):
            info = zipfile.ZipInfo(path.name, date_time=(1996, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            archive.writestr(info, path.read_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
