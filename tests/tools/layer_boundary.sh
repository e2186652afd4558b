#!/bin/sh
# Includes run one way: game folders -> progress -> platform. The engine sees no game header,
# progress sees only the engine, and battle, presentation and services never reach up into the
# menus of src/frontend.
cd "$(dirname "$0")/../.." || exit 2
status=0
check() {
  # $1: the folders that may not include, $2: the folders they may not reach
  found=$(grep -rlE "#include *\"($2)/" $1 2>/dev/null)
  [ -z "$found" ] && return
  echo "these in $1 include from $2:" >&2
  echo "$found" >&2
  status=1
}
check "src/platform" "battle|presentation|progress|frontend|services"
check "src/progress" "battle|presentation|frontend|services"
check "src/battle src/presentation src/services" "frontend"
exit $status
