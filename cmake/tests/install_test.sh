#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the product from it: the daemon
# with its installed settings and services (the test adds only its port, the stand-in
# backup server with one user, and its access and proxy lines), a call to the daemon, and okuc
# listing the users of the stand-in through it.
# Use: install_test.sh <build directory> <source directory>
set -euo pipefail
build=$1
src=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/okuinstall.XXXXXX")
daemon=
cleanup() {
  [ -z "$daemon" ] || kill -TERM "$daemon" 2>/dev/null || true
  [ -z "$daemon" ] || wait "$daemon" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ ! -f "$prefix/log/okumend.lg1" ] || tail -20 "$prefix/log/okumend.lg1" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/okumend bin/okuadmin bin/okupsys bin/okuc bin/xokumen bin/nlpprobe bin/okuboot \
  lang/oku_dsp_msg_EN.lang lang/oku_dsp_msg_FR.lang lang/oku_dsp_msg_DE.lang okuc/okucgb.hlp okuc/okucgb.ihl \
  gui/gui.rsc gui/gui.prf xokumen/xokumen.rsc etc/okumend.cfg etc/services; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for d in etc/plugin log tmp okuboot okumend/okufs; do
  [ -d "$prefix/$d" ] || fail "directory $d is not installed"
done
[ "$(stat -c %a "$prefix/etc/okumend.cfg")" = 644 ] || fail "etc/okumend.cfg has mode $(stat -c %a "$prefix/etc/okumend.cfg")"
grep -qx 'OKUADMIN okuadmin okuadmin' "$prefix/etc/services" || fail "the services file lacks OKUADMIN"
grep -qx 'PORT_NUMBER "617"' "$prefix/etc/okumend.cfg" || fail "the default settings lack the port"

# The run's own additions.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
sed -i "s/^PORT_NUMBER .*/PORT_NUMBER \"$port\"/" "$prefix/etc/okumend.cfg"
printf 'NLP_NODAEMON "1"\nADMINSERVER "localhost"\n' >> "$prefix/etc/okumend.cfg"
ln -s "$build/standins/backup_server/backup_standin" "$prefix/bin/backup_standin"
echo "OKUTRANS backup_standin backup_standin -dir=$prefix/standin" >> "$prefix/etc/services"
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then hosts='localhost[1]'; else hosts=localhost; fi
echo "* x ALLOW $hosts $user" > "$prefix/etc/auth.cfg"
echo "localhost, $user $user" > "$prefix/etc/proxy.cfg"
salt_char() { sed -n "s/.*$1 = '\(.\)'.*/\1/p" "$src/client/passwd_salt.h"; }
salt="$(salt_char OKU_SALT_FIRST)$(salt_char OKU_SALT_SECOND)"
value=$(SALT="$salt" perl -e 'print crypt("secret", $ENV{SALT})')
mkdir -p "$prefix/standin"
printf 'ITEM\t{\n\t"NAME"\t"admin"\n\t"ROLE"\t"administrator"\n\t"PASSWORD"\t"%s"\n}\n\n' "$value" > "$prefix/standin/users"
printf 'LOGIN="admin"\nPASSWORD="secret"\nNODE="127.0.0.1"\nPORTNUM="%s"\n' "$port" > "$prefix/okuc/okuc.param"

run_env=(OKUMEN_DIR="$prefix" OKUMEND_DIR="$prefix/etc" HOME="$prefix/home" NLHOME="$prefix/home" TMPDIR="$prefix/tmp")
env "${run_env[@]}" "$prefix/bin/okumend" start &
daemon=$!
for _ in $(seq 1 200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$daemon" 2>/dev/null || fail "okumend ended at its start"
  sleep 0.05
done
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "okumend does not listen on port $port"

out=$(env "${run_env[@]}" "$prefix/bin/okuc" -pref "$prefix/okuc/okuc.param" -user -list -Fname 2>&1) ||
  fail "okuc -user -list exited $?: $out"
grep -qw admin <<< "$out" || fail "okuc -user -list printed no user admin: $out"
echo "installed tree $prefix: okumend on port $port, okuc -user -list: $out"
