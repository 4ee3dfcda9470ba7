#!/usr/bin/env bash
# The check fails on each way the C++ library converts between wide strings and paths, and passes
# paths made through UTF-8: so a library whose conversion leaves other traces fails here, not silently.
# Usage: planted_test.sh CXX
set -u
cxx=${1:?usage: planted_test.sh CXX}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Compiles one planted body at -O0 and -O2 and runs the check on it, wanting the given exit code.
expect() {
  local want=$1 name=$2 body=$3 opt rc
  for opt in -O0 -O2; do
    printf '#include <filesystem>\n#include <string>\n%s\n' "$body" >"$work/$name.cpp"
    if ! "$cxx" -std=c++20 "$opt" -c "$work/$name.cpp" -o "$work/$name.o" 2>"$work/$name.err"; then
      echo "planted: $name does not compile:"; cat "$work/$name.err"
      status=1
      continue
    fi
    bash "$here/check.sh" "$work" "$work/$name.o" >/dev/null
    rc=$?
    if [ "$rc" -ne "$want" ]; then
      echo "planted: the check gave $rc for $name at $opt, not $want"
      status=1
    fi
  done
}

expect 1 construct 'std::filesystem::path f(const std::wstring& w) { return std::filesystem::path(w); }'
expect 1 append 'std::filesystem::path f(const std::filesystem::path& p) { return p / L"x"; }'
expect 1 implicit 'void g(const std::filesystem::path&); void f(const std::wstring& w) { g(w); }'
expect 1 wide 'std::wstring f(const std::filesystem::path& p) { return p.filename().wstring(); }'
expect 1 generic 'std::wstring f(const std::filesystem::path& p) { return p.generic_wstring(); }'
expect 0 narrow 'std::filesystem::path f(const std::string& s) { return std::filesystem::path(s) / "x"; }
std::size_t g(const std::filesystem::path& p) { return p.string().size() + p.u8string().size(); }
std::u16string h(const std::filesystem::path& p) { return p.u16string(); }'
exit $status
