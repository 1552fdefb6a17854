#!/bin/bash
# Kills a list save with SIGKILL again and again and checks that the list is
# always the old or the new file and that no temporary file outlives the
# next start or save. Usage: tools/kill-during-save.sh [build folder] [kills] [entries]
set -euo pipefail
build=${1:-build}
export TAVREL32_KILL_REPEATS=${2:-100}
export TAVREL32_KILL_ENTRIES=${3:-200000}
exec "$build/tests/list/list_tests" --gtest_filter='ListSaveCrash.SigkillLeavesOldOrNewAndNoStaleFile'
