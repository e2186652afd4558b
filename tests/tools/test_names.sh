#!/bin/sh
# Every parameterised case prints as words, so a failure and ctest's list say which case broke.
# $1: the test binary
dumps=$("$1" --gtest_list_tests | grep -E 'GetParam\(\) = [0-9]+-byte object')
[ -z "$dumps" ] && exit 0
echo "these cases print as bytes; give their parameter type a PrintTo:" >&2
echo "$dumps" >&2
exit 1
