#!/bin/sh
# The dynamic symbols libkelt defines are exactly the functions that kelt.h
# and kelt_lab.h declare: nothing of the library's insides leaks out, and no
# declared function is missing.
# usage: check_exports.sh LIBRARY HEADER...
set -eu
library=$1
shift
declared=$(mktemp)
exported=$(mktemp)
trap 'rm -f "$declared" "$exported"' EXIT
# A declaration (outside preprocessor lines): KELT_API, a return type, then
# the name before "(".
grep -hv '^[[:space:]]*#' "$@" | tr '\n' ' ' | grep -o 'KELT_API[^(;]*(' | sed 's/($//; s/.*[ *]//' | sort -u >"$declared"
nm -D --defined-only "$library" | awk '$2 ~ /^[TtWwVvDdBbRr]$/ {print $3}' | sed 's/@.*//' | sort -u >"$exported"
if ! diff -u "$declared" "$exported"; then
  echo "lines with -: declared but not exported; with +: exported but not declared" >&2
  exit 1
fi
