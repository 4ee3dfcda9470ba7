#!/usr/bin/env bash
# Fails when an object of the build turns a wide string into a file-system path, or a path into a
# wide string, through the C++ library's own conversion: that one goes through the program's locale,
# which knows no letter beyond ASCII, and throws. plat::toPath and plat::toWide convert through UTF-8.
# The library's conversion leaves its converter's type in every object that uses it. The programs,
# libraries and plug-ins are looked at; the tests, fuzzers, benchmarks and test support are not.
# Usage: check.sh BUILD_FOLDER [OBJECT...] (the objects of the folder's build, unless some are named)
set -u
build=${1:?usage: check.sh BUILD_FOLDER [OBJECT...]}
shift
cd "$build" || exit 2

# The objects the build makes now (a ninja build lists them; a stale one of a removed source is not
# looked at), else every object in the folder.
objects() {
  if [ "$#" -gt 0 ]; then
    printf '%s\0' "$@"
  elif [ -f build.ninja ] && command -v ninja >/dev/null; then
    ninja -t targets all | sed -n 's/^\(.*\.o\): .*/\1/p' | while IFS= read -r o; do
      [ -f "$o" ] && printf '%s\0' "$o"
    done
  else
    find . -name '*.o' -print0
  fi
}

pattern='std::filesystem::__cxx11::path::_S_(str_)?convert<wchar_t[,>]'
found=$(objects "$@" | xargs -0 -r nm -C -A --defined-only 2>/dev/null | grep -E -- "$pattern" |
  cut -d: -f1 | sort -u | sed -E 's|^\./||; s|CMakeFiles/[^/]+\.dir/||; s|\.o$||' |
  grep -Ev '(^|/)(tests|fuzz)/|^(bench|testing)/')
if [ -n "$found" ]; then
  echo "These sources make a path from a wide string (or a wide string from a path) through the"
  echo "locale; use plat::toPath and plat::toWide (plat/path.h):"
  printf '%s\n' "$found"
  exit 1
fi
exit 0
