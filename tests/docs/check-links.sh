#!/usr/bin/env bash
# Every relative link and picture of the README and the user guide leads to a file that exists,
# and every #anchor to a heading of its page, so that moving text between them breaks nothing.
# Usage: check-links.sh SOURCE_DIR
set -euo pipefail
src=$1
status=0

anchors() { # the heading anchors of a Markdown file, as the usual renderers make them
  grep -E '^#{1,6} ' "$1" | sed -E 's/^#+ +//' | tr '[:upper:]' '[:lower:]' |
    sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}

for page in README.md docs/guide.md; do
  file="$src/$page"
  [ -f "$file" ] || { echo "missing page: $page"; status=1; continue; }
  dir=$(dirname "$file")
  while IFS= read -r target; do
    case "$target" in
      http://* | https://* | mailto:*) continue ;;
    esac
    path=${target%%#*}
    anchor=
    [[ "$target" == *"#"* ]] && anchor=${target#*#}
    linked="$file"
    if [ -n "$path" ]; then
      linked="$dir/$path"
      if [ ! -e "$linked" ]; then
        echo "$page: link to a missing file: $target"
        status=1
        continue
      fi
    fi
    if [ -n "$anchor" ] && ! anchors "$linked" | grep -qxF -- "$anchor"; then
      echo "$page: link to a missing heading: $target"
      status=1
    fi
  done < <(grep -oE '\]\([^) ]+\)' "$file" | sed -E 's/^\]\(//; s/\)$//')
done
count=$(cat "$src/README.md" "$src/docs/guide.md" | grep -oE '\]\([^) ]+\)' | wc -l)
echo "checked $count links"
exit $status
