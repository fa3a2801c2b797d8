#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from what .clang-format makes
# of it, and names the files. Usage: check-format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
cd "$2"
mapfile -t files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1); then
  echo "These files are not formatted with .clang-format (run: clang-format -i FILE):"
  grep -oE '^[^:]+\.(cpp|h):' <<<"$report" | sort -u | sed 's/:$//; s/^/  /'
  exit 1
fi
echo "all ${#files[@]} C++ files follow .clang-format"
