#!/usr/bin/env bash
# The Debian package of the build tree, as dist/debian/make-deb.sh makes it: unpacked into
# a scratch root (dpkg -x), each file where it belongs, the programs running from there;
# its dependencies: those of the linked libraries, every library the sources load with
# dlopen (by the package that holds it here) and the font; lintian finds no error and
# no warning.
# Usage: deb_package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1
top=$2
version=$3
. "$(dirname "$0")/staged_tree.sh"

deb=$("$top/dist/debian/make-deb.sh" "$build" "$scratch/out") || { echo "FAULT: make-deb.sh failed"; exit 1; }
arch=$(dpkg --print-architecture)
[ "$deb" = "$scratch/out/zarneview_${version}_${arch}.deb" ] || fault "the package is $deb"
root=$scratch/root
dpkg -x "$deb" "$root" || { echo "FAULT: dpkg -x failed"; exit 1; }

for f in usr/bin/zarneview usr/bin/zarnepack \
         usr/share/man/man1/zarneview.1.gz usr/share/man/man1/zarnepack.1.gz \
         usr/share/bash-completion/completions/zarneview usr/share/bash-completion/completions/zarnepack \
         usr/share/doc/zarneview/README.md usr/share/doc/zarneview/copyright \
         usr/share/doc/zarneview/changelog.gz usr/share/doc/zarneview/docs/browser.png \
         usr/share/zarneview/demo-pack/ZARNE.DAT usr/share/zarneview/demo-pack/ZARNE.TRN \
         usr/share/applications/zarneview.desktop usr/share/mime/packages/zarneview.xml \
         usr/share/thumbnailers/zarneview.thumbnailer usr/share/metainfo/zarneview.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/zarneview.svg; do
  [ -f "$root/$f" ] || fault "not in the package: $f"
done
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr; find usr -mindepth 1 -maxdepth 1 ! -name bin ! -name share)
[ -z "$outside" ] || fault "the package holds files outside /usr/bin and /usr/share: $outside"
for program in zarneview zarnepack; do
  out=$("$root/usr/bin/$program" --version)
  [ "$out" = "$program $version" ] || fault "the unpacked $program --version says '$out'"
  readelf -S "$root/usr/bin/$program" | grep -qE '\.symtab|\.debug_' && fault "$program is not stripped"
done
zcat "$root/usr/share/man/man1/zarneview.1.gz" | grep -q "^\.TH .*\"zarneview $version\"" ||
  fault "the packed manual page doesn't carry version $version"
zcat "$root/usr/share/doc/zarneview/changelog.gz" | head -1 | grep -q "^zarneview ($version) " ||
  fault "the changelog doesn't open with version $version"
grep -q '^Copyright: .*The zarneview developers$' "$root/usr/share/doc/zarneview/copyright" ||
  fault "the copyright file doesn't name the authors"
grep -q '^Path=/usr/share/zarneview/demo-pack$' "$root/usr/share/applications/zarneview.desktop" ||
  fault "the menu entry doesn't start in the installed demo pack"

# Depends, one package a line without versions.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort)
needs() { grep -qx "$1" <<< "$depends" || fault "Depends lacks $1 ($2): $(echo $depends)"; }
for p in libc6 libstdc++6 console-data; do needs "$p" "linked, or the default font"; done
# Each library name that the sources pass to dlopen, by the package that holds it here.
sonames=$(grep -rhoE 'constexpr const char\* k[A-Za-z]+Library = "[^"]+"' "$top/platform" "$top/picture" \
          "$top/hosts" |
          cut -d'"' -f2 | sort -u)
[ "$(wc -w <<< "$sonames")" -ge 5 ] || fault "the dlopen'ed libraries weren't found in the sources: $sonames"
for soname in $sonames; do
  holder=$(dpkg -S "*/$soname" 2>/dev/null | head -1 | cut -d: -f1)
  if [ -n "$holder" ]; then needs "$holder" "holds $soname, loaded with dlopen"
  else echo "note: $soname is not installed here; its package isn't checked"; fi
done

# --fail-on names the severities that fail; infos (build flags) are the README's to name.
lint=$(lintian --fail-on error,warning "$deb" 2>&1)
rc=$?
[ $rc -eq 0 ] || fault "lintian ($rc): $lint"

[ $faults -eq 0 ] && echo "the package is as expected"
exit $faults
