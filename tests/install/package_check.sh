#!/bin/sh
# The Debian package as a sysop meets it: scripts/package.sh builds it with
# the distribution's flags (here with warnings as errors), dpkg installs it,
# an unprivileged member of the lotrin group plays a game through the
# installed /usr/bin/lotrin-door (StateApart in statedir_test.cpp), and
# dpkg removes it and then purges it without a trace.
#
# The install, the game and the removal happen in a root of their own, so
# that this machine's package database, /usr, /etc and /var are never
# written: in a mount namespace of its own (unshare), this machine's root
# file system is the lower layer of an overlay whose upper layer is a tmpfs,
# and the check chroots into it. There dpkg, its database and every tool
# are this machine's as they are, and all that changes goes to the tmpfs,
# which goes with the namespace. A lotrin package this machine has is
# purged there first, so the check runs with one installed and leaves it
# as it was; it ends by comparing what dpkg and the user and group files
# say of lotrin with what they said at the start. It needs root, unshare
# and overlayfs (scripts/deps.sh package).
#   package_check.sh SOURCE_DIR BUILD_DIR INSTALL_TEST
set -u
user=lotrin-check
fail() {
  echo "FAIL: $*"
  exit 1
}
installed() {
  dpkg-query -W -f='${Status}\n' lotrin 2>/dev/null | grep -qv 'not-installed'
}

# In the check's root: install, play, remove, purge.
#   package_check.sh --cycle DEB BUILD_DIR INSTALL_TEST
if [ "${1:-}" = --cycle ]; then
  deb=$2
  build=$3
  install_test=$4
  [ "$(findmnt -n -o SOURCE,FSTYPE --target /)" = "lotrin-check overlay" ] ||
    fail "--cycle installs into the root it runs in: only the check's own"
  # A fresh machine's state: no lotrin, neither installed nor left behind.
  if installed; then
    dpkg -P lotrin >/dev/null || fail "cannot purge the lotrin installed before (in the check's root)"
    echo "purged lotrin in the check's root"
  fi
  rm -rf /var/lib/lotrin
  getent passwd "$user" >/dev/null && userdel "$user"

  apt-get install -s "$deb" >/dev/null || fail "apt cannot install $deb"
  dpkg -i "$deb" || fail "dpkg -i"
  files=$(dpkg -L lotrin)
  [ "$(command -v lotrin-door)" = /usr/bin/lotrin-door ] || fail "lotrin-door is not on the PATH"
  man -w 6 lotrin >/dev/null && man -w 8 lotrin-door >/dev/null || fail "man finds no pages"
  [ "$(stat -c '%a %U %G' /var/lib/lotrin)" = "2775 root lotrin" ] ||
    fail "/var/lib/lotrin is $(stat -c '%a %U %G' /var/lib/lotrin), not 2775 root lotrin"
  [ "$(stat -c '%a %U %G' /var/lib/lotrin/Lotrin.DTE)" = "664 root lotrin" ] ||
    fail "/var/lib/lotrin/Lotrin.DTE is $(stat -c '%a %U %G' /var/lib/lotrin/Lotrin.DTE)"
  cmp -s /var/lib/lotrin/Lotrin.DTE /usr/libexec/lotrin/Lotrin.DTE || fail "the date file is not the shipped one"
  writable=$(find /usr/libexec/lotrin /usr/bin/lotrin-door \( -perm /022 -o ! -user root \) -print)
  [ -z "$writable" ] || fail "writable for others under /usr: $writable"

  useradd --system --user-group --no-create-home --shell /usr/sbin/nologin --groups lotrin "$user" ||
    fail "useradd $user"
  LOTRIN_APART_WRAPPER=/usr/bin/lotrin-door LOTRIN_APART_DOOR_DIR=/usr/libexec/lotrin \
    LOTRIN_APART_STATE_DIR=/var/lib/lotrin LOTRIN_APART_USER=$user \
    "$install_test" --gtest_filter='StateApart.*' >"$build/package-game.log" 2>&1
  rc=$?
  grep -q '^\[  PASSED  \] 1 test' "$build/package-game.log" && ! grep -q '^\[  SKIPPED' "$build/package-game.log" &&
    [ $rc -eq 0 ] || { cat "$build/package-game.log"; fail "the game through the installed wrapper"; }
  echo "played a game as $user through /usr/bin/lotrin-door"

  # Root in a node directory of its own would write where the group may plant
  # links: the wrapper refuses before anything is written.
  nd=$(mktemp -d "${TMPDIR:-/tmp}/lotrin-rootnode.XXXXXX") || exit 1
  chmod 755 "$nd"
  out=$(/usr/bin/lotrin-door -l - "$nd" 1 2>&1)
  rc=$?
  rm -rf "$nd"
  [ $rc -eq 6 ] || fail "lotrin-door as root with /var/lib/lotrin ended with $rc: $out"
  case $out in
    *"refusing to run the door as root with its files in /var/lib/lotrin"*) ;;
    *) fail "lotrin-door as root says: $out" ;;
  esac

  dpkg -r lotrin || fail "dpkg -r"
  for f in $files; do
    [ -d "$f" ] && continue
    [ -e "$f" ] && fail "$f is left after dpkg -r"
  done
  [ ! -e /usr/libexec/lotrin ] || fail "/usr/libexec/lotrin is left after dpkg -r"
  [ -f /var/lib/lotrin/Lotrin.TRN ] || fail "dpkg -r took the day files too"
  dpkg -P lotrin || fail "dpkg -P"
  [ ! -e /var/lib/lotrin ] || fail "/var/lib/lotrin is left after dpkg -P"
  installed && fail "dpkg still knows lotrin"
  exit 0
