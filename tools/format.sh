#!/usr/bin/env bash
# The house style (.clang-format) over the repository's C++ sources.
#
#   format.sh            rewrites every file that differs from the style
#   format.sh --check    changes nothing: names each file that differs, exit 1 if any does
#
# The style is that of clang-format 14 (Debian's clang-format in bookworm): another version
# lays some lines out otherwise, so the script takes clang-format-14, or a clang-format that
# is version 14, or the program that CLANG_FORMAT names (then on the caller's word).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

check=false
[ "${1:-}" = --check ] && check=true

formatter=${CLANG_FORMAT:-}
if [ -z "$formatter" ]; then
  for candidate in clang-format-14 clang-format; do
    command -v "$candidate" >/dev/null 2>&1 || continue
    if "$candidate" --version | grep -q 'version 14\.'; then formatter=$candidate; break; fi
  done
fi
if [ -z "$formatter" ]; then
  found=$(clang-format --version 2>/dev/null || echo "no clang-format")
  echo "format.sh: the house style is clang-format 14's; here: $found." >&2
  echo "format.sh: install clang-format-14, or name a formatter with CLANG_FORMAT=..." >&2
  exit 2
fi

# The sources: the repository's files when it is a git checkout (new files too), else
# every C++ file below the top but the build trees.
list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.inl' '*.h' |
      while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done
  else
    find . -path './build*' -prune -o -type f \
      \( -name '*.cpp' -o -name '*.hpp' -o -name '*.inl' -o -name '*.h' \) -print0
  fi
}

if ! $check; then
  list_sources | xargs -0 -r -n 16 -P "${JOBS:-4}" "$formatter" -i --style=file
  exit 0
fi

# One line per file that differs, with the number of its lines the style would change.
differing=$(list_sources | xargs -0 -r -n 1 -P "${JOBS:-4}" sh -c '
  changed=$("$0" --style=file "$1" | diff "$1" - | grep -c "^<" || true)
  [ "$changed" -eq 0 ] || echo "$1: $changed lines"' "$formatter" | sort)
if [ -n "$differing" ]; then
  echo "$differing"
  echo "format-check: $(echo "$differing" | wc -l) files differ from the house style;" \
       "\`make format\` rewrites them"
  exit 1
fi
echo "format-check: every C++ source keeps the house style"
