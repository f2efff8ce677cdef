#!/bin/sh
# private-shm.sh CMD [ARG...]
# Runs CMD with a /dev/shm of its own: a fresh tmpfs in a private mount
# namespace, so that tests that make POSIX shared objects never touch the
# machine's. Exits 77 (a skip for CTest) when such a namespace is not allowed.
if [ "$#" -eq 0 ]; then
  echo "usage: $0 CMD [ARG...]" >&2
  exit 2
fi
# shellcheck disable=SC2016  # $@ is expanded by the inner shell
inner='mount -t tmpfs -o mode=1777 tmpfs /dev/shm || exit 77; exec "$@"'
if unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private sh -c "$inner" private-shm "$@"
fi
# Not root: a user namespace may still allow the mount.
if unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
  exec unshare --user --map-root-user --mount --propagation private sh -c "$inner" private-shm "$@"
fi
echo "private-shm.sh: no private mount namespace here; skipped" >&2
exit 77
