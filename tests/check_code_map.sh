#!/usr/bin/env bash
# The code map (docs/code-map.md) has one line for each source file of the libraries and
# programs, and names no file that is gone. A source file is any file below the folders
# listed in `folders` but the CMakeLists.txt and *.md files; a map line is
#   - `folder/file.ext`: what the file is
# Files come from git (tracked and new, not ignored) in a checkout, else from the tree.
set -u
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 2
map=docs/code-map.md
folders=(platform display packdata viewer picture artformats madepack hosts main tools)

[ -f "$map" ] || { echo "$map is missing"; exit 1; }
present=()
for folder in "${folders[@]}"; do [ -d "$folder" ] && present+=("$folder"); done

list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- "${present[@]}" |
      while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done
  else
    find "${present[@]}" -type f
  fi | grep -vE '(^|/)CMakeLists\.txt$|\.md$' | sort -u
}

mapped=$(sed -n 's/^- `\([^`]*\)`:.*/\1/p' "$map" | sort)
files=$(list_files)
faults=0

missing=$(comm -13 <(echo "$mapped" | uniq) <(echo "$files") | sed '/^$/d')
if [ -n "$missing" ]; then
  echo "these source files have no line in $map; add one under the folder's heading:"
  while IFS= read -r f; do echo "  - \`$f\`: what the file is"; done <<< "$missing"
  faults=1
fi
gone=$(comm -23 <(echo "$mapped" | uniq) <(echo "$files") | sed '/^$/d')
if [ -n "$gone" ]; then
  echo "$map names files that are not source files of the tree (gone, moved or out of scope):"
  while IFS= read -r f; do echo "  $f"; done <<< "$gone"
  faults=1
fi
twice=$(echo "$mapped" | uniq -d)
if [ -n "$twice" ]; then
  echo "$map names these files more than once:"
  while IFS= read -r f; do echo "  $f"; done <<< "$twice"
  faults=1
fi
[ $faults -eq 0 ] && echo "code map: $(echo "$files" | wc -l) source files, each with its line"
exit $faults
