#!/usr/bin/env bash
# Starts lmr32 of a build for ./run: the demo show (a copy of
# docs/demo.LMR in BUILD_DIR/demo) unless a show is named,
# the stand-in controller when none is set up, WAVE with the demo sound
# track on --wave, TC ext following an LTC signal on the desktop's sound
# server on --ltc, a rehearsal with the projection window on --projection.
# Usage: tools/run_lmr32.sh BUILD_DIR [ARGS...], ARGS as for ./run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)/bin
shift

standIn=1
wave=0
ltc=0
projection=0
args=()
for a in "$@"; do
  if [[ "$a" == "--no-stand-in" ]]; then standIn=0
  elif [[ "$a" == "--wave" ]]; then wave=1
  elif [[ "$a" == "--ltc" ]]; then ltc=1
  elif [[ "$a" == "--projection" ]]; then projection=1
  else args+=("$a"); fi
done

# The demo show unless a show is named (options alone, as --play or
# --grab FILE.png, still open it).
hasShow=0
for a in "${args[@]}"; do
  if [[ "${a,,}" == *.lmr ]]; then hasShow=1; fi
done
if [[ $hasShow -eq 0 ]]; then
  # The demo runs from a copy in the build folder, so a Save there never
  # changes the checkout. The copy follows the tracked show when that
  # changes (a pull); until then the user's edits of it stay, and when it
  # is replaced the user's version is kept as demo.BAK.
  tracked=$here/docs/demo.LMR
  demoDir=$(dirname "$bin")/demo
  copy=$demoDir/demo.LMR
  source=$demoDir/.demo.LMR.source
  sum=$(sha256sum "$tracked")
  sum=${sum%% *}
  mkdir -p "$demoDir"
  if [[ ! -f "$copy" || "$(cat "$source" 2>/dev/null)" != "$sum" ]]; then
    if [[ -f "$copy" ]] && ! cmp -s "$copy" "$tracked"; then cp -p "$copy" "$demoDir/demo.BAK"; fi
    cp "$tracked" "$copy.tmp" && chmod u+w "$copy.tmp" && mv "$copy.tmp" "$copy"
    echo "$sum" >"$source"
  fi
  # The demo's slides are drawn by the build beside the build's own copy
  # of the show; the copy here finds them through its slide choice file.
  printf '[Slides]\nFolder=../docs/demo.slides\n' >"$demoDir/demo.slides.ini"
  args+=("$copy")
fi

# The settings folder, by the program's rule.
if [[ -n "${LUMORA_HOME:-}" ]]; then
  settings=$LUMORA_HOME
elif [[ -n "${XDG_CONFIG_HOME:-}" ]]; then
  settings=$XDG_CONFIG_HOME/lumora
else
  settings=$HOME/.config/lumora
fi
ini=$settings/lumora.ini
if [[ -f "$ini" ]] && { grep -qi '^\[Ports\]' "$ini" || grep -Eqi '^Backend=(hardware|simulated)' "$ini"; }; then
  standIn=0
fi
if [[ $projection -eq 1 ]]; then
  # A rehearsal: no controller for this run (lumora.ini is not written),
  # the program's own clock unless --wave chose the sound track's, and
  # the projection window open.
  standIn=0
  args=(--controller none --projection "${args[@]}")
  [[ $wave -eq 1 ]] || args=(--clock int "${args[@]}")
fi

simPid=
ltcModule=
export LUMORA_BUILD=$(dirname "$bin")
cleanup() {
  if [[ -n "$simPid" ]]; then
    kill "$simPid" 2>/dev/null || true
    wait "$simPid" 2>/dev/null || true
  fi
  [[ -n "${simDir:-}" ]] && rm -rf "$simDir"
  if [[ -n "$ltcModule" ]]; then
    "$here/tools/ltc_signal.sh" stop 2>/dev/null || true
    pactl unload-module "$ltcModule" 2>/dev/null || true
  fi
  return 0
}
trap cleanup EXIT

if [[ $standIn -eq 1 ]]; then
  simDir=$(mktemp -d)
  "$bin/lumora-ctlsim" --pty --log "$simDir/ctl.log" --state "$simDir/state.json" >"$simDir/out" 2>&1 &
  simPid=$!
  pty=
  for _ in $(seq 50); do
    pty=$(sed -n 's/^pty //p' "$simDir/out" 2>/dev/null | head -n1)
    [[ -n "$pty" ]] && break
    sleep 0.1
  done
  if [[ -z "$pty" ]]; then
    echo "The stand-in controller did not start:" >&2
    cat "$simDir/out" >&2
    exit 1
  fi
  echo "No controller set up: the stand-in lumora-ctlsim serves COM1 ($pty) for this run." >&2
  export LUMORA_COM1=$pty
  # The stand-in has no tape: the program's own clock runs the show,
  # unless an LTC signal does.
  [[ $wave -eq 1 || $ltc -eq 1 ]] || args=(--clock int "${args[@]}")
fi
if [[ $ltc -eq 1 ]]; then
  # A sink of its own on the desktop's sound server for this run (gone
  # when lmr32 ends): the signal is played into it, lmr32 follows its
  # monitor. lumora.ini is not written.
  if ! command -v pactl >/dev/null || ! command -v paplay >/dev/null; then
    echo "--ltc needs the desktop's sound server and its tools pactl and paplay (pulseaudio-utils)." >&2
    exit 1
  fi
  if ! ltcModule=$(pactl load-module module-null-sink sink_name=lumora_ltc \
                     sink_properties=device.description=Lumora-LTC 2>"$LUMORA_BUILD/ltc-sink.err"); then
    echo "--ltc: no sink could be made on the sound server: $(cat "$LUMORA_BUILD/ltc-sink.err")" >&2
    ltcModule=
    exit 1
  fi
  "$here/tools/ltc_signal.sh" start 00:00:00:00
  echo "TC ext follows the LTC on lumora_ltc.monitor. From another terminal:" >&2
  echo "  $here/tools/ltc_signal.sh stop                 the signal stops, and so does the show" >&2
  echo "  $here/tools/ltc_signal.sh start 00:00:20:00    it starts again there, and the show jumps there" >&2
  args=(--ltc pulse:lumora_ltc.monitor "${args[@]}")
fi
if [[ $wave -eq 1 ]]; then
  args=(--clock wave --wave "$bin/demo-tone.wav" "${args[@]}")
fi

run_lmr32() {
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display: lmr32 runs on a virtual screen (xvfb-run), where its window cannot be seen; run ./run on a desktop to see it, or add --grab FILE.png for a picture of it. Ctrl+C ends it, nothing is lost." >&2
    xvfb-run -a -s "-screen 0 1024x768x24" "$bin/lmr32" "$@"
  else
    "$bin/lmr32" "$@"
  fi
}
set +e
run_lmr32 "${args[@]}"
rc=$?
exit $rc
