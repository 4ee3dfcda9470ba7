# Sourced by scripts/run: the user's folder of loopback-address locks below a base folder (/tmp), as
# the tests keep it (qvrtest/loopbacklocks.h): <base>/qvr-loopback-locks-<uid>, this user's alone
# (mode 0700, not a link). Prints the folder; fails, saying why, for a folder another user made.
loopback_lock_folder() {
  local locks="$1/qvr-loopback-locks-$(id -u)"
  mkdir -m 700 "$locks" 2>/dev/null || true
  if [ -L "$locks" ] || [ ! -d "$locks" ] || [ "$(stat -c %u "$locks")" != "$(id -u)" ] ||
    [ "$(( 0$(stat -c %a "$locks") & 077 ))" != 0 ]; then
    echo "$locks is not this user's own private folder; remove it" >&2
    return 1
  fi
  printf '%s\n' "$locks"
}

# Opens the lock file of that name in the folder as descriptor 9 (made when missing, never
# truncated); fails for a link.
loopback_lock_open() {
  if [ -L "$1/$2" ]; then
    echo "$1/$2 is a link; remove it" >&2
    return 1
  fi
  exec 9>>"$1/$2"
}
