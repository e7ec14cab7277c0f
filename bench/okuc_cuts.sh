#!/bin/sh
# Connection recovery at the default settings, end to end: okuc lists (even seeds)
# or deletes (odd seeds) 5,000 tapes of the stand-in under a real daemon through a
# relay that cuts the connection up to 8 times per run; a seed is recovered when
# okuc's output, status and the requests the stand-in received are those of an
# uncut run. Prints the seeds tried, recovered and failed.
#
#   bench/okuc_cuts.sh <build dir> [seeds, default 200] [first seed, default 1] [parallel runs, default 3]
#
# OKU_SWEEP_HOLD=<bytes> lets the relay hold that much per direction (4096 by
# default: a routed path holds next to nothing beyond the endpoints' buffers).
set -eu
build=${1:?build directory}
seeds=${2:-200}
first=${3:-1}
jobs=${4:-3}
prog="$build/cmdline/nlp_okuc_relay_test"
[ -x "$prog" ] || { echo "no $prog: build the target nlp_okuc_relay_test" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
share=$(( (seeds + jobs - 1) / jobs ))
k=0
while [ $k -lt "$jobs" ]; do
  from=$(( first + k * share ))
  n=$share
  [ $(( k * share + n )) -gt "$seeds" ] && n=$(( seeds - k * share ))
  if [ "$n" -gt 0 ]; then
    OKU_SWEEP_FIRST=$from OKU_SWEEP_COUNT=$n ASAN_OPTIONS=detect_leaks=0 \
      "$prog" --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_SeedSweep' >"$out/$k.log" 2>&1 &
  fi
  k=$(( k + 1 ))
done
wait
grep -h "FAILED:" "$out"/*.log || true
grep -h "^SWEEP " "$out"/*.log | awk '{ t += $4; r += $6; f += $8; c += $10 }
  END { printf "seeds tried %d, recovered %d, failed %d (cuts %d)\n", t, r, f, c }'
