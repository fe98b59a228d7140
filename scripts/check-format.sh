#!/usr/bin/env bash
# Checks that every tracked C++ source and header matches the repository's
# .clang-format as clang-format 14 (Debian's clang-format-14) formats it. The
# version is pinned: another clang-format formats some constructs differently.
# Prints the files that differ and how to fix them; exits 1 when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter is not installed (scripts/deps.sh --test installs it)" >&2
  exit 2
fi

# The tracked files; outside a git checkout (a source archive), every file of the tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src tools tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
((${#files[@]} > 0)) || { echo "check-format: no C++ file found" >&2; exit 2; }

# One run over all files: each difference is reported as "FILE:LINE:COL: error: ...".
report=$("$formatter" --dry-run -Werror "${files[@]}" 2>&1) && status=0 || status=$?
if ((status == 0)); then
  echo "format: ${#files[@]} files match .clang-format"
  exit 0
fi
mapfile -t unformatted < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted' <<<"$report" |
  cut -d: -f1 | sort -u)
if ((${#unformatted[@]} == 0)); then
  # clang-format failed for another reason (an unreadable file, a bad .clang-format).
  echo "$report" >&2
  echo "check-format: $formatter failed (status $status)" >&2
  exit 2
fi
echo "format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format:"
for file in "${unformatted[@]}"; do
  echo "  $file"
done
echo "Fix each with: $formatter -i FILE (or all at once: $formatter -i ${unformatted[*]})"
exit 1
