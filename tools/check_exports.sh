#!/bin/sh
# check_exports.sh NM LIBRARY MAPFILE
#
# A shared library must define exactly the symbols that the global section
# of its linker version script names, and each of them must be a function:
# callers link them by name, and nothing else may leak. C names stand in the
# map as they are (NAME;), C++ names as their demangled text in quotes
# inside extern "C++" { ... }. Both lists are compared sorted with LC_ALL=C.
set -eu
nm=$1
lib=$2
map=$3

# The names of the global section, without comments, quotes and semicolons.
expected=$(sed -e 's,/\*.*\*/,,g' -e 's,#.*,,' "$map" |
  sed -n '/global:/,/local:/p' |
  sed -e '/global:/d' -e '/local:/d' -e '/extern "C++"/d' \
      -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e 's/;$//' -e 's/^"//' -e 's/"$//' \
      -e '/^}*$/d' |
  LC_ALL=C sort)

# nm prints "ADDRESS TYPE NAME"; a demangled C++ name may hold blanks.
defined=$("$nm" -D --defined-only -C "$lib")
actual=$(printf '%s\n' "$defined" | cut -d' ' -f3- | LC_ALL=C sort)

echo "$lib exports:"
printf '%s\n' "$actual" | sed 's/^/  /'
status=0
if [ "$actual" != "$expected" ]; then
  echo "expected exactly (from $map):" >&2
  printf '%s\n' "$expected" | sed 's/^/  /' >&2
  status=1
fi
# Each one is code (T), not data or a weak copy of something inline.
others=$(printf '%s\n' "$defined" | awk '$2 != "T"')
if [ -n "$others" ]; then
  echo "exports that are not functions of the library:" >&2
  printf '%s\n' "$others" >&2
  status=1
fi
exit $status
