#!/usr/bin/env bash
# --help and --version in the GNU form for each program given as
# NAME=PATH: --version prints "NAME (Lumora) VERSION" first, --help starts
# with "Usage: NAME", both on stdout with exit 0; an unknown option goes to
# stderr with a pointer to --help and exit 2, and prints nothing on stdout.
# usage: gnu_options.sh VERSION NAME=PATH...
set -u
version=$1
shift
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

for entry in "$@"; do
  name=${entry%%=*}
  prog=${entry#*=}

  out=$(timeout 20 "$prog" --version 2>"$err"); rc=$?
  [[ $rc -eq 0 ]] || fail "$name --version exits $rc"
  [[ "$(head -n1 <<<"$out")" == "$name (Lumora) $version" ]] || fail "$name --version first line: $(head -n1 <<<"$out")"
  [[ -s "$err" ]] && fail "$name --version wrote to stderr"

  out=$(timeout 20 "$prog" --help 2>"$err"); rc=$?
  [[ $rc -eq 0 ]] || fail "$name --help exits $rc"
  [[ "$(head -n1 <<<"$out")" == "Usage: $name "* ]] || fail "$name --help first line: $(head -n1 <<<"$out")"
  grep -q -- '--version' <<<"$out" || fail "$name --help does not name --version"
  [[ -s "$err" ]] && fail "$name --help wrote to stderr"

  out=$(timeout 20 "$prog" --no-such-option 2>"$err"); rc=$?
  [[ $rc -eq 2 ]] || fail "$name --no-such-option exits $rc, not 2"
  [[ -z "$out" ]] || fail "$name --no-such-option wrote to stdout: $out"
  grep -q "Try '$name --help'" "$err" || fail "$name --no-such-option: $(cat "$err")"
done
if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "GNU options of $# programs checked"
