#!/usr/bin/env bash
# check-help-links.sh FILE.html...: every link and picture of the help resolves.
# "#name" needs an element with that id in the same page; a relative address needs
# the file beside the page; data: addresses are inside the page. Addresses on the
# network are not allowed: help never fetches anything.
set -euo pipefail
status=0
for page in "$@"; do
  dir=$(dirname "$page")
  ids=$(grep -o ' id="[^"]*"' "$page" | sed 's/^ id="//; s/"$//' | sort -u)
  duplicates=$(grep -o ' id="[^"]*"' "$page" | sort | uniq -d)
  if [ -n "$duplicates" ]; then
    echo "$page: ids given twice: $duplicates"; status=1
  fi
  while IFS= read -r address; do
    case "$address" in
      data:*) ;;
      '#'*)
        grep -qxF -- "${address#\#}" <<<"$ids" || { echo "$page: no target for $address"; status=1; } ;;
      *://*|mailto:*)
        echo "$page: address outside the help: $address"; status=1 ;;
      *)
        [ -e "$dir/${address%%#*}" ] || { echo "$page: missing file $address"; status=1; } ;;
    esac
  done < <(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="//; s/"$//' | cut -c1-200)
done
exit $status
