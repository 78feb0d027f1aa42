# Sourced by the bench/*.sh comparisons after `set -euo pipefail`.
# bench_program NAME [BUILD]: moves to the repository's top, sets `build`
# (BUILD, default build/release) and `bin` (the Google Benchmark program
# NAME in it, built first when it is missing), and makes the folder `work`,
# removed when the script ends.
bench_program() {
  cd "$(dirname "$0")/.."
  build="${2:-build/release}"
  bin="$build/bench/$1"
  if [ ! -x "$bin" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j 8 --target "$1"
  fi
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
}
