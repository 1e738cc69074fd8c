#!/usr/bin/env bash
# The art's file types in a MIME database as a system builds it from the staged tree
# (update-mime-database), asked as a file manager asks (xdg-mime in a GNOME session, that
# is GIO): art files are named by their extensions and, where a format opens with a
# signature, by it under any name; the types of .bin, .adf, .asc, .pcb, .nfo and .zip files
# stay those the system gives them without the art's types; the menu entry opens the art
# and no ZIP archive.
# Usage: mime_database_test.sh BUILD_DIR
set -u
. "$(dirname "$0")/staged_tree.sh"
stage_tree "$1"
update-mime-database "$share/mime" || fault "update-mime-database failed"
[ -s "$share/mime/mime.cache" ] || fault "update-mime-database made no mime.cache"

mkdir -p "$scratch/home" "$scratch/files"
# A session that sees the system's database and, with the staged one, the art's types.
session() {
  local data_dirs=$1
  shift
  env -u XDG_CONFIG_DIRS HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
    XDG_CONFIG_HOME="$scratch/home/config" XDG_CURRENT_DESKTOP=GNOME XDG_DATA_DIRS="$data_dirs" "$@"
}
with_art() { session "$share:/usr/share" "$@"; }
filetype() { with_art xdg-mime query filetype "$scratch/files/$1"; }

sample() { printf "$2" > "$scratch/files/$1"; }
xbin='XBIN\x1a\x50\x00\x01\x00\x10\x00'
# name, bytes, type: the art by extension (in any case, as DOS names are upper case), and
# by signature under names that say nothing.
cases=(
  "piece.ans|\e[0;1;34mart\e[0m\r\n|text/x-ansi"
  "PIECE.ANS|\e[0;1;34mart\e[0m\r\n|text/x-ansi"
  "group.ice|\e[5;44mart\r\n|text/x-ansi"
  "talk.avt|\x16\x01\x1fart\r\n|text/x-avatar"
  "art.xb|${xbin}|image/x-xbin"
  "art.idf|\x041.4\x00\x00\x00\x00\x4f\x00\x18\x00|image/x-icedraw"
  "art.tnd|\x18TUNDRA24\x01|image/x-tundra"
  "ART.XB|${xbin}|image/x-xbin"
  "xbin.bin|${xbin}|image/x-xbin"
  "xbin-art|${xbin}|image/x-xbin"
  "drawn.dat|\x041.4\x00\x00\x00\x00\x4f\x00\x18\x00|image/x-icedraw"
  "tundra|\x18TUNDRA24\x01|image/x-tundra"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name bytes want <<< "$c"
  sample "$name" "$bytes"
  got=$(filetype "$name")
  [ "$got" = "$want" ] || fault "$name ($bytes) is '$got', not $want"
done

# Extensions that name other things too keep their types: the same with and without the
# art's database, and none of the art's.
art_types=" $(xml_types | tr '\n' ' ') "
others=(
  "raw.bin|\x07\x1f\x80\x00\x01\x02"
  "art.adf|\x01\x00\x00\x00art"
  "notes.asc|a plain text\n"
  "board.pcb|@X1Fart\r\n"
  "release.nfo|release notes\r\n"
  "pack.zip|PK\x03\x04\x14\x00\x00\x00\x00\x00"
)
for c in "${others[@]}"; do
  IFS='|' read -r name bytes <<< "$c"
  sample "$name" "$bytes"
  got=$(filetype "$name")
  before=$(session /usr/share xdg-mime query filetype "$scratch/files/$name")
  [ "$got" = "$before" ] || fault "$name is '$got' with the art's types, '$before' without"
  [[ $art_types == *" $got "* ]] && fault "$name is taken over as $got"
done

# "Open with": the art opens in zarneview; a ZIP archive's default is not zarneview.
for type in $(xml_types); do
  app=$(with_art xdg-mime query default "$type")
  [ "$app" = zarneview.desktop ] || fault "the default for $type is '$app'"
done
[ "$(with_art xdg-mime query default application/zip)" != zarneview.desktop ] ||
  fault "zarneview is the default for ZIP archives"

[ $faults -eq 0 ] && echo "the MIME database names the art's files"
exit $faults
