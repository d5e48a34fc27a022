#!/bin/sh
# The dynamic symbol table of libemuctl.so must define exactly its four C
# functions: callers link them by name, and nothing else may leak.
set -eu
lib=$1
got=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort)
want=$(printf '%s\n' EMUCTL_CMD EMUCTL_GET25 EMUCTL_INIT EMUCTL_VERSION)
if [ "$got" != "$want" ]; then
  echo "defined dynamic symbols of $lib:" >&2
  echo "$got" >&2
  echo "expected:" >&2
  echo "$want" >&2
  exit 1
fi
# Each is a function (T), not data.
n=$(nm -D --defined-only "$lib" | awk '$2 == "T"' | wc -l)
[ "$n" -eq 4 ] || { echo "not all four exports are functions" >&2; exit 1; }
echo "exports ok: $(echo $got)"
