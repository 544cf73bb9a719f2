#!/usr/bin/env bash
# Runs the tests as on a busy machine, to find those that lean on timing. Installs what is missing
# and builds the normal and the sanitizer builds, then for ROUNDS rounds (8 by default) runs both
# suites at the same time, each with as many jobs as there are processors, while the morning's
# end-to-end run goes on its own beside them. Prints every failing test of every round and their
# count; the status is 0 only when none failed. Slow: scripts/test.sh and CI leave it out.
#
# With --desktop, the tests that start a compositor or a shell (those ctest labels "desktop"), or
# those of them whose names match PATTERN, run ROUNDS times (20 by default) on two processors (0 and
# 1, or those --cpus names, as taskset reads them) beside two busy loops on the same processors, as
# a two-core machine runs them while it builds.
#
#     scripts/test-under-load.sh [ROUNDS]
#     scripts/test-under-load.sh --desktop [--cpus LIST] [ROUNDS [PATTERN]]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

desktop=false
cpus=0,1
while (($# > 0)); do
    case $1 in
    --desktop) desktop=true ;;
    --cpus)
        cpus=${2:-}
        # Without its list, it is left to be read as the rounds, and refused there.
        (($# > 1)) || break
        shift
        ;;
    *) break ;;
    esac
    shift
done
if $desktop; then rounds=${1:-20} most=2; else rounds=${1:-8} most=1; fi
pattern=${2:-}
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ && "$cpus" =~ ^[0-9]+([,-][0-9]+)*$ ]] || (($# > most)); then
    echo "usage: $0 [ROUNDS]" >&2
    echo "       $0 --desktop [--cpus LIST] [ROUNDS [PATTERN]]" >&2
    exit 2
fi
jobs=$(nproc)
morning='Main.AMorningOfWorkBesideARunningCodexTask*'

scripts/install-deps.sh packages.txt test-packages.txt
presets=(default sanitize)
$desktop && presets=(default)
for preset in "${presets[@]}"; do
    echo "== ${preset}: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

logs=build/under-load
rm -rf "$logs"
mkdir -p "$logs"

# The tests a ctest run names under "The following tests FAILED:", one a line.
failed_in() {
    sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]\+ - \(.*\)$/\1/p' "$1"
}

# Adds each test that the ctest log $1 names as failed to `failures`, after the words $2; or, where
# the run did not finish, says so.
note_failures() {
    local test
    while IFS= read -r test; do
        failures+=("$2: ${test}")
    done < <(failed_in "$1")
    if ! grep -q 'tests passed, 0 tests failed' "$1" && [[ -z "$(failed_in "$1")" ]]; then
        failures+=("$2: the tests did not finish, or none ran ($1)")
    fi
}

# Every failure and their count, the rounds run after the words $1; the status is 0 only when none
# failed.
summarise() {
    echo
    echo "== ${#failures[@]} failure(s) in ${rounds} round(s)$1; logs in ${logs}/"
    for failure in "${failures[@]}"; do
        echo "   ${failure}"
    done
    ((${#failures[@]} == 0))
}

pids=()
trap 'kill "${pids[@]}" 2>/dev/null; exit 130' INT TERM

failures=()
if $desktop; then
    busy=()
    # Each ends with this script, however it ends.
    for _ in 1 2; do
        # shellcheck disable=SC2016 # for the loop's own shell to expand
        taskset -c "$cpus" sh -c 'while kill -0 "$1" 2>/dev/null; do :; done' busy "$$" &
        busy+=($!)
    done
    trap 'kill "${busy[@]}" 2>/dev/null' EXIT
    trap 'kill "${pids[@]}" 2>/dev/null; exit 130' INT TERM
    for ((round = 1; round <= rounds; round++)); do
        log="$logs/${round}-desktop.log"
        taskset -c "$cpus" ctest --test-dir build/default -L '^desktop$' ${pattern:+-R "$pattern"} -j 2 \
            >"$log" 2>&1 &
        pids=($!)
        wait "${pids[0]}" || true
        before=${#failures[@]}
        note_failures "$log" "round ${round}"
        echo "== round ${round} of ${rounds}: $(grep -o '[0-9]*% tests passed, [0-9]* tests failed out of [0-9]*' "$log" || echo 'no summary')"
        for failure in "${failures[@]:before}"; do
            echo "   ${failure}"
        done
    done
    summarise " on processors ${cpus}"
    exit
fi
for ((round = 1; round <= rounds; round++)); do
    echo "== round ${round} of ${rounds}"
    before=${#failures[@]}
    pids=()
    ctest --preset default -j "$jobs" >"$logs/${round}-default.log" 2>&1 &
    pids+=($!)
    ctest --preset sanitize -j "$jobs" >"$logs/${round}-sanitize.log" 2>&1 &
    pids+=($!)
    # The test binary itself, not a third ctest in the default build's folder, which the suite
    # beside it is writing.
    timeout 120 build/default/tests/quillfen_desktop_tests --gtest_filter="$morning" \
        >"$logs/${round}-morning.log" 2>&1 &
    pids+=($!)
    for pid in "${pids[@]}"; do
        wait "$pid" || true
    done
    for run in default sanitize; do
        note_failures "$logs/${round}-${run}.log" "round ${round}, ${run}"
    done
    if ! grep -q '^\[  PASSED  \] 1 test\.' "$logs/${round}-morning.log"; then
        failures+=("round ${round}, morning alone: ${morning%\*} (${logs}/${round}-morning.log)")
    fi
    for failure in "${failures[@]:before}"; do
        echo "   ${failure}"
    done
done

summarise ""
