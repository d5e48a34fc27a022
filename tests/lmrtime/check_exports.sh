#!/bin/sh
# check_exports.sh NM LIBRARY
# The library must define exactly its fourteen C functions, nothing else.
set -eu
expected="GETCLKON INITLMRTIME KILL10MSTIMER KILLLMRTIME MAKE10MSTIMER READTIMECODE SETCLKON SETTIMECODE SETVEXIOADR VEXIOREAD XRXQUEUE XTXFLUSH XTXQUEUE XWRITE"
names=$("$1" -D --defined-only "$2" | awk '{print $NF}' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
count=$(printf '%s\n' $names | wc -l)
echo "defined dynamic symbols ($count): $names"
if [ "$names" != "$expected" ]; then
  echo "expected exactly: $expected" >&2
  exit 1
fi
