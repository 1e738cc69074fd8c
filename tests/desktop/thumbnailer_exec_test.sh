#!/usr/bin/env bash
# The staged thumbnailer's Exec line run as a file manager runs it: its fields filled in,
# in a bare environment with no writable temporary directory (TMPDIR unwritable and, in a
# mount namespace where one can be made, /tmp, /var/tmp and /dev/shm read-only), from /,
# under a time bound and a memory bound. On the corpus's art and on small pieces of each
# type it writes a PNG that fits SIZE; on hostile files (cut, huge declared sizes, escape
# sequences in SAUCE) it ends in time and either writes such a PNG or fails and writes
# nothing; and it never writes a file but OUT.
# Usage: thumbnailer_exec_test.sh BUILD_DIR SOURCE_DIR CORPUS_DIR MEMORY_BOUND(yes|no)
# Exit 77 (skipped) when the staged viewer has no --thumbnail.
set -u
build=$1
top=$2
corpus=$3
memory_bound=$4
# Outside /tmp, which the runs see read-only.
scratch_parent=$build
. "$(dirname "$0")/staged_tree.sh"
stage_tree "$build"
bin=$scratch/stage/usr/bin
if ! "$bin/zarneview" --help | grep -q -- '--thumbnail'; then
  echo "the viewer has no --thumbnail yet: skipped"
  exit 77
fi
read -ra exec_line <<< "$(sed -n 's/^Exec=//p' "$share/thumbnailers/zarneview.thumbnailer")"
python3 "$(dirname "$0")/make_thumbnail_fixtures.py" "$scratch/files"
: > "$scratch/not-a-directory"
mkdir "$scratch/out" "$scratch/book"

# The runs' walls: a private mount namespace (as root, or as a user where user namespaces
# are allowed) with the temporary directories read-only; without one, TMPDIR alone.
# The mounts are made only inside a new namespace, never where the test itself runs.
walls=()
read_only_tmp='for d in /tmp /var/tmp /dev/shm; do [ -d $d ] && mount -t tmpfs -o ro tmpfs $d; done; exec "$@"'
case $scratch in /tmp/* | /var/tmp/* | /dev/shm/*) tries=() ;; *) tries=("unshare -m" "unshare -rm") ;; esac
for try in "${tries[@]}"; do
  read -ra namespace <<< "$try"
  if "${namespace[@]}" sh -c "$read_only_tmp" _ sh -c '! touch /tmp/zarne-wall 2>/dev/null' 2>/dev/null; then
    walls=("${namespace[@]}" sh -c "$read_only_tmp" _)
    break
  fi
done
[ ${#walls[@]} -gt 0 ] || echo "note: no mount namespace here (or the build is in one of the temporary directories); /tmp stays writable, TMPDIR is not"

# thumbnail SIZE IN OUT: the Exec line's fields filled in and run; its exit code.
thumbnail() {
  local args=() word
  for word in "${exec_line[@]}"; do
    case $word in
      %s) args+=("$1") ;;
      %i) args+=("$2") ;;
      %o) args+=("$3") ;;
      %u) args+=("file://$2") ;;
      *) args+=("$word") ;;
    esac
  done
  local limit=:
  [ "$memory_bound" = yes ] && limit='ulimit -v 1048576'
  (cd / && env -i PATH="$bin:/usr/bin:/bin" HOME="$scratch/not-a-directory" \
     TMPDIR="$scratch/not-a-directory/tmp" LANG=C.UTF-8 \
     timeout -k 5 60 "${walls[@]}" sh -c "$limit && exec \"\$@\"" _ "${args[@]}") >"$scratch/book/run.log" 2>&1
}

# png_size FILE: "WIDTH HEIGHT" from a PNG's IHDR, or nothing when it isn't a PNG.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'
}

# check FILE SIZE MUST_DRAW: one run, its results against the contract.
check() {
  local in=$1 size=$2 must_draw=$3 out=$scratch/out/thumb.png
  rm -f "$out"
  find "$scratch" ! -path "$scratch/out*" ! -path "$scratch/book*" | sort > "$scratch/book/before"
  thumbnail "$size" "$in" "$out"
  local rc=$?
  find "$scratch" ! -path "$scratch/out*" ! -path "$scratch/book*" | sort > "$scratch/book/after"
  cmp -s "$scratch/book/before" "$scratch/book/after" ||
    fault "${in##*/}: files appeared: $(comm -13 "$scratch/book/before" "$scratch/book/after" | tr '\n' ' ')"
  local extra
  extra=$(find "$scratch/out" -mindepth 1 ! -name thumb.png)
  [ -z "$extra" ] || { fault "${in##*/}: wrote beside OUT: $extra"; rm -rf "${scratch:?}"/out/*; }
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    fault "${in##*/}: no end within 60 s"
  elif [ $rc -ne 0 ]; then
    [ ! -e "$out" ] || fault "${in##*/}: failed ($rc) and left OUT"
    [ "$must_draw" = no ] || fault "${in##*/}: failed ($rc): $(head -c 300 "$scratch/book/run.log")"
  else
    local wh
    wh=$(png_size "$out")
    if [ -z "$wh" ]; then
      fault "${in##*/}: succeeded without a PNG in OUT"
    else
      read -r w h <<< "$wh"
      [ "$w" -le "$size" ] && [ "$h" -le "$size" ] && [ "$w" -gt 0 ] && [ "$h" -gt 0 ] ||
        fault "${in##*/}: a ${w}x${h} PNG for size $size"
      [ "$must_draw" = no ] || [ "$w" -eq "$size" ] || [ "$h" -eq "$size" ] ||
        fault "${in##*/}: a ${w}x${h} PNG doesn't fill size $size"
    fi
  fi
}

for f in "$scratch/files/good/"*; do check "$f" 128 yes; done
check "$scratch/files/good/piece.ans" 256 yes
if [ -d "$corpus" ]; then
  for f in "$corpus"/*; do
    case ${f,,} in *.ans | *.ice | *.xb | *.idf | *.tnd | *.avt) check "$f" 256 yes ;; esac
  done
else
  echo "note: no corpus at $corpus"
fi
for f in "$scratch/files/hostile/"*; do check "$f" 256 no; done

[ $faults -eq 0 ] && echo "the thumbnailer's Exec line keeps to its contract"
exit $faults
