#!/usr/bin/env bash
# The desktop's view of Lumora: the desktop entry and the metainfo pass
# their validators and agree with each other and with the file type; in a
# scratch data folder the file type is known by name and by the signature,
# and its default application is Lumora's entry.
# usage: desktop_files.sh SOURCE_PACKAGING_DIR METAINFO WRITE_SHOW_PY
set -u
src=$1
metainfo=$2
write_show=$3
id=net.lumora.Lumora
type=application/x-lumora-show
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

desktop="$src/$id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
grep -q ': error: ' <<<"$out" && fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"

grep -qx 'Exec=lmr32 %f' "$desktop" || fail "the entry does not start lmr32 with the file"
grep -qx "MimeType=$type;" "$desktop" || fail "the entry does not offer $type"
grep -qx "Icon=$id" "$desktop" || fail "the entry's icon is not $id"
[[ -f "$src/$id.svg" ]] || fail "no icon $id.svg"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not provide $type"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $id.desktop"
grep -q "<mime-type type=\"$type\">" "$src/$id.xml" || fail "the MIME entry does not define $type"

# A data folder of our own, as an installation into ~/.local/share makes it.
mkdir -p "$scratch/share/mime/packages" "$scratch/share/applications" "$scratch/files"
cp "$src/$id.xml" "$scratch/share/mime/packages/"
cp "$desktop" "$scratch/share/applications/"
update-mime-database "$scratch/share/mime" || fail "update-mime-database refused the entry"
update-desktop-database "$scratch/share/applications" || fail "update-desktop-database failed"
export XDG_DATA_HOME="$scratch/share" XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$scratch/config"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

python3 "$write_show" "$scratch/files/show.LMR"
cp "$scratch/files/show.LMR" "$scratch/files/lower.lmr"
cp "$scratch/files/show.LMR" "$scratch/files/no-extension"
# The signature's text alone is not enough: the control bytes after it differ.
{ printf 'LUMORA Data!\r\n\r\n'; head -c 300 /dev/zero; } >"$scratch/files/near-miss"
printf 'LUMORA Data!\r\r\n\x1a' >"$scratch/files/short-signature"

# file name                 expected type
cases=(
  "show.LMR                 $type"
  "lower.lmr                $type"
  "no-extension             $type"
  "short-signature          $type"
  "near-miss                -"
)
for c in "${cases[@]}"; do
  read -r name want <<<"$c"
  got=$(timeout 20 xdg-mime query filetype "$scratch/files/$name" 2>&1)
  if [[ $want == - ]]; then
    [[ $got == "$type" ]] && fail "$name taken for a show"
  else
    [[ $got == "$want" ]] || fail "$name: xdg-mime says '$got', not $want"
  fi
done
got=$(timeout 20 xdg-mime query default "$type" 2>&1)
[[ $got == "$id.desktop" ]] || fail "default application for $type: '$got'"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "desktop entry, metainfo and file type checked (${#cases[@]} files)"
