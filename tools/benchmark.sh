#!/usr/bin/env bash
# The benchmark: builds what it needs, then prints each figure of the install's performance
# beside its floor, measured in this same run under Wine, and writes them to docs/benchmark.md.
#   - ZipExtractAll on a generated archive (2,000 files in 40 folders, ~210 MB unpacked) and on
#     the carried archive, against a floor loop of zlib inflate and one create, write, set-time
#     and close per file (tests/bench/zip_bench.cpp); the medians of several runs.
#   - The real setup.exe on a virtual display (tests/bench/install_bench.py): from the install
#     click to the finished window, less the pauses it makes on purpose (also without Wine's
#     menu builder, which Wine's shell starts for every shortcut saved); its peak private memory
#     above the same program idle with its window shown, beside the private memory that Wine
#     keeps for the two threads the install starts (tests/bench/thread_memory.cpp).
#   - The same install with a carried archive of about 200 MB (the build's own 17 files and 200 MiB
#     of noise, made once by tools/make-large-carried-archive.py into the build's bench folder
#     and carried by a setup.exe built in build/bench-large from the same preset's settings):
#     the longest the window goes without answering a message (tests/bench/answer_probe.cpp
#     asks it every 10 ms), whether it can be dragged to another place, painting, while the
#     archive is extracted, and its peak private memory above idle
#     (tests/bench/responsive_install_bench.py).
#   - The size of the product's win32 setup.exe beyond the carried archive.
#   - The update's download (HttpDownloadFile with the update's bounds) of a 256 MiB body that a
#     loopback tools/update_service.py sends without a length, against a floor: WinINet's own
#     synchronous InternetReadFile of the same body in 64 KiB pieces into a file
#     (tests/bench/download_bench.cpp, the two in turns), on the 64-bit build and on the 32-bit
#     one; and curl's fetch of it beside them.
# Not a test: nothing here fails on a figure. SETUP_BENCH_PRESET picks the build that the
# extraction and install figures run on (win64, the default, or win32-test); SETUP_BENCH_RUNS
# the extraction runs (default 5), SETUP_BENCH_INSTALL_RUNS the install runs (default 3),
# SETUP_BENCH_DOWNLOAD_RUNS the download runs (default 3), SETUP_BENCH_DOWNLOAD_PRESETS the builds
# whose download is timed (default "win64 win32-test"). SETUP_BENCH_ONLY=download times the
# download alone and writes only its section of docs/benchmark.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
preset=${SETUP_BENCH_PRESET:-win64}
runs=${SETUP_BENCH_RUNS:-5}
install_runs=${SETUP_BENCH_INSTALL_RUNS:-3}
download_runs=${SETUP_BENCH_DOWNLOAD_RUNS:-3}
download_presets=${SETUP_BENCH_DOWNLOAD_PRESETS:-win64 win32-test}
download_mib=256

