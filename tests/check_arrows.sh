#!/usr/bin/env bash
# The layers' arrows: the program (display/, viewer/, packdata/) includes only the
# platform's and its own headers, never a host's, POSIX or the C library's file and
# terminal headers; platform/ includes no host and nothing of terminals or signals.
# Which layer's headers a target sees is kept by the build (each target's include root,
# tests/arrows/); this checks what an include root can't: system headers, and includes
# that climb out of the folder they are written in.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 2
faults=0
report() { echo "$1"; faults=1; }
while IFS= read -r hit; do report "the program reaches past the platform: $hit"; done < <(
  grep -rnE '#include ([<"](unistd|fcntl|dirent|termios|poll|signal|cstdio|stdio\.h|fstream|filesystem|sys/)|"hosts/|"picture/|"main/)' \
    display viewer packdata --include='*.cpp' --include='*.hpp')
while IFS= read -r hit; do report "the platform knows a host or the terminal: $hit"; done < <(
  grep -rnE '#include ([<"](termios|poll|signal|csignal)|"hosts/|"picture/|"main/|"viewer/|"display/|"packdata/)' \
    platform --include='*.cpp' --include='*.hpp')
while IFS= read -r hit; do report "an include climbs past its include root: $hit"; done < <(
  grep -rnE '#include "([^"]*/)?\.\./' \
    platform display viewer packdata hosts main tools tests bench fuzz \
    --include='*.cpp' --include='*.hpp')
[ $faults -eq 0 ] && echo "arrows kept"
exit $faults
