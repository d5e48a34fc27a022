#!/usr/bin/env bash
# The manual pages: man reads each without a warning, and they do not fall
# behind the programs: every command in `lmrtool --help` has a section in
# lmrtool(1), every option in the --help of each NAME=PATH given is
# described in NAME(1).
# usage: man_pages.sh MANDIR LMRTOOL NAME=PATH...
set -u
mandir=$1
lmrtool=$2
shift 2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

shopt -s nullglob
pages=("$mandir"/*.1)
((${#pages[@]} >= 2)) || fail "no manual pages in $mandir"
for page in "${pages[@]}"; do
  # man hands -ww to groff: every warning it has goes to stderr.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 30 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 30 man -E UTF-8 -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    grep -q "^$section" <<<"$rendered" || fail "$(basename "$page") has no $section section"
  done
done

commands=$("$lmrtool" --help | awk '/^Commands:/{on=1; next} on && /^  [a-z]/{print $1} on && /^$/{exit}')
[[ -n "$commands" ]] || fail "lmrtool --help lists no commands"
for c in $commands; do
  grep -q "^\.SS \"$c\\b" "$mandir/lmrtool.1" || fail "lmrtool.1 has no section for the command $c"
done

counted=0
for entry in "$@"; do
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

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "${#pages[@]} manual pages checked; commands: $(echo $commands); options: $counted"
