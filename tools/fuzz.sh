#!/usr/bin/env bash
# Builds the libFuzzer target with clang (in build-fuzz, with ASan and UBSan) and fuzzes
# Form1 for the given number of seconds (default 600), starting from the kept corpus.
# New inputs go to build-fuzz/corpus; an input that breaks a check is saved in
# build-fuzz/findings/ and ends the run. FUZZ_JOBS=N runs N fuzzing processes.
# Usage: tools/fuzz.sh [seconds] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build test fuzz
seconds=${1:-600}
shift || true

# The newest clang whose libFuzzer runtime is installed, C and C++ of one version.
version=
for candidate in $(compgen -G '/usr/bin/clang++-[0-9]*' | sed 's/.*-//' | sort -rn); do
    if compgen -G "/usr/lib/llvm-$candidate/lib/clang/*/lib/linux/libclang_rt.fuzzer-$(uname -m).a" >/dev/null; then
        version=$candidate
        break
    fi
done
[[ -n "$version" ]] || { echo "fuzz.sh: no clang with its libFuzzer runtime is installed" >&2; exit 1; }

CC=clang-$version CXX=clang++-$version cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDISPLAYTEST_TESTS=ON -DDISPLAYTEST_SANITIZE=ON -DDISPLAYTEST_FUZZ=ON
cmake --build build-fuzz --target form_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/findings
parallel=()
[[ -n "${FUZZ_JOBS:-}" ]] && parallel=(-fork="$FUZZ_JOBS")
# An 8192x8192 canvas is 256 MiB, and the fuzzer keeps up to three at once on two hosts.
exec build-fuzz/tests/fuzz/form_fuzzer build-fuzz/corpus tests/fuzz/corpus -max_total_time="$seconds" \
    -rss_limit_mb=6144 -malloc_limit_mb=1024 -max_len=512 -timeout=60 \
    -artifact_prefix=build-fuzz/findings/ "${parallel[@]}" "$@"
