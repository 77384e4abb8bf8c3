#!/usr/bin/env bash
# quietly COMMAND...: runs a build step with its output kept out of the way,
# and shows the output's end when the step fails (ninja writes a compiler's
# errors on standard output, which the scripts would otherwise throw away).
# Sourced by the scripts that build.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "failed (exit $status): $*"
  fi
  rm -f "$log"
  return "$status"
}
