#!/usr/bin/env bash
# tools/install-deps.sh on this machine, whose build packages are present (make test has
# just built everything): it must not call apt-get or sudo; without apt-get on the PATH
# it names the packages and goes on, and stops naming what its probes can't find; --check
# never installs, and names what is missing with the command that installs it.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
script="$top/tools/install-deps.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarne-deps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
faults=0
fault() { echo "FAULT: $*"; faults=1; }

# apt-get and sudo that only note that they were called.
mkdir "$scratch/spies"
for spy in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$spy" "$scratch" > "$scratch/spies/$spy"
  chmod +x "$scratch/spies/$spy"
done
out=$(PATH="$scratch/spies:$PATH" "$script" viewer tests 2>&1)
rc=$?
[ $rc -eq 0 ] || fault "with its packages present the script ended with $rc: $out"
[ ! -e "$scratch/called" ] || fault "with its packages present the script called: $(cat "$scratch/called")"

# A PATH of every program here but apt, dpkg and sudo.
mkdir "$scratch/bin"
IFS=: read -ra dirs <<< "$PATH"
for dir in "${dirs[@]}"; do
  for program in "$dir"/*; do
    name=${program##*/}
    case $name in apt | apt-* | dpkg | dpkg-* | sudo) continue ;; esac
    [ -x "$program" ] && [ ! -e "$scratch/bin/$name" ] && ln -s "$program" "$scratch/bin/$name"
  done
done
out=$(PATH="$scratch/bin" "$script" viewer tests 2>&1)
rc=$?
[ $rc -eq 0 ] || fault "without apt-get, all present, the script ended with $rc: $out"
[[ $out == *"libgtest-dev"* && $out == *"cmake"* ]] || fault "without apt-get the packages weren't named: $out"
[ ! -e "$scratch/called" ] || fault "without apt-get something was called: $(cat "$scratch/called")"

rm "$scratch/bin/tmux"
out=$(PATH="$scratch/bin" "$script" viewer tests 2>&1)
rc=$?
[ $rc -ne 0 ] || fault "without apt-get and tmux the script went on: $out"
[[ $out == *"install them first: tmux"* ]] || fault "the missing tmux wasn't named: $out"

# --check (what `make` runs) installs nothing. dpkg is told that some packages are missing
# (a dpkg-query that lies about them); the probes decide what is really missing.
real_dpkg_query=$(command -v dpkg-query || true)
if [ -n "$real_dpkg_query" ]; then
  mkdir "$scratch/check"
  cp "$scratch/spies/apt-get" "$scratch/spies/sudo" "$scratch/check/"
  printf '#!/bin/sh\nfor a; do case " $ZARNE_ABSENT " in *" $a "*) exit 1 ;; esac; done\nexec %s "$@"\n' \
    "$real_dpkg_query" > "$scratch/check/dpkg-query"
  chmod +x "$scratch/check/dpkg-query"
  check() { ZARNE_ABSENT="$1" PATH="$scratch/check:$scratch/bin" "$script" --check viewer tests 2>&1; }
  ln -s "$(command -v tmux)" "$scratch/bin/tmux"
  rm -f "$scratch/bin/xterm"

  out=$(check "cmake")
  rc=$?
  [ $rc -eq 0 ] && [ -z "$out" ] || fault "--check: a package that dpkg lacks but is here was named ($rc): $out"
  out=$(check "xterm")
  rc=$?
  [ $rc -eq 0 ] || fault "--check stopped at a missing optional package ($rc): $out"
  [[ $out == *"leaves out what they bring: xterm"* && $out == *"apt-get install xterm"* ]] ||
    fault "--check didn't name the optional xterm and its install command: $out"
  rm "$scratch/bin/tmux"
  out=$(check "xterm tmux")
  rc=$?
  [ $rc -ne 0 ] || fault "--check went on without the required tmux: $out"
  [[ $out == *"needed by this build: tmux"* && $out == *"apt-get install tmux xterm"* ]] ||
    fault "--check didn't name the required tmux and the command: $out"
  [ ! -e "$scratch/called" ] || fault "--check called: $(cat "$scratch/called")"
else
  echo "no dpkg-query here: --check's Debian path not tried"
fi

[ $faults -eq 0 ] && echo "install-deps.sh asks for nothing it has"
exit $faults
