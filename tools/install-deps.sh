#!/usr/bin/env bash
# Installs the Debian packages that a part of the build needs, when they are missing.
#
#   install-deps.sh [--check] [GROUP...]
#       groups: viewer tests bench fuzz demo web format package desktop (none: all of them)
#
# viewer: building zarneview and zarnepack; tests: `make test`; bench: the benchmarks;
# fuzz: the libFuzzer build; demo: remaking the demo pack; web: the web page build; format:
# the house style's formatter; package: `make package`, the Debian package; desktop: the
# validators and tools that the tests of the package and the desktop files run. Where every package is present nothing else happens (apt-get
# is never called). On a machine without apt-get the script names the packages (by their
# Debian names) and goes on when what they bring is there, found by a probe of its own; it
# stops when something required is missing.
#
# --check installs nothing: it names the packages that are missing (by dpkg, and then by
# their probes, so that a program or header brought some other way counts) with the command
# that installs them, and stops (exit 1) only when a required one is missing.
set -euo pipefail

# Each package with the probe that finds what it brings on any system:
#   cmd:NAME      a program on the PATH
#   header:FILE   a header the C++ compiler finds (#include <FILE>)
#   file:PATH     a file
#   fuzzer        clang links a libFuzzer program
# A "?" after the probe: optional, the build goes on without it (a feature or a test is
# left out, with a note from CMake).
viewer=(cmake=cmd:cmake g++=cmd:g++ make=cmd:make pkg-config=cmd:pkg-config
        libarchive-dev=header:archive.h libsixel-dev=header:sixel/sixel.h
        libdeflate-dev=header:libdeflate.h zlib1g-dev=header:zlib.h libsdl2-dev=header:SDL2/SDL.h?
        console-data=file:/usr/share/consolefonts/default8x16.psf.gz?)
tests=(libgtest-dev=header:gtest/gtest.h libgmock-dev=header:gmock/gmock.h
       python3=cmd:python3 tmux=cmd:tmux libpng-dev=header:png.h? zlib1g-dev=header:zlib.h
       xvfb=cmd:Xvfb? xauth=cmd:xauth? libx11-dev=header:X11/Xlib.h?
       libxtst-dev=header:X11/extensions/XTest.h? openbox=cmd:openbox? xterm=cmd:xterm? chromium=cmd:chromium?)
bench=(libbenchmark-dev=header:benchmark/benchmark.h libvterm-dev=header:vterm.h xvfb=cmd:Xvfb?
       ansilove=cmd:ansilove?)
# The default clang and its runtimes (libFuzzer), whatever clang version the release has.
fuzz=(clang=cmd:clang++ libclang-rt-dev=fuzzer)
demo=(python3=cmd:python3)
web=(emscripten=cmd:emcc python3=cmd:python3 console-data=file:/usr/share/consolefonts/default8x16.psf.gz)
format=(clang-format=cmd:clang-format)
package=(dpkg-dev=cmd:dpkg-shlibdeps)
desktop=(dpkg-dev=cmd:dpkg-shlibdeps lintian=cmd:lintian desktop-file-utils=cmd:desktop-file-validate
         appstream=cmd:appstreamcli shared-mime-info=cmd:update-mime-database xdg-utils=cmd:xdg-mime
         libglib2.0-bin=cmd:gio)

check_only=false
if [ "${1:-}" = --check ]; then
  check_only=true
  shift
fi
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(viewer tests bench fuzz demo web format package desktop)
entries=()
for group in "${groups[@]}"; do
  case "$group" in
    viewer) entries+=("${viewer[@]}") ;;
    tests) entries+=("${tests[@]}") ;;
    bench) entries+=("${bench[@]}") ;;
    fuzz) entries+=("${fuzz[@]}") ;;
    demo) entries+=("${demo[@]}") ;;
    web) entries+=("${web[@]}") ;;
    format) entries+=("${format[@]}") ;;
    package) entries+=("${package[@]}") ;;
    desktop) entries+=("${desktop[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group' (viewer tests bench fuzz demo web format package desktop)" >&2; exit 2 ;;
  esac
done
packages=()
for entry in "${entries[@]}"; do
  name=${entry%%=*}
  [[ " ${packages[*]} " == *" $name "* ]] || packages+=("$name")
done

probe() {
  local what=${1%\?}
  case "$what" in
    cmd:*) command -v "${what#cmd:}" >/dev/null 2>&1 ;;
    header:*) printf '#include <%s>\n' "${what#header:}" |
                "${CXX:-c++}" -E -x c++ - -o /dev/null >/dev/null 2>&1 ;;
    file:*) [ -e "${what#file:}" ] ;;
    fuzzer) printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
              clang++ -fsanitize=fuzzer -x c++ - -o /dev/null >/dev/null 2>&1 ;;
  esac
}

if ! command -v apt-get >/dev/null 2>&1; then
  $check_only || echo "install-deps.sh: no apt-get here; this build needs (Debian's names): ${packages[*]}"
  missing=()
  optional=()
  for entry in "${entries[@]}"; do
    name=${entry%%=*}
    check=${entry#*=}
    probe "$check" && continue
    if [[ $check == *\? ]]; then optional+=("$name"); else missing+=("$name"); fi
  done
  [ ${#optional[@]} -eq 0 ] || echo "install-deps.sh: not found, built without: ${optional[*]}"
  if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps.sh: not found, install them first: ${missing[*]}" >&2
    exit 1
  fi
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if $check_only; then
  # What dpkg lacks may still be here (built or installed some other way): the probes decide.
  required=()
  optional=()
  for entry in "${entries[@]}"; do
    name=${entry%%=*}
    check=${entry#*=}
    [[ " ${missing[*]} " == *" $name "* ]] || continue
    [[ " ${required[*]} ${optional[*]} " == *" $name "* ]] && continue
    probe "$check" && continue
    if [[ $check == *\? ]]; then optional+=("$name"); else required+=("$name"); fi
  done
  absent=("${required[@]}" "${optional[@]}")
  [ ${#absent[@]} -eq 0 ] && exit 0
  [ ${#required[@]} -eq 0 ] || echo "install-deps.sh: missing, needed by this build: ${required[*]}"
  [ ${#optional[@]} -eq 0 ] ||
    echo "install-deps.sh: missing, the build leaves out what they bring: ${optional[*]}"
  echo "install-deps.sh: to install them: ${sudo_cmd[*]:+${sudo_cmd[*]} }apt-get install ${absent[*]}"
  [ ${#required[@]} -eq 0 ] || exit 1
  exit 0
fi
echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
# sudo resets the environment, so the front end is set on its far side (console-data asks
# about the keymap otherwise).
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
