#!/usr/bin/env bash
# check.sh passes a folder of ordinary words and fails on each planted mention of the design documents.
set -u
check="$(dirname "$0")/check.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/wording.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail=0

clean() {
  rm -rf "$work/tree" && mkdir -p "$work/tree/src"
  cat >"$work/tree/src/clean.cpp" <<'SRC'
// The header is part of the reply; a PartList holds the parts of a message.
class PartReader {};  // Parts are read in order; see part 2 of the page.
// Spectrum and specific values; inspection; respecting the caller.
static Parts split(std::string text); // a class named Part holds one; Parts come in order
SRC
}

clean
if ! out=$("$check" "$work/tree"); then
  echo "ordinary words were flagged:"; printf '%s\n' "$out"; fail=1
fi

# Each line is planted alone in a comment of a source; a '#' breaks each planted word here, so this
# file holds none of them whole.
while IFS= read -r line; do
  line=${line//#/}
  clean
  printf '// %s\nint x;\n' "$line" >>"$work/tree/src/clean.cpp"
  if "$check" "$work/tree" >/dev/null; then echo "not flagged: $line"; fail=1; fi
done <<'LINES'
As P#art 12.3 says, the reply is cached.
Follow the spec#ification here.
Spec#ification of the reply.
The values in the P#art's order.
The edge cases of the P#arts' tables.
Sent as the P#art writes it.
For the sending P#arts and the tests.
The methods whose P#arts come with sending.
Its P#art asks for a retry.
See piec#e-04 for the layout.
What every engine P#art uses: traces.
The later P#arts of the engine.
Read spe#c/piece.txt first.
LINES

# A file named after the documents.
clean
: >"$work/tree/src/$(printf 'spec%sification' '')_notes.txt"
if "$check" "$work/tree" >/dev/null; then echo "a file name was not flagged"; fail=1; fi

# A new file in a checkout is looked at too, and an ignored one is not.
clean
if git -C "$work/tree" init -q 2>/dev/null; then
  printf 'ignored/\n' >"$work/tree/.gitignore"
  mkdir -p "$work/tree/ignored" && printf '// the spec%sification\n' '' >"$work/tree/ignored/x.cpp"
  "$check" "$work/tree" >/dev/null || { echo "an ignored file was flagged"; fail=1; }
  printf '// the spec%sification\n' '' >"$work/tree/src/new.cpp"
  "$check" "$work/tree" >/dev/null && { echo "a new file in a checkout was not flagged"; fail=1; }
fi
exit $fail
