# Shared by the desktop tests: a scratch directory removed at the end (below
# $scratch_parent when the test sets it), faults counted, and the build's install rules
# staged below it as a package stages them (prefix /usr).
scratch=$(mktemp -d "${scratch_parent:-${TMPDIR:-/tmp}}/zarne-desktop.XXXXXX")
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
faults=0
fault() { echo "FAULT: $*"; faults=1; }

# stage_tree BUILD_DIR: the tree in $scratch/stage, its share/ in $share.
stage_tree() {
  DESTDIR=$scratch/stage cmake --install "$1" --prefix /usr >/dev/null ||
    { echo "FAULT: cmake --install failed"; exit 1; }
  share=$scratch/stage/usr/share
}

# The art's file types as shared-mime-info's source names them.
xml_types() {
  grep -o '<mime-type type="[^"]*"' "$share/mime/packages/zarneview.xml" | cut -d'"' -f2 | sort
}

# A key's value in a desktop-entry-style file, its list one item a line, sorted.
entry_list() { sed -n "s/^$2=//p" "$1" | tr ';' '\n' | sed '/^$/d' | sort; }