build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" >/dev/null; }
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
field() { sed -n "s/.*[ ]$1=\([^ ]*\).*/\1/p" <<<"$2"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The download's section of docs/benchmark.md: the setup's download and the floor, in turns, on
# each build, then curl, all from one service; the load before and after.
download_section() {
  local dir=$root/build/bench-download body service_pid port url p line curl_times=() t rows=""
  mkdir -p "$dir"
  body=$dir/body-$download_mib.bin
  [ -s "$body" ] || head -c $((download_mib << 20)) /dev/urandom >"$body"
  for p in $download_presets; do
    echo "building $p ..." >&2
    build "$p"
  done
  local load_before load_after
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  python3 tools/update_service.py --archive "body=$body" --no-length --max-requests 1000 --idle-timeout 900 \
    >"$dir/service.out" 2>"$dir/service.err" &
  service_pid=$!
  for _ in $(seq 100); do [ -s "$dir/service.out" ] && break; sleep 0.1; done
  port=$(head -1 "$dir/service.out")
  url=http://127.0.0.1:$port/archives/body
  for p in $download_presets; do
    echo "timing the $p download beside the floor ($download_runs runs each) ..." >&2
    line=$(bash tools/wine-run.sh --prefix "$root/build/$p/wineprefix" "$root/build/$p/download_bench.exe" "$url" \
      "$(windows "$dir/work-$p")" "$download_runs" | tr -d '\r')
    rows+="| the update's download, $p build, $download_mib MiB sent without a length | $(field setup_ms "$line") ms | $(field floor_ms "$line") ms (WinINet's synchronous read in 64 KiB pieces) | $(field ratio "$line")x |"$'\n'
  done
  for _ in $(seq "$download_runs"); do
    t=$(curl -s -o "$dir/curl.bin" -w '%{time_total}' "$url")
    curl_times+=("$(awk -v t="$t" 'BEGIN { printf "%.1f", t * 1000 }')")
  done
  rm -f "$dir/curl.bin"
  kill "$service_pid" 2>/dev/null || true
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  rows+="| curl's fetch of the same body, on Linux | $(printf '%s\n' "${curl_times[@]}" | median) ms | - | - |"
  cat <<SECTION
## The update's download

$(date -u '+%Y-%m-%d %H:%M UTC'), load average $load_before before and $load_after after (the
machine is shared: the setup's download and the floor run in turns, so that both see the same
load). The medians of $download_runs runs each, under $(wine --version 2>/dev/null || echo Wine);
the 32-bit build runs under the emulator where the machine runs no 32-bit programs itself.

| figure | measured | floor | ratio |
|---|---|---|---|
$rows
SECTION
}

if [ "${SETUP_BENCH_ONLY:-}" = download ]; then
  section=$(download_section)
  echo "$section"
  # Only the download's section of the figures is written anew.
  python3 - docs/benchmark.md "$section" <<'PY'
import sys
path, section = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8") as f:
    head = f.read().split("\n## The update's download\n")[0].rstrip("\n")
with open(path, "w", encoding="utf-8") as f:
    f.write(head + "\n\n" + section.rstrip("\n") + "\n")
PY
  echo "written to docs/benchmark.md" >&2
  exit 0
fi
echo "building $preset and win32 ..." >&2
build "$preset"
build win32
build_dir=$root/build/$preset
load=$(cut -d' ' -f1-3 /proc/loadavg)

bench_dir=$build_dir/bench
mkdir -p "$bench_dir"
big=$bench_dir/big-archive.zip
if [ ! -s "$big" ] || [ "$root/tools/make-bench-archive.py" -nt "$big" ]; then
  echo "making the 2,000-file archive ..." >&2
  python3 tools/make-bench-archive.py "$big.part" && mv "$big.part" "$big"
fi
# The archive a build carries: its CARRIED_ARCHIVE setting, or the sample it made.
carried_of() {
  local named
  named=$(sed -n 's/^CARRIED_ARCHIVE:[A-Z]*=//p' "$1/CMakeCache.txt")
  [ -n "$named" ] && realpath "$named" || echo "$1/sample-archive/sample-archive.zip"
}
carried=$(carried_of "$build_dir")

# The large carried archive holds this build's own tool files, so it is made anew with them.
large=$bench_dir/large-carried.zip
if [ ! -s "$large" ] || [ "$root/tools/make-large-carried-archive.py" -nt "$large" ] || [ "$carried" -nt "$large" ]; then
  echo "making the large carried archive ..." >&2
  python3 tools/make-large-carried-archive.py "$carried" "$large.part" && mv "$large.part" "$large"
fi
large_build=$root/build/bench-large
[ "$preset" = win64 ] || large_build=$large_build-$preset
echo "building the setup that carries it ..." >&2
cmake --preset "$preset" -B "$large_build" -DCARRIED_ARCHIVE="$large" >/dev/null
cmake --build "$large_build" --target setup >/dev/null

wine_run() { bash tools/wine-run.sh --prefix "$build_dir/wineprefix" "$@"; }

. tools/display.sh
ensure_display

echo "timing the extraction ($runs runs each) ..." >&2
zip_big=$(wine_run "$build_dir/zip_bench.exe" big "$(windows "$big")" "$(windows "$bench_dir/work")" "$runs" | tr -d '\r')
zip_carried=$(wine_run "$build_dir/zip_bench.exe" carried "$(windows "$carried")" "$(windows "$bench_dir/work")" \
  $((runs * 4)) | tr -d '\r')
echo "timing the install ($install_runs runs) ..." >&2
install=$(python3 tests/bench/install_bench.py --build "$build_dir" --source "$root" --runs "$install_runs")
threads=$(wine_run "$build_dir/thread_memory.exe" | tr -d '\r')
echo "installing with the large carried archive ($install_runs runs) ..." >&2
large_install=$(python3 tests/bench/responsive_install_bench.py --build "$build_dir" --source "$root" \
  --setup "$large_build/setup.exe" --archive "$large" --runs "$install_runs")

product=$root/build/win32/setup.exe
carried32=$(carried_of "$root/build/win32")
exe_bytes=$(stat -c %s "$product")
beyond=$((exe_bytes - $(stat -c %s "$carried32")))
debug_sections=$(python3 tools/pe_sections.py "$product" --debug)

click=$(grep '^install_click ' <<<"$install")
bare_click=$(grep '^install_click_without_menu_builder ' <<<"$install")
memory=$(grep '^install_memory' <<<"$install")
large_answers=$(grep '^large_archive_answers' <<<"$large_install")
large_move=$(grep '^large_archive_move' <<<"$large_install")
large_memory=$(grep '^large_archive_memory' <<<"$large_install")
mib() { awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

table=$(cat <<EOF
| figure | measured | floor | ratio |
|---|---|---|---|
| ZipExtractAll, $(field entries "$zip_big") entries, $(field bytes "$zip_big") bytes unpacked | $(field extract_ms "$zip_big") ms | $(field floor_ms "$zip_big") ms | $(field ratio "$zip_big")x |
| ZipExtractAll, the carried archive ($(field entries "$zip_carried") entries) | $(field extract_ms "$zip_carried") ms | $(field floor_ms "$zip_carried") ms | $(field ratio "$zip_carried")x |
| install click to the finished window | $(field click_to_finish_ms "$click") ms | $(field pauses_ms "$click") ms of pauses | +$(field beyond_pauses_ms "$click") ms |
| the same, Wine's menu builder taken out of the prefix | $(field click_to_finish_ms "$bare_click") ms | $(field pauses_ms "$bare_click") ms of pauses | +$(field beyond_pauses_ms "$bare_click") ms |
| peak private memory of the install | $(mib "$(field peak_private_bytes "$memory")") | $(mib "$(field idle_private_bytes "$memory")") idle | +$(mib "$(field above_idle_bytes "$memory")") |
| the same, less what Wine keeps for the install's two threads ($(mib "$(field held_bytes "$threads")")) | $(mib "$(( $(field peak_private_bytes "$memory") - $(field held_bytes "$threads") ))") | $(mib "$(field idle_private_bytes "$memory")") idle | +$(mib "$(( $(field above_idle_bytes "$memory") - $(field held_bytes "$threads") ))") |
| longest time between two of the window's answers, click to finish, $(mib "$(field archive_bytes "$large_answers")") carried archive | $(field longest_gap_ms "$large_answers") ms ($(field longest_gap_archive_ms "$large_answers") ms while the archive is written and extracted; worst run $(field worst_gap_ms "$large_answers") ms) | - | - |
| the window dragged and painting while the $(mib "$(field archive_bytes "$large_answers")") archive is extracted | $(field moved "$large_move") ($(field moved_runs "$large_move") of $(field runs "$large_move") runs) | - | - |
| peak private memory of the install, $(mib "$(field archive_bytes "$large_answers")") carried archive | $(mib "$(field peak_private_bytes "$large_memory")") | $(mib "$(field idle_private_bytes "$large_memory")") idle | +$(mib "$(field above_idle_bytes "$large_memory")") (the ordinary install: +$(mib "$(field above_idle_bytes "$memory")")) |
| win32 setup.exe beyond the carried archive | $(mib "$beyond") ($beyond bytes; debug sections: ${debug_sections:-none}) | - | - |
EOF
)

download=$(download_section)

echo
echo "$table"
echo
echo "$download"

cat > docs/benchmark.md <<EOF
# Benchmark

The latest figures of \`tools/benchmark.sh\` (see the README): $(date -u '+%Y-%m-%d %H:%M UTC'),
$(nproc) cores (load average $load at the start), the $preset build under
$(wine --version 2>/dev/null || echo Wine). Extraction: the median of $runs runs (the carried archive:
$((runs * 4))); install: the median of $install_runs timed runs and of $install_runs runs watched by
the memory probe (whose walks slow the program, so the timed runs go unwatched), each in a
fresh prefix, on a virtual display. An install's clock starts as the pressed button is let go
(through XTEST) and stops when the try-now button shows on the screen (looked at every 5 ms).
With the large carried archive: the medians of $install_runs runs
watched by the answer probe (the gap is the longest time between two answers to messages sent
every 10 ms) and of $install_runs runs watched by the memory probe. Dragging a window holds its
thread in the move until the button is released, so the extraction waits while the window is
dragged, as on Windows.

The install starts two threads (the uninstall entry's and the update check's). Under Wine a
thread holds about 2 MiB of private memory of Wine's own (about 3 MiB in a 32-bit program),
whatever its stack's size, and an ended thread's is kept until another thread ends: most of
the memory figure is that, measured on its own by \`thread_memory.exe\` and shown taken off in
the row below it. The uninstall entry is written by a worker of the
thread pool, which then runs the update check's requests in WinINet's asynchronous mode.

Wine's shell starts its menu builder, a process of its own, for every shortcut saved and waits
for it to start (some 25 to 40 ms each; the install saves three), which Windows does not do; the
tests' prefixes disable it, yet it is started and fails. The second install row is timed with
it taken out of the prefix.

$table

$download
EOF
echo
echo "written to docs/benchmark.md" >&2
