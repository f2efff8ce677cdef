# Sourced by the packaging tests: the folders of a run and its check lines.
#   source checks.sh NAME BUILD_FOLDER ARTEFACT_FOLDER
# sets root (the checkout), build, artefacts, work (a fresh BUILD/packaging/NAME)
# and gives pass, fail, check (its command's output goes to $work/log) and
# summary (the counts; fails when a check failed).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${2:?usage: $1 BUILD_FOLDER ARTEFACT_FOLDER}")
artefacts=$(realpath "${3:?usage: $1 BUILD_FOLDER ARTEFACT_FOLDER}")
work=$build/packaging/$1
rm -rf "$work"; mkdir -p "$work"

passed=0 failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }
check() { local name=$1; shift; if "$@" >>"$work/log" 2>&1; then pass "$name"; else fail "$name" "see $work/log"; fi; }
summary() { echo "$(basename "$work"): $passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
