#!/usr/bin/env bash
# Runs the whole test suite on another Debian release, as a new user of that release would:
# makes a fresh root of the release with debootstrap (from the Debian mirror this machine's apt
# uses), puts a clean clone of the committed tree in it, and there, as root in a chroot, runs
# scripts/install-deps.sh twice (the second run must install nothing) and then the command
# (by default the stages of the README's test command that another release can change,
# bash scripts/test.sh --release: the build, the suite, the sanitizers, install and package),
# with no network: only the package archive is reached, by install-deps.sh. Prints how long
# each stage took.
#
#   bash scripts/test-release.sh trixie                       # the suite on Debian 13
#   bash scripts/test-release.sh --keep trixie bash -c '...'  # another command; keep the root
#
# The root is made under .release-roots/ in the project (ignored by git); one left by an
# earlier run is unmounted and removed first, and this run's is removed at the end unless
# --keep is given. Needs root, debootstrap and chroot; reads nothing from the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
project=$(pwd -P)

keep=0
if [ "${1:-}" = --keep ]; then
  keep=1
  shift
fi
suite=${1:?usage: test-release.sh [--keep] <suite, e.g. trixie> [command...]}
shift
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(bash scripts/test.sh --release)
case $suite in *[!a-z]* | '') echo "not a release name: $suite" >&2; exit 2 ;; esac
[ "$(id -u)" -eq 0 ] || { echo "test-release.sh must run as root (debootstrap, chroot, mount)" >&2; exit 2; }

base=$project/.release-roots
root=$base/$suite
# One run at a time per root: a second would remove the first one's root under it.
mkdir -p "$base"
exec 9>"$base/$suite.lock"
flock -n 9 || { echo "another test-release.sh run is using $root" >&2; exit 1; }

timings=()
stage() {
  local name=$1
  shift
  echo "== $suite: $name"
  local start=$SECONDS
  "$@"
  timings+=("$(printf '%-36s %5d s' "$name" $((SECONDS - start)))")
}

# The Debian mirror and the security mirror this machine's apt is configured with, from its
# one-line (sources.list) or deb822 (*.sources) entries: the first "deb" entry of each kind.
read_mirrors() {
  local line uris="" suites="" types="" f
  mirror="" security=""
  take() {  # <types> <uri> <suites...>
    local t=$1 u=$2
    shift 2
    [[ " $t " == *" deb "* ]] || return 0
    if [[ " $* " == *-security* ]]; then
      [ -n "$security" ] || security=$u
    else
      [ -n "$mirror" ] || mirror=$u
    fi
  }
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    while read -r line; do
      line=${line%%#*}
      line=$(sed -E 's/\[[^]]*\]//' <<<"$line")
      # shellcheck disable=SC2086
      set -- $line
      [ $# -ge 3 ] && [ "$1" = deb ] && take deb "$2" "$3"
    done <"$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Stanzas are separated by blank lines.
    while IFS= read -r line || [ -n "$line" ]; do
      [[ $line =~ ^[[:space:]]*# ]] && continue
      if [[ -z ${line//[[:space:]]/} ]]; then
        # shellcheck disable=SC2086
        [ -n "$uris" ] && take "$types" ${uris%% *} $suites
        uris="" suites="" types=""
        continue
      fi
      case $line in
        Types:*) types=${line#Types:} ;;
        URIs:*) uris=$(echo ${line#URIs:}) ;;
        Suites:*) suites=${line#Suites:} ;;
      esac
    done < <(cat "$f"; echo)
  done
  [ -n "$mirror" ] || { echo "no Debian mirror found in this machine's apt sources" >&2; exit 1; }
}

# Unmounts everything mounted under the root, innermost first.
unmount_all() {
  local target
  [ -d "$root" ] || return 0
  while read -r target; do
    umount "$target" 2>/dev/null || umount -l "$target"
  done < <(findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1' | sort -r)
}

# Removes the root, only once nothing is mounted under it, staying on its file system.
remove_root() {
  unmount_all
  if findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1' | grep -q .; then
    echo "something is still mounted under $root; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

finish() {
  local status=$?
  unmount_all || true
  if [ $keep -eq 0 ]; then
    remove_root || true
  else
    echo "the root is kept: $root"
  fi
  if [ ${#timings[@]} -gt 0 ]; then
    echo "== $suite: time per stage:"
    printf '   %s\n' "${timings[@]}"
  fi
  exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

make_root() {
  remove_root
  debootstrap --variant=minbase "$suite" "$root" "$mirror"
  # Updates and security fixes, as an installed system of the release has them.
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    if [ -n "$security" ]; then echo "deb $security $suite-security main"; fi
  } >"$root/etc/apt/sources.list"
  # The machine's name resolution, for the mirror.
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

# What the tests need of a running system. Mounts are made private to the root (rslave), so
# nothing mounted in it reaches this machine's own /dev.
mount_system() {
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
}

# A clean clone of the committed tree: what a new user gets, without this checkout's build
# trees or uncommitted changes.
copy_tree() {
  git clone --quiet --no-hardlinks "$project" "$root/root/chimora"
  echo "tree: $(git -C "$root/root/chimora" log -1 --format='%h %s')"
}

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/chimora && "$@"' in-root "$@" </dev/null 9>&-
}

# The same in a network namespace of its own, with only a loopback device: the X servers and
# buses the suite starts listen on abstract sockets, which belong to the network namespace, so
# they would otherwise share this machine's and fail on a display number in use here. The
# suite needs no network.
in_root_offline() {
  export root
  export -f in_root
  unshare --net -- bash -c 'ip link set lo up 2>/dev/null || true; in_root "$@"' offline "$@"
}

# What is installed in the root: every package with its version, state and the time its files
# were last written (which a reinstall changes too), and the locales generated.
installed_state() {
  in_root dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Abbrev} ${db-fsys:Last-Modified}\n'
  in_root locale -a
}

# A second run must succeed and leave what is installed as it was: told by comparing the root's
# state before and after, not by what install-deps.sh prints.
install_again_installs_nothing() {
  local before after
  before=$(installed_state)
  in_root bash scripts/install-deps.sh
  after=$(installed_state)
  if ! diff <(echo "$before") <(echo "$after"); then
    echo "a second run of install-deps.sh changed what is installed (above)" >&2
    return 1
  fi
}

read_mirrors
echo "mirror: $mirror${security:+, security: $security}"
stage "make the root (debootstrap)" make_root
mount_system
stage "clone the tree" copy_tree
stage "install-deps.sh" in_root bash scripts/install-deps.sh
stage "install-deps.sh, again" install_again_installs_nothing
label="${command[*]}"
label=${label%%$'\n'*}
stage "${label:0:60}" in_root_offline "${command[@]}"
