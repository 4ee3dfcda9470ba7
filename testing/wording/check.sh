#!/usr/bin/env bash
# Fails when a source, comment, test or file name under the given folder speaks of the design
# documents the suite was written from (their name for themselves, their numbered or possessive
# sections) rather than of the code. Ordinary words ("part of", a class named Part...) pass.
# Usage: check.sh FOLDER
set -u
top=${1:?usage: check.sh FOLDER}
cd "$top" || exit 2
self="testing/wording/"

words='\bPart [0-9]+\.[0-9]+|\bpiece-[0-9]{2}\b|\b[Ss]pecification\b|\bspec(/|\.md)|\b([Tt]he|[Aa]|[Ii]ts|[Ww]hose|[Ss]ending|[Tt]his) Parts?\b|\bPart'"'"'s|\bParts'"'"''
# A capitalised Part named mid-sentence as a section ("what every engine Part uses"); a type of that
# name after a keyword or "named" passes.
sections='\b(?!(?:static|const|constexpr|inline|class|struct|enum|return|typename|using|new|auto|named)\b)[a-z]+ Parts? [a-z]'
names='piece-[0-9]{2}|[Ss]pecification|(^|/)spec(/|$)'

# The files to look at: the checkout's own (tracked and new, not ignored) or, outside git, every file
# but build output.
list() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . \( -name .git -o -name build -o -name node_modules \) -prune -o -type f -print0 | sed -z 's|^\./||'
  fi
}

status=0
found=$( (list | grep -zv "^$self" | xargs -0 -r grep -IHnE -- "$words" 2>/dev/null
  list | grep -zv "^$self" | xargs -0 -r grep -IHnP -- "$sections" 2>/dev/null) | head -n 20)
if [ -n "$found" ]; then
  echo "These lines speak of the design documents rather than of the code; reword them:"
  printf '%s\n' "$found"
  status=1
fi
named=$(list | grep -zv "^$self" | tr '\0' '\n' | grep -E -- "$names" | head -n 20)
if [ -n "$named" ]; then
  echo "These file names speak of the design documents:"
  printf '%s\n' "$named"
  status=1
fi
exit $status
