#!/usr/bin/env bash
# `cmake --install` of the build tree into a scratch prefix, checked as a user finds it:
# the programs answer --version with the project's version, the manual pages carry it,
# the completions offer every option the programs' --help names (and no other), the menu
# entry starts in the installed demo pack, and the installed viewer starts on it.
# Usage: install_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zarne-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
faults=0
fault() { echo "FAULT: $*"; faults=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAULT: cmake --install failed"; exit 1; }

for f in bin/zarneview bin/zarnepack share/man/man1/zarneview.1 share/man/man1/zarnepack.1 \
         share/bash-completion/completions/zarneview share/bash-completion/completions/zarnepack \
         share/doc/zarneview/README.md share/doc/zarneview/copyright \
         share/zarneview/demo-pack/ZARNE.DAT share/zarneview/demo-pack/ZARNE.TRN \
         share/applications/zarneview.desktop share/mime/packages/zarneview.xml \
         share/thumbnailers/zarneview.thumbnailer share/metainfo/zarneview.metainfo.xml \
         share/icons/hicolor/scalable/apps/zarneview.svg; do
  [ -e "$prefix/$f" ] || fault "not installed: $f"
done
for program in zarneview zarnepack; do
  out=$("$prefix/bin/$program" --version)
  [ "$out" = "$program $version" ] || fault "$program --version says '$out', not '$program $version'"
  grep -q "^\.TH .*\"$program $version\"" "$prefix/share/man/man1/$program.1" ||
    fault "the manual page of $program doesn't carry version $version"
done

# The options a completion offers, against those the program's --help names.
options_offered() {
  bash -c 'source "$1"; COMP_WORDS=("$2" "$3"); COMP_CWORD=1; "$4"; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$prefix/share/bash-completion/completions/$1" "$1" "$2" "_$1" | sort -u
}
help_options=$("$prefix/bin/zarneview" --help | grep -oE '(^|[ ,])--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' | sort -u)
offered=$(options_offered zarneview --)
[ "$help_options" = "$offered" ] ||
  fault "zarneview's completion offers $(echo $offered), its --help names $(echo $help_options)"
help_commands=$( ("$prefix/bin/zarnepack" --help | sed -n '/^Commands:/,/^$/p' |
                  grep -oE '^  [a-z-][a-z-]*'; echo --help; echo --version) | tr -d ' ' | sort -u)
offered=$(options_offered zarnepack "")
[ "$help_commands" = "$offered" ] ||
  fault "zarnepack's completion offers $(echo $offered), its --help names $(echo $help_commands)"
# A value completion: --blink s gives steady.
value=$(bash -c 'source "$1"; COMP_WORDS=(zarneview --blink s); COMP_CWORD=2; _zarneview; echo "${COMPREPLY[*]}"' \
        _ "$prefix/share/bash-completion/completions/zarneview")
[ "$value" = steady ] || fault "zarneview --blink s completes to '$value'"

# The installed viewer on a copy of the installed demo pack: the browser comes up and Esc
# leaves through the closing animation.
pack="$prefix/pack"
grep -qx "Path=$prefix/share/zarneview/demo-pack" "$prefix/share/applications/zarneview.desktop" ||
  fault "the menu entry doesn't start in the demo pack under $prefix: $(grep ^Path= "$prefix/share/applications/zarneview.desktop")"
cp -r "$prefix/share/zarneview/demo-pack" "$pack"
(cd "$pack" && "$prefix/bin/zarneview" --headless --keys "wait:1500 snap esc" --dump "$prefix/dump.txt")
rc=$?
[ $rc -eq 0 ] || fault "the installed zarneview on the installed demo pack ended with $rc"
grep -q 'ORBIT' "$prefix/dump.txt" || fault "the installed demo pack's list wasn't shown"

[ $faults -eq 0 ] && echo "installed as expected"
exit $faults
