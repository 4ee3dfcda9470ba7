#!/usr/bin/env bash
# testing/browser/install against a recording npm: it installs the pinned package with npm's cache in
# the folder it is given and leaves the home folder alone; with the package present it runs no npm.
# scripts/install-deps, every Debian package reported present, runs no npm at all.
#   install_test.sh <source root> <work folder>
set -euo pipefail
root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin" "$work/home" "$work/browser"
cp "$root/testing/browser/install" "$root/testing/browser/package.json" "$work/browser/"
cat >"$work/bin/npm" <<'NPM'
#!/bin/sh
echo "npm $* cache=${npm_config_cache:-} home=$HOME" >>"$NPM_LOG"
mkdir -p node_modules/playwright-core
node -e "const p=require('./package.json');require('fs').writeFileSync('node_modules/playwright-core/package.json',JSON.stringify({version:p.dependencies['playwright-core']}))"
NPM
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/npm" "$work/bin/dpkg-query"
export PATH="$work/bin:$PATH" HOME="$work/home" NPM_LOG="$work/npm.log"
fail() {
  echo "install_test: $*" >&2
  cat "$NPM_LOG" >&2 2>/dev/null || true
  exit 1
}

"$work/browser/install" "$work/cache" >/dev/null
grep -qx "npm ci --no-audit --no-fund --loglevel=error cache=$work/cache home=$HOME" "$NPM_LOG" ||
  fail "npm ci was not run with its cache in $work/cache"
"$work/browser/install" "$work/cache" | grep -q "present" || fail "the installed package is not seen"
[ "$(wc -l <"$NPM_LOG")" -eq 1 ] || fail "npm ran again with the package present"
[ -z "$(ls -A "$HOME")" ] || fail "the home folder was written: $(ls -A "$HOME")"

: >"$NPM_LOG"
"$root/scripts/install-deps" >"$work/install-deps.out" 2>&1 || fail "install-deps failed: $(cat "$work/install-deps.out")"
[ ! -s "$NPM_LOG" ] || fail "install-deps ran npm"
grep -q "browser tests" "$work/install-deps.out" && fail "install-deps installed the browser tests' packages"
echo "install_test: passed"
