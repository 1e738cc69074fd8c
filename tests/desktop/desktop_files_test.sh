#!/usr/bin/env bash
# The desktop's files as the install rules stage them: the menu entry passes
# desktop-file-validate, the AppStream metadata passes appstreamcli with no finding but
# the one the README names, and the menu entry, the thumbnailer and the metadata name the
# same art types as the MIME database's source, never a ZIP archive.
# Usage: desktop_files_test.sh BUILD_DIR
set -u
. "$(dirname "$0")/staged_tree.sh"
stage_tree "$1"
desktop=$share/applications/zarneview.desktop
thumbnailer=$share/thumbnailers/zarneview.thumbnailer
metainfo=$share/metainfo/zarneview.metainfo.xml

out=$(desktop-file-validate "$desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$out" ] || fault "desktop-file-validate: $out"
grep -qx 'Exec=zarneview --window %f' "$desktop" || fault "the menu entry's Exec: $(grep ^Exec= "$desktop")"
[ "$(entry_list "$desktop" Categories | tr '\n' ' ')" = "Graphics Viewer " ] ||
  fault "the menu entry's categories: $(grep ^Categories= "$desktop")"
path=$(sed -n 's/^Path=//p' "$desktop")
[ -d "$scratch/stage$path" ] && [ -f "$scratch/stage$path/ZARNE.DAT" ] ||
  fault "the menu entry starts in '$path', which isn't the staged demo pack"

# The thumbnailer's file as a file manager reads it: its own group, the Exec line whose
# fields it fills in, and a TryExec it finds on the PATH.
[ "$(head -1 "$thumbnailer")" = "[Thumbnailer Entry]" ] || fault "the thumbnailer's group: $(head -1 "$thumbnailer")"
grep -qx 'Exec=zarneview --thumbnail %s %i %o' "$thumbnailer" || fault "the thumbnailer's Exec: $(grep ^Exec= "$thumbnailer")"
grep -qx 'TryExec=zarneview' "$thumbnailer" || fault "the thumbnailer has no TryExec=zarneview"

# Findings other than the component's id, which is the package's name until the project
# has a home of its own to name it by (a reverse domain name).
out=$(appstreamcli validate --no-net "$metainfo" 2>&1)
findings=$(grep -E '^[EWI]: ' <<< "$out" | grep -v ' cid-desktopapp-is-not-rdns ')
[ -z "$findings" ] || fault "appstreamcli validate: $out"
grep -q '^E: ' <<< "$out" && fault "appstreamcli validate found errors: $out"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fault "the metadata licence isn't CC0-1.0"
grep -q '<launchable type="desktop-id">zarneview.desktop</launchable>' "$metainfo" ||
  fault "the metadata doesn't launch zarneview.desktop"

types=$(xml_types)
[ "$(wc -l <<< "$types")" -eq 5 ] || fault "the MIME source declares: $(echo $types)"
[ "$(entry_list "$desktop" MimeType)" = "$types" ] ||
  fault "the menu entry's types ($(entry_list "$desktop" MimeType | tr '\n' ' ')) aren't the MIME source's ($(echo $types))"
[ "$(entry_list "$thumbnailer" MimeType)" = "$types" ] ||
  fault "the thumbnailer's types ($(entry_list "$thumbnailer" MimeType | tr '\n' ' ')) aren't the MIME source's"
mediatypes=$(grep -o '<mediatype>[^<]*' "$metainfo" | cut -d'>' -f2 | sort)
[ "$mediatypes" = "$types" ] || fault "the metadata's media types ($(echo $mediatypes)) aren't the MIME source's"
grep -i 'zip' <<< "$types" && fault "the desktop takes over ZIP archives"

[ $faults -eq 0 ] && echo "the desktop files are valid and agree"
exit $faults
