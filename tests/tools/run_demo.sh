#!/usr/bin/env bash
# ./run's start of lmr32 (tools/run_lmr32.sh) as a new user meets it on a
# machine without a display: the window is taken on a virtual screen and
# a picture of it saved, the demo show is opened from a copy in the build
# folder, never from the tracked docs/demo.LMR, and one line says how to
# see the window and how to end the program.
# Usage: run_demo.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

tracked=$src/docs/demo.LMR
copy=$build/demo/demo.LMR
rm -rf "$build/demo"
before=$(sha256sum "$tracked")

start() {
  rm -f "$work/shot.png"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LUMORA_HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    timeout 120 "$src/tools/run_lmr32.sh" "$build" --grab "$work/shot.png" "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [[ $rc -eq 0 ]] || { fail "exit status $rc"; cat "$work/err"; }
  [[ -s "$work/shot.png" ]] || fail "no picture of the window was saved"
}

# The first start: the copy is made and opened; one line tells what to do.
start
notes=$(grep -ci 'display' "$work/err")
[[ $notes -eq 1 ]] || { fail "$notes lines about the display, not one:"; cat "$work/err"; }
line=$(grep -i 'display' "$work/err")
for part in '--grab' 'Ctrl+C' 'nothing is lost'; do
  [[ "$line" == *"$part"* ]] || fail "the display line does not say '$part': $line"
done
cmp -s "$copy" "$tracked" || fail "no copy of the demo show at $copy"
[[ "$(sha256sum "$tracked")" == "$before" ]] || fail "the tracked demo show changed"
[[ ! -e "$src/docs/demo.BAK" ]] || fail "a backup was written beside the tracked demo show"

# The user's edits of the copy stay while the tracked show is unchanged.
cp "$copy" "$work/edited"
printf 'Edited by the user!!' | dd of="$work/edited" bs=1 seek=266 conv=notrunc status=none
cp "$work/edited" "$copy"
start
cmp -s "$copy" "$work/edited" || fail "the user's copy was replaced though the tracked show did not change"

# Once the tracked show changed (as after a pull), the copy follows it and
# the user's version is kept as its backup.
echo "0000  an older demo" >"$build/demo/.demo.LMR.source"
start
cmp -s "$copy" "$tracked" || fail "the copy did not follow the changed tracked show"
cmp -s "$build/demo/demo.BAK" "$work/edited" || fail "the user's version was not kept as demo.BAK"

# The picture's width in pixels, from its PNG header.
width() { od -An -tu1 -j16 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }

# A rehearsal: no stand-in controller is started and lumora.ini gets no
# controller setting; the picture holds the projection window beside the
# main window, so it is wider than the main window's alone.
start
main=$(width "$work/shot.png")
start --projection --play --grab-after 3000
grep -qi 'stand-in' "$work/err" && fail "a stand-in controller was started for the rehearsal: $(cat "$work/err")"
grep -qi 'controller' "$work/home/lumora.ini" 2>/dev/null && fail "the rehearsal wrote lumora.ini: $(cat "$work/home/lumora.ini")"
[[ -s "$work/shot.png" && $(width "$work/shot.png") -gt $main ]] || fail "the picture does not show the projection window"

rm -rf "$build/demo"
if [[ $failed -eq 0 ]]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit $failed
