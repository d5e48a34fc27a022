#!/usr/bin/env bash
# The LTC signal that ./run --ltc follows: LTC from a given time, written
# by lmrtool ltc and played with paplay into the sound server's sink
# "lumora_ltc", whose monitor lmr32 listens to. Stopping it is a tape that
# stops; starting it at another time is a jump.
#   tools/ltc_signal.sh start [HH:MM:SS:FF]   (00:00:00:00 when not given)
#   tools/ltc_signal.sh stop
# The build is $LUMORA_BUILD, else build/ of this checkout. The sink exists
# while ./run --ltc runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
dir=$build/ltc
pidFile=$dir/signal.pid
sink=lumora_ltc
# Two minutes: longer than the demo show.
length=120

stop() {
  if [[ -f "$pidFile" ]]; then
    # Only the paplay this script started: a stale number may by now
    # belong to another program.
    local pid
    pid=$(cat "$pidFile")
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "paplay --device=$sink"; then
      kill "$pid" 2>/dev/null || true
    fi
    rm -f "$pidFile"
  fi
}

case "${1:-}" in
  start)
    from=${2:-00:00:00:00}
    if [[ ! "$from" =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]; then
      echo "ltc_signal.sh: the time is HH:MM:SS:FF, not '$from'" >&2
      exit 2
    fi
    stop
    mkdir -p "$dir"
    file=$dir/from-${from//:/-}.wav
    [[ -f "$file" ]] || "$build/bin/lmrtool" ltc "$file" --from "$from" --length "$length" >/dev/null
    nohup paplay --device="$sink" "$file" >"$dir/paplay.log" 2>&1 &
    echo $! >"$pidFile"
    echo "LTC from $from plays into the sink $sink." >&2
    ;;
  stop)
    stop
    echo "LTC stopped." >&2
    ;;
  *)
    echo "Usage: tools/ltc_signal.sh start [HH:MM:SS:FF] | stop" >&2
    exit 2
    ;;
esac
