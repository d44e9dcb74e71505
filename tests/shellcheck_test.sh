#!/usr/bin/env bash
# Every shell file of the project passes shellcheck, with the settings in
# .shellcheckrc: the scripts, the shell tests, the benchmark's, CI's and the
# templates the build fills in. A shell file is one named *.sh or *.sh.in,
# or one whose first line starts a shell; build directories are not looked
# into.
# Usage: tests/shellcheck_test.sh SOURCE_DIR [SHELLCHECK]
set -euo pipefail
cd "$1"
shellcheck=${2:-shellcheck}

files=()
while IFS= read -r -d '' file; do
  case $file in
    *.sh | *.sh.in) files+=("$file") ;;
    *) if head -n 1 "$file" | grep -qE '^#!(/usr)?/bin/(env )?(ba|da)?sh( |$)'; then files+=("$file"); fi ;;
  esac
done < <(find . \( -name '.git' -o -name 'build*' \) -prune -o -type f -print0 | sort -z)

if [ ${#files[@]} -eq 0 ]; then
  echo "FAIL: no shell file found under $1" >&2
  exit 1
fi
echo "checking ${#files[@]} shell files"
printf "  %s\n" "${files[@]}"
"$shellcheck" "${files[@]}"
