#!/usr/bin/env bash
# Builds zarneview's Debian package from a configured and built build tree:
#
#   make-deb.sh BUILD_DIR OUT_DIR
#
# writes OUT_DIR/zarneview_VERSION_ARCH.deb and names it on standard output. The build's
# own install rules stage the tree (prefix /usr, the programs stripped), so the package
# holds what `make install` puts in place. The dependencies: the libraries the programs
# link, found by dpkg-shlibdeps, and by hand those loaded with dlopen and the font.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: make-deb.sh BUILD_DIR OUT_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)

# What the programs load at run time, which no tool that reads their links can see: the
# archive reader (libarchive.so.13), the ZIP reader's inflater (libz.so.1), the pictures'
# compressor (libdeflate.so.0), the sixel encoder (libsixel.so.1) and the window host
# (libSDL2-2.0.so.0), and console-data's 8x16 font, the default of the pictures (the
# window and the thumbnails).
run_time_depends="libarchive13, zlib1g, libdeflate0, libsixel1, libsdl2-2.0-0, console-data"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-deb.sh: no project version in $build/CMakeCache.txt" >&2; exit 2; }
arch=$(dpkg --print-architecture)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarne-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# Stripped as Debian's packaging tools strip: the debug information, the symbols that
# linking doesn't need and the compiler's notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$root"/usr/bin/*
doc=$root/usr/share/doc/zarneview
# A Debian system keeps its manual pages compressed.
gzip -9n "$root"/usr/share/man/man1/*.1

# The changelog of a native package, dated by the sources' last commit (or
# SOURCE_DATE_EPOCH), so that the same sources make the same package.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}
sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$(LC_ALL=C date -u -R -d "@$epoch")/" \
  "$here/changelog.in" | gzip -9n > "$doc/changelog.gz"

# dpkg-shlibdeps wants a source package's control file to read.
mkdir -p "$scratch/debian"
printf 'Source: zarneview\n\nPackage: zarneview\nArchitecture: any\n' > "$scratch/debian/control"
linked=$(cd "$scratch" && dpkg-shlibdeps -O -e"$root/usr/bin/zarneview" -e"$root/usr/bin/zarnepack" 2>/dev/null)
linked=${linked#shlibs:Depends=}
[ -n "$linked" ] || { echo "make-deb.sh: dpkg-shlibdeps found no libraries" >&2; exit 1; }

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod go-w {} +
mkdir "$root/DEBIAN"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs -d '\n' md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
  -e "s/@DEPENDS@/$linked, $run_time_depends/" "$here/control.in" > "$root/DEBIAN/control"

mkdir -p "$out"
deb="$out/zarneview_${version}_${arch}.deb"
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
