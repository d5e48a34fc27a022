#!/usr/bin/env bash
# Configures small projects with the build's check of logic targets and
# sees it accept Qt only in *_ui targets: a logic target that includes a Qt
# header, links Qt (itself or through what it links) or links a *_ui target
# must stop the configuration with a message naming it.
# Usage: logic_targets.sh SOURCE_ROOT
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME pass|fail MESSAGE CMAKE_BODY FILE=TEXT...: configures a project
# whose folder core/ has CMAKE_BODY and the files, and compares.
check() {
  local name=$1 expect=$2 message=$3 body=$4
  shift 4
  local dir=$work/$name
  mkdir -p "$dir/core"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(check_$name LANGUAGES CXX)
include($root/cmake/LumoraHeaders.cmake)
add_library(Qt6::Core INTERFACE IMPORTED)
# Outside the checked folder: a library of another layer that uses Qt.
add_library(outside_with_qt INTERFACE)
target_link_libraries(outside_with_qt INTERFACE Qt6::Core)
add_subdirectory(core)
lumora_check_logic_targets(core)
CMAKE
  printf '%s\n' "$body" >"$dir/core/CMakeLists.txt"
  local file
  for file in "$@"; do
    printf '%s\n' "${file#*=}" >"$dir/core/${file%%=*}"
  done
  local out rc
  out=$(cmake -S "$dir" -B "$dir/build" 2>&1)
  rc=$?
  if [[ $expect == pass && $rc -ne 0 ]]; then
    echo "FAIL $name: refused, but Qt is allowed here:"
    echo "$out"
    failures=$((failures + 1))
  elif [[ $expect == fail && $rc -eq 0 ]]; then
    echo "FAIL $name: accepted, but a logic target took Qt"
    failures=$((failures + 1))
  elif [[ $expect == fail ]] && ! tr -s ' \n' ' ' <<<"$out" | grep -qF "$message"; then
    echo "FAIL $name: refused without saying \"$message\":"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

plain='int Answer() { return 42; }'
with_qt='#include <QString>
int Answer() { return 42; }'

check logic_source_includes_qt fail \
  "core/a.cpp belongs to the logic target core_logic but includes Qt" \
  'add_library(core_logic STATIC a.cpp)' "a.cpp=$with_qt"
check logic_header_includes_qt fail \
  "core/a.h belongs to the logic target core_logic but includes Qt" \
  'add_library(core_logic STATIC a.cpp)
lumora_headers(core_logic a.h)' "a.cpp=$plain" "a.h=#include <QObject>"
check logic_links_qt fail \
  "core_logic in core/ is a logic target but links Qt6::Core" \
  'add_library(core_logic STATIC a.cpp)
target_link_libraries(core_logic PUBLIC Qt6::Core)' "a.cpp=$plain"
check logic_links_qt_through_another fail \
  "core_logic in core/ is a logic target but links Qt6::Core" \
  'add_library(core_logic STATIC a.cpp)
target_link_libraries(core_logic PRIVATE $<LINK_ONLY:outside_with_qt>)' "a.cpp=$plain"
check logic_links_a_ui_target fail \
  "core_logic in core/ is a logic target but links core_ui" \
  'add_library(core_ui STATIC b.cpp)
add_library(core_logic STATIC a.cpp)
target_link_libraries(core_logic PUBLIC core_ui)' "a.cpp=$plain" "b.cpp=$plain"
check ui_target_takes_qt pass "" \
  'add_library(core_logic STATIC a.cpp)
add_library(core_ui STATIC b.cpp)
target_link_libraries(core_ui PUBLIC core_logic Qt6::Core)' "a.cpp=$plain" "b.cpp=$with_qt"
check program_made_of_a_ui_target pass "" \
  'add_library(core_tool_ui OBJECT b.cpp)
target_link_libraries(core_tool_ui PUBLIC Qt6::Core)
add_executable(core-tool)
target_link_libraries(core-tool PRIVATE core_tool_ui)' "b.cpp=$with_qt
int main() { return 0; }"

exit $((failures > 0))
