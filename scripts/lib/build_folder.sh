# Sourced by scripts/build and scripts/test, with ROOT and BUILD set: the build folder's owner.
# Root running them in a clone of another user (su -c, sudo) gives what it left in build/ to the
# clone's owner, as setup does with vendor/; otherwise the owner's next build fails on ninja's log.

give_build_to_clone_owner() {
  [[ "$(id -u)" == 0 && -e "$BUILD" ]] || return 0
  # A build folder elsewhere (PAGIX_BUILD_DIR) is not the clone's to claim.
  case "$(cd "$BUILD" && pwd -P)/" in "$(cd "$ROOT" && pwd -P)"/*) ;; *) return 0 ;; esac
  local uid
  uid="$(stat -c %u "$ROOT")"
  [[ "$uid" != 0 ]] || return 0
  chown -R -h "$uid:$(stat -c %g "$ROOT")" "$BUILD" ||
    echo "$1: could not give $BUILD to the clone's owner (uid $uid); as root: chown -R $uid: $BUILD" >&2
}

# Stops before a build that would fail: something in the folder is someone else's (usually root's,
# from a build as root before this rule) and not writable by this user.
require_writable_build() {
  [[ "$(id -u)" != 0 && -e "$BUILD" ]] || return 0
  local foreign me
  foreign="$(find "$BUILD" ! -user "$(id -u)" ! -writable -print -quit 2>/dev/null || true)"
  [[ -n "$foreign" ]] || return 0
  me="$(id -un)"
  echo "$1: $foreign belongs to $(stat -c %U "$foreign"), not to you ($me), and you may not write there, so the build cannot run." >&2
  echo "$1: give the build folder back to you as root, then run your command again:" >&2
  echo "$1:   su -c 'chown -R $me: $BUILD'" >&2
  exit 1
}
