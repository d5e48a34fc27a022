#!/usr/bin/env bash
# The manual pages: man reads each without a warning, and they do not fall
# behind the programs and libraries: every command in `lmrtool --help` has
# a section in lmrtool(1), every option in the --help of each NAME=PATH
# given is described in NAME(1), and every function a library exports (the
# global section of each NAME=MAPFILE after --libraries) has a section in
# NAME(3).
# usage: man_pages.sh MANDIR LMRTOOL [NAME=PATH]... [--libraries NAME=MAPFILE...]
set -u
mandir=$1
lmrtool=$2
shift 2
programs=()
libraries=()
while (($#)); do
  if [[ $1 == --libraries ]]; then
    shift
    libraries=("$@")
    break
  fi
  programs+=("$1")
  shift
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

shopt -s nullglob
pages=("$mandir"/*.1 "$mandir"/*.3)
((${#pages[@]} >= 2)) || fail "no manual pages in $mandir"
for page in "${pages[@]}"; do
  # man hands -ww to groff: every warning it has goes to stderr.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 30 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 30 man -E UTF-8 -l "$page" 2>/dev/null)
  # A program tells how it ended, a library function what it gives back.
  case $page in
    *.3) sections=(NAME SYNOPSIS DESCRIPTION "RETURN VALUE") ;;
    *) sections=(NAME SYNOPSIS DESCRIPTION "EXIT STATUS") ;;
  esac
  for section in "${sections[@]}"; do
    grep -q "^$section" <<<"$rendered" || fail "$(basename "$page") has no $section section"
  done
done

commands=$("$lmrtool" --help | awk '/^Commands:/{on=1; next} on && /^  [a-z]/{print $1} on && /^$/{exit}')
[[ -n "$commands" ]] || fail "lmrtool --help lists no commands"
for c in $commands; do
  grep -q "^\.SS \"$c\\b" "$mandir/lmrtool.1" || fail "lmrtool.1 has no section for the command $c"
done

counted=0
for entry in "${programs[@]}"; do
  name=${entry%%=*}
  prog=${entry#*=}
  options=$("$prog" --help | grep -oE '^  --[a-z-]+' | sed 's/^  //')
  [[ -n "$options" ]] || fail "$name --help lists no options"
  for o in $options; do
    # roff writes the hyphens of an option as \-.
    grep -qF -- "${o//-/\\-}" "$mandir/$name.1" || fail "$name.1 does not describe $o"
    counted=$((counted + 1))
  done
done

functions=0
for entry in "${libraries[@]}"; do
  name=${entry%%=*}
  map=${entry#*=}
  page="$mandir/$name.3"
  [[ -f $page ]] || { fail "lib$name has no manual page $name.3"; continue; }
  exported=$(sed -n '/global:/,/local:/p' "$map" | grep -oE '^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' \t;')
  [[ -n "$exported" ]] || fail "$map exports nothing"
  for f in $exported; do
    # Its own section, and its prototype in the synopsis.
    grep -q "^\.SS $f\$" "$page" || fail "$name.3 has no section for $f"
    grep -qE "^\.BI? \"?[a-z0-9_ ]+\*? ?$f\(" "$page" || fail "$name.3 has no synopsis line for $f"
    functions=$((functions + 1))
  done
done

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "${#pages[@]} manual pages checked; commands: $(echo $commands); options: $counted; library functions: $functions"
