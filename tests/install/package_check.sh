#!/bin/sh
# The Debian package as a sysop meets it: scripts/package.sh builds it with
# the distribution's flags (here with warnings as errors), dpkg installs it,
# an unprivileged member of the lotrin group plays a game through the
# installed /usr/bin/lotrin-door (StateApart in statedir_test.cpp), and
# dpkg removes it and then purges it without a trace. It installs into
# this machine's /usr, so it needs root, and a machine without lotrin.
#   package_check.sh SOURCE_DIR BUILD_DIR INSTALL_TEST
set -u
src=$1
build=$2
install_test=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the package check installs the package and needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}\n' lotrin 2>/dev/null | grep -qv 'not-installed'; then
  echo "FAIL: a lotrin package is installed already; remove it first (dpkg -P lotrin)"
  exit 1
fi

user=lotrin-check
fail() {
  echo "FAIL: $*"
  exit 1
}
cleanup() {
  dpkg -P lotrin >/dev/null 2>&1
  getent passwd "$user" >/dev/null && userdel "$user"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

log=$(mktemp "${TMPDIR:-/tmp}/lotrin-package.XXXXXX") || exit 1
"$src/scripts/package.sh" "$build" -DLOTRIN_WERROR=ON >"$log" 2>&1 ||
  { tail -n 40 "$log"; rm -f "$log"; fail "building the package"; }
deb=$(tail -n 1 "$log")
rm -f "$log"
[ -f "$deb" ] || fail "no package made"
case $(basename "$deb") in lotrin_*.deb) ;; *) fail "the package is named $deb" ;; esac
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

getent passwd "$user" >/dev/null && userdel "$user"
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
dpkg-query -W -f='${Status}\n' lotrin 2>/dev/null | grep -qv 'not-installed' && fail "dpkg still knows lotrin"
echo "ok: the package builds without warnings, installs, plays and goes"
