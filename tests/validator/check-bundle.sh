#!/bin/sh
# Runs the VST 3 SDK's validator (extensive suite) on the bundle. The one accepted
# failure: bypass is not part of the saved state, so the check that restores a state
# and compares bypass reports it out of sync. Any other error fails.
# An optional third argument runs the validator (wine for the Windows one).
validator=$1
bundle=$2
runner=${3:-}
if [ ! -f "$validator" ] || { [ -z "$runner" ] && [ ! -x "$validator" ]; }; then
    echo "skipped: no validator at $validator"
    exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
$runner "$validator" -e "$bundle" >"$log" 2>&1
status=$?
result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -n 1)
if [ -z "$result" ]; then
    cat "$log"
    echo "the validator printed no result (exit $status)"
    exit 1
fi
echo "$result"
unexpected=$(grep 'ERROR' "$log" | grep -v 'bypass parameter is not in sync')
failed=$(echo "$result" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
if [ -n "$unexpected" ] || [ "$failed" -gt 1 ]; then
    grep -B 5 'ERROR' "$log"
    echo "unexpected validator failures"
    exit 1
fi
exit 0