fi

# In the new mount namespace: the overlay on the scratch directory, the
# kernel's file systems and the check's own directories in it (those on
# another file system than the root's are not in the overlay's lower
# layer; the build directory is this machine's, so that the game's log
# stays), then the cycle in a chroot.
#   package_check.sh --root SCRATCH DEB BUILD_DIR INSTALL_TEST SOURCE_DIR
if [ "${1:-}" = --root ]; then
  scratch=$2
  deb=$3
  build=$4
  install_test=$5
  src=$6
  root=$scratch/root
  mount -t tmpfs -o mode=700 lotrin-check "$scratch" || fail "cannot mount a tmpfs on $scratch"
  mkdir "$scratch/upper" "$scratch/work" "$root" || fail "mkdir in $scratch"
  mount -t overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" lotrin-check "$root" ||
    fail "cannot mount an overlay of / on $root"
  mount --rbind /dev "$root/dev" && mount --bind /proc "$root/proc" && mount --bind /sys "$root/sys" ||
    fail "cannot mount /dev, /proc and /sys in $root"
  for path in "$src" "$install_test" "${TMPDIR:-/tmp}"; do
    at=$(findmnt -n -o TARGET --target "$path") || fail "no mount holds $path"
    [ "$at" = / ] && continue
    mkdir -p "$root$at" && mount --bind "$at" "$root$at" || fail "cannot mount $at in $root"
  done
  mount --bind "$build" "$root$build" || fail "cannot mount $build in $root"
  exec chroot "$root" /bin/sh "$src/tests/install/package_check.sh" --cycle "$deb" "$build" "$install_test"
fi

src=$(cd "$1" && pwd) || exit 1
build=$2
install_test=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the package check installs the package and needs root"
  exit 0
fi
command -v unshare >/dev/null && command -v findmnt >/dev/null ||
  fail "unshare and findmnt are needed (util-linux)"

log=$(mktemp "${TMPDIR:-/tmp}/lotrin-package.XXXXXX") || exit 1
"$src/scripts/package.sh" "$build" -DLOTRIN_WERROR=ON >"$log" 2>&1 ||
  { tail -n 40 "$log"; rm -f "$log"; fail "building the package"; }
deb=$(tail -n 1 "$log")
rm -f "$log"
[ -f "$deb" ] || fail "no package made"
case $(basename "$deb") in lotrin_*.deb) ;; *) fail "the package is named $deb" ;; esac
build=$(cd "$build" && pwd) || exit 1
deb=$build/$(basename "$deb")
install_test=$(cd "$(dirname "$install_test")" && pwd)/$(basename "$install_test")
echo "built $deb"

# Everything the package holds is under /usr; the door's changing files are
# not among them.
list=$(dpkg-deb --fsys-tarfile "$deb" | tar -t) || fail "cannot list the package"
outside=$(printf '%s\n' "$list" | grep -v -e '^\./$' -e '^\./usr/')
[ -z "$outside" ] || fail "files outside /usr: $outside"
for f in usr/bin/lotrin-door usr/bin/lotrin-scores usr/bin/lotrin-spy \
  usr/share/lotrin/lotrin-scores.schema.json usr/sbin/lotrin-serial usr/libexec/lotrin/lotrin \
  usr/libexec/lotrin/Lotrin.ANS usr/libexec/lotrin/Lotrin.ASC usr/libexec/lotrin/Lotrin.Hlp \
  usr/libexec/lotrin/Lotrin.DTE usr/share/man/man6/lotrin.6.gz usr/share/man/man8/lotrin-door.8.gz \
  usr/share/man/man1/lotrin-spy.1.gz; do
  printf '%s\n' "$list" | grep -qx "\./$f" || fail "the package lacks /$f"
done

# What this machine says of lotrin: its package and the files dpkg lists
# for it, and the check's user and the package's group.
machine() {
  dpkg-query -W -f='${Package} ${Version} ${Status}\n' lotrin 2>&1
  dpkg -L lotrin 2>&1
  getent passwd "$user"
  getent group lotrin
}
before=$(machine)
if installed; then
  echo "this machine has lotrin ($(dpkg-query -W -f='${Version}, ${Status}' lotrin)):" \
    "the check's root purges its own copy of it"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lotrin-root.XXXXXX") || exit 1
unshare --mount --propagation private -- \
  sh "$src/tests/install/package_check.sh" --root "$scratch" "$deb" "$build" "$install_test" "$src"
rc=$?
rmdir "$scratch" || echo "FAIL: $scratch is left"
after=$(machine)
[ "$after" = "$before" ] || {
  printf 'before:\n%s\nafter:\n%s\n' "$before" "$after"
  fail "this machine's lotrin package, user or group changed"
}
[ $rc -eq 0 ] || exit 1
echo "ok: the package builds without warnings, installs, plays and goes; this machine's packages are as they were"
