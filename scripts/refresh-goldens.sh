#!/usr/bin/env bash
# Rewrites the golden transcripts and files of the end-to-end cases from the
# current build.  Review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build
cd build && UFM_REFRESH_GOLDEN=1 ctest -R '^e2e\.' --output-on-failure
