#!/usr/bin/env bash
# ./run --ltc (tools/run_lmr32.sh with --ltc) as a user tries it, on a
# sound server of the test's own in place of the desktop's, with lmr32 read
# over a private session bus: the demo follows the LTC played into the sink
# the script makes, goes back to Edit and stands when tools/ltc_signal.sh
# stops the signal, plays on from there when it starts at another time, and
# the sink and the signal are gone once lmr32 ends. The choice of LTC is
# not written to lumora.ini.
# Usage: run_ltc.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

mkdir -p "$work/home" "$work/lumora" "$work/config"
mkdir -m 700 "$work/run"
cat >"$work/script.pa" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=desk
set-default-sink desk
PA
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config PULSE_SERVER=unix:$work/run/pulse/native
export LUMORA_HOME=$work/lumora QT_QPA_PLATFORM=offscreen LANG=C LC_ALL= LC_MESSAGES=
pulseaudio -n -F "$work/script.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no >"$work/pulse.log" 2>&1 &
pulse=$!
trap 'kill $pulse 2>/dev/null; wait $pulse 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 150); do [[ -S $work/run/pulse/native ]] && break; sleep 0.1; done
[[ -S $work/run/pulse/native ]] || { echo "FAILED: no sound server"; cat "$work/pulse.log"; exit 1; }

# What lmr32 says over the bus: its mode, and its clock in show-time steps.
cat >"$work/session.sh" <<'SESSION'
src=$1 build=$2 work=$3
# tools/ltc_signal.sh works on this build, as ./run's own children do.
export LUMORA_BUILD=$build
get() {
  dbus-send --session --print-reply=literal --dest=net.lumora.AVClient /Lumora \
    org.freedesktop.DBus.Properties.Get string:net.lumora.Lumora "string:$1" 2>/dev/null | awk '{print $NF}'
}
# Waits at most 15 s for the mode, then prints the clock.
until_mode() {
  for _ in $(seq 150); do [[ "$(get Mode)" == "$1" ]] && { get Clock; return 0; }; sleep 0.1; done
  echo "never $1 (mode $(get Mode), clock $(get Clock))"
  return 1
}
"$src/tools/run_lmr32.sh" "$build" --ltc >"$work/run.out" 2>"$work/run.err" &
script=$!
if c=$(until_mode Play); then echo "play $c"; else echo "first $c"; fi
"$src/tools/ltc_signal.sh" stop 2>/dev/null
if c=$(until_mode Edit); then echo "edit $c"; else echo "stop $c"; fi
sleep 1
echo "still $(get Clock)"
"$src/tools/ltc_signal.sh" start 00:00:30:00 2>/dev/null
if c=$(until_mode Play); then echo "again $c"; else echo "again-never $c"; fi
for _ in $(seq 50); do (( $(get Clock) >= 600 )) && break; sleep 0.1; done
echo "there $(get Clock)"
kill "$(pgrep -P "$script" lmr32)"
wait "$script"
echo "ended $?"
SESSION
dbus-run-session -- bash "$work/session.sh" "$src" "$build" "$work" >"$work/steps" 2>"$work/session.err"
cat "$work/steps"
step() { sed -n "s/^$1 //p" "$work/steps"; }
first=$(step play)
[[ -n "$first" ]] || fail "the show did not start with the signal"
[[ -n "$first" && $first -le 200 ]] || fail "it started at step $first, not within 10 s of 0:00"
stood=$(step edit)
[[ -n "$stood" ]] || fail "the show did not stop with the signal"
[[ -n "$stood" && "$(step still)" == "$stood" ]] || fail "the clock ran on after the stop: $stood, then $(step still)"
again=$(step again)
[[ -n "$again" ]] || fail "the show did not start again with the signal"
there=$(step there)
[[ -n "$there" && $there -ge 600 && $there -le 700 ]] || fail "the clock is at step $there, not at 0:30 and a little"
grep -q "tools/ltc_signal.sh stop" "$work/run.err" || fail "./run --ltc did not say how to stop the signal"
pactl list short modules | grep -q lumora_ltc && fail "the sink stayed after lmr32 ended"
[[ -e "$build/ltc/signal.pid" ]] && fail "the signal still plays after lmr32 ended: pid $(cat "$build/ltc/signal.pid")"
# lmr32 keeps its window's place there; the run's LTC choice is not kept.
grep -q '^\[Timecode\]' "$LUMORA_HOME/lumora.ini" 2>/dev/null && fail "the LTC choice was written to lumora.ini"
if [[ $failed -ne 0 ]]; then
  echo "--- run.err"; cat "$work/run.err"; echo "--- session.err"; cat "$work/session.err"
fi
exit $failed
