#!/bin/sh
# Prints the environment that the sanitizer build's programs run with, as
# NAME=value words for `env` or a make recipe: halt at the first report, print the
# stack, and apply the suppressions of this folder (system libraries only).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
echo "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:suppressions=$here/asan.supp"
echo "LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0"
echo "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$here/ubsan.supp"
