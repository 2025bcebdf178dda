#!/usr/bin/env bash
# Speed of tva against cp, tar and (when installed) 7z on the same data, in one run, of
# the installer's file cipher against cp, and of installing from a cabinet against
# cabextract plus cp -r (uninstalling against rm -r).
#
#   bench/run.sh [FOLDER]     data is made in a new folder under FOLDER (default $TMPDIR)
#                             and removed at the end
#   TVA=path/to/tva           use this binary instead of a Release build in build-bench
#   CRYPT_BENCH=path          use this cipher helper instead of building bench/crypt_bench.cpp
#                             against the static libraries of build-bench
#   INSTALL_BENCH=path        use this installer driver instead of building
#                             bench/install_bench.cpp against build-bench
#   KEEPVAULT_BENCH=path      use this window driver instead of building
#                             bench/keepvault_bench.cpp against build-bench (with the GUI)
#   STRONG_BENCH=path         use this strong-archive driver instead of building
#                             bench/strong_bench.cpp against build-bench
#   BENCH_7Z_DEFAULT=0        leave out 7-Zip at its default compression in the strong
#                             section (one run of LZMA2 over the incompressible 1 GiB, which
#                             takes minutes: about 220 s here)
#   BENCH_SCALE=0.01          shrink every size and count by this factor for a quick try
#   BENCH_ONLY="big crypt"    run only these sections
#                             (big small delete list scale crypt install gui strong)
#
# Each case runs 5 times, round-robin with the cases it is compared with, and the
# medians are compared.
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SCALE=${BENCH_SCALE:-1}
PARENT=${1:-${TMPDIR:-/tmp}}

if ! awk -v s="$SCALE" 'BEGIN { exit !(s > 0 && s <= 1) }'; then
    echo "BENCH_SCALE must be a number above 0 and at most 1" >&2
    exit 2
fi

if [[ -z "${TVA:-}" ]]; then
    echo "Building a Release tva in $ROOT/build-bench ..." >&2
    cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=OFF >/dev/null
    cmake --build "$ROOT/build-bench" --target tva >/dev/null
    TVA="$ROOT/build-bench/tools/tva/tva"
fi
[[ -x "$TVA" ]] || { echo "no tva at $TVA" >&2; exit 2; }

mkdir -p "$PARENT"
WORK=$(mktemp -d "$PARENT/tva-bench-XXXXXX")
cleanup() { chmod -R u+w "$WORK" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
PW="$WORK/password"
printf 'bench password\n' >"$PW"
HAVE_7Z=0
command -v 7z >/dev/null 2>&1 && HAVE_7Z=1

scaled() { awk -v n="$1" -v s="$SCALE" -v m="$2" 'BEGIN { v = int(n * s + 0.5); if (v < m) v = m; print v }'; }
BIG_BYTES=$(scaled 1073741824 65536)
SMALL_COUNT=$(scaled 20000 200)
DELETE_ENTRY_BYTES=$(scaled 1048576 1024) # 1024 entries of this size make the delete archive
LIST_COUNT=$(scaled 100000 1000)
SAME_NAME_COUNT=$(scaled 5000 100) # and four times as many
HUGE_BLOCKS=$(scaled 1000 10)      # of 1000 entries: a directory of a million
CRYPT_BYTES=$(scaled 104857600 65536)
INSTALL_COUNT=$(scaled 2000 20)
INSTALL_FILE_BYTES=262144 # 2 000 files of 256 KiB: 500 MiB

seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A MEDIAN CASE_PREP CASE_CMD CASE_SELF
CASES=()
# measure NAME PREPARE COMMAND...: registers a case; PREPARE runs untimed before each run.
measure() {
    local name=$1
    CASES+=("$name")
    CASE_PREP[$name]=$2
    shift 2
    printf -v "CASE_CMD[$name]" '%q ' "$@"
    CASE_SELF[$name]=0
}
# measure_self NAME PREPARE COMMAND...: like measure, for a command that prints the seconds
# of its measured part as its last line (the window driver: its start-up is not counted).
measure_self() {
    measure "$@"
    CASE_SELF[$1]=1
}
# run_cases RUNS: runs the registered cases round-robin, one run of each per round, so a
# slow spell of the machine's disk falls on every case alike; then prints the medians.
run_cases() {
    local runs=$1 i name t0
    local -A times=()
    local n=${#CASES[@]} k
    for ((i = 0; i < runs; i++)); do
        # Each round starts one case later, so no case always follows the same one (the
        # first round keeps the written order: later cases may need what earlier ones made).
        for ((k = 0; k < n; k++)); do
            name=${CASES[$(((i + k) % n))]}
            "${CASE_PREP[$name]}"
            # Nothing left to write back from earlier runs or the preparation, so no
            # case pays for another's writes.
            sync
            t0=$EPOCHREALTIME
            if ! eval "${CASE_CMD[$name]}" >"$WORK/stdout" 2>"$WORK/stderr"; then
                echo "bench: '$name' failed:" >&2
                cat "$WORK/stderr" >&2
                exit 1
            fi
            if ((CASE_SELF[$name])); then
                times[$name]+="$(tail -n 1 "$WORK/stdout") "
            else
                times[$name]+="$(seconds_since "$t0") "
            fi
        done
    done
    for name in "${CASES[@]}"; do
        # shellcheck disable=SC2086
        MEDIAN[$name]=$(median ${times[$name]})
        printf '  %-28s median %8.3f s   runs: %s\n' "$name" "${MEDIAN[$name]}" \
            "$(printf '%.2f ' ${times[$name]})"
    done
    CASES=()
}

RESULTS=()
# ratio LABEL TVA_CASE OTHER_CASE TARGET [SECONDS] (TARGET empty: information only;
# SECONDS, when given, are taken off the TVA case first, such as a one-time key derivation)
ratio() {
    local r
    r=$(awk -v a="${MEDIAN[$2]}" -v b="${MEDIAN[$3]}" -v off="${5:-0}" \
        'BEGIN { a -= off; if (a < 0) a = 0; if (b <= 0) b = 0.000001; printf "%.2f", a / b }')
    local verdict="(for information)"
    if [[ -n "$4" ]]; then
        if awk -v r="$r" -v t="$4" 'BEGIN { exit !(r <= t) }'; then
            verdict="within ${4}x: ok"
        else
            verdict="over ${4}x: MISSED"
        fi
    fi
    RESULTS+=("$(printf '%-34s %8s  %s' "$1" "${r}x" "$verdict")")
}

tva() { "$TVA" "$@" --password-file "$PW"; }
new_archive() { rm -f "$1"; tva create "$1"; }
nothing() { :; }
prep_out() { rm -rf "$WORK/out"; mkdir -p "$WORK/out"; }

# Fills folder $1 with $2 files of $3 bytes in sub-folders of 1000 files each.
make_files() {
    local folder=$1 count=$2 size=$3 made=0 part=0 n
    while ((made < count)); do
        n=$((count - made < 1000 ? count - made : 1000))
        mkdir -p "$folder/part$part"
        head -c $((n * size)) /dev/urandom | (cd "$folder/part$part" && split -b "$size" -a 4 -d - f)
        made=$((made + n))
        part=$((part + 1))
    done
}

# BENCH_ONLY="big small delete list scale crypt install gui strong" (any of them) runs only
# those sections.
ONLY=${BENCH_ONLY:-big small delete list scale crypt install gui strong}
wanted() { [[ " $ONLY " == *" $1 "* ]]; }

echo "tva: $TVA"
echo "data: $WORK (scale $SCALE)"

# --- one big file -------------------------------------------------------------------
if wanted big; then
    echo "One file of $BIG_BYTES bytes:"
    mkdir -p "$WORK/big"
    head -c "$BIG_BYTES" /dev/urandom >"$WORK/big/big.bin"
    prep_big_add() { new_archive "$WORK/big.tva"; }
    measure "big add tva" prep_big_add tva add "$WORK/big.tva" "$WORK/big/big.bin"
    prep_cp() { rm -f "$WORK/big.copy"; }
    measure "big cp" prep_cp cp "$WORK/big/big.bin" "$WORK/big.copy"
    prep_tar() { rm -f "$WORK/big.tar"; }
    measure "big add tar" prep_tar tar -cf "$WORK/big.tar" -C "$WORK" big
    if ((HAVE_7Z)); then
        prep_7z() { rm -f "$WORK/big.7z"; }
        measure "big add 7z" prep_7z 7z a -mx=0 -pbench "$WORK/big.7z" "$WORK/big/big.bin"
    fi
    measure "big extract tva" prep_out tva extract -o "$WORK/out" "$WORK/big.tva"
    measure "big extract tar" prep_out tar -xf "$WORK/big.tar" -C "$WORK/out"
    if ((HAVE_7Z)); then
        measure "big extract 7z" prep_out 7z x -pbench -y -o"$WORK/out" "$WORK/big.7z"
    fi
    run_cases 5
    rm -f "$WORK/big.copy" "$WORK/big.7z"
    rm -rf "$WORK/out" "$WORK/big.tar" "$WORK/big"
    ratio "1 big file add: tva/cp" "big add tva" "big cp" 1.5
    ratio "1 big file extract: tva/cp" "big extract tva" "big cp" 1.5
    ratio "1 big file add: tva/tar" "big add tva" "big add tar" ""
    ratio "1 big file extract: tva/tar" "big extract tva" "big extract tar" ""
    if ((HAVE_7Z)); then
        ratio "1 big file add: tva/7z" "big add tva" "big add 7z" ""
        ratio "1 big file extract: tva/7z" "big extract tva" "big extract 7z" ""
    fi
    # The big archive is used again below only through its size; drop it.
    rm -f "$WORK/big.tva"
fi

# --- many small files ---------------------------------------------------------------
if wanted small; then
    echo "$SMALL_COUNT files of 4096 bytes:"
    make_files "$WORK/small" "$SMALL_COUNT" 4096
    prep_small_add() { new_archive "$WORK/small.tva"; }
    measure "small add tva" prep_small_add tva add --recursive "$WORK/small.tva" "$WORK/small"
    prep_small_tar() { rm -f "$WORK/small.tar"; }
    measure "small add tar" prep_small_tar tar -cf "$WORK/small.tar" -C "$WORK" small
    prep_small_cp() { rm -rf "$WORK/small.copy"; }
    measure "small cp" prep_small_cp cp -r "$WORK/small" "$WORK/small.copy"
    if ((HAVE_7Z)); then
        prep_small_7z() { rm -f "$WORK/small.7z"; }
        measure "small add 7z" prep_small_7z 7z a -mx=0 -pbench "$WORK/small.7z" "$WORK/small"
    fi
    measure "small extract tva" prep_out tva extract -o "$WORK/out" "$WORK/small.tva"
    measure "small extract tar" prep_out tar -xf "$WORK/small.tar" -C "$WORK/out"
    if ((HAVE_7Z)); then
        measure "small extract 7z" prep_out 7z x -pbench -y -o"$WORK/out" "$WORK/small.7z"
    fi
    run_cases 5
    rm -rf "$WORK/small.copy" "$WORK/small.7z"
    rm -rf "$WORK/out" "$WORK/small" "$WORK/small.tar" "$WORK/small.tva"
    ratio "$SMALL_COUNT files add: tva/tar" "small add tva" "small add tar" 3
    ratio "$SMALL_COUNT files extract: tva/tar" "small extract tva" "small extract tar" 3
    ratio "$SMALL_COUNT files add: tva/cp -r" "small add tva" "small cp" ""
    if ((HAVE_7Z)); then
        ratio "$SMALL_COUNT files add: tva/7z" "small add tva" "small add 7z" ""
        ratio "$SMALL_COUNT files extract: tva/7z" "small extract tva" "small extract 7z" ""
    fi
fi

# --- deleting scattered entries -----------------------------------------------------
if wanted delete; then
    echo "Deleting 100 of 1024 entries of $DELETE_ENTRY_BYTES bytes:"
    make_files "$WORK/del" 1024 "$DELETE_ENTRY_BYTES"
    new_archive "$WORK/del.tva"
    tva add --recursive "$WORK/del.tva" "$WORK/del" >/dev/null
    rm -rf "$WORK/del"
    # Every tenth entry or so, spread over the whole archive.
    mapfile -t ENTRIES < <(tva list --tsv "$WORK/del.tva" | awk -F'\t' 'NR % 10 == 3 && n < 100 { print $1 "\\" $2; n++ }')
    prep_del() { cp "$WORK/del.tva" "$WORK/del.work.tva"; }
    measure "delete 100 tva" prep_del tva delete "$WORK/del.work.tva" "${ENTRIES[@]}"
    prep_del_cp() { rm -f "$WORK/del.copy"; }
    measure "delete cp of archive" prep_del_cp cp "$WORK/del.tva" "$WORK/del.copy"
    # Deleting replaces an existing archive, so the file system also frees the old file and
    # (ext4) allocates the new one at once; cp over an existing copy does the same work.
    prep_del_cp_over() { [[ -e "$WORK/del.over" ]] || cp "$WORK/del.tva" "$WORK/del.over"; }
    measure "delete cp over a copy" prep_del_cp_over cp "$WORK/del.tva" "$WORK/del.over"
    run_cases 5
    rm -f "$WORK/del.tva" "$WORK/del.work.tva" "$WORK/del.copy" "$WORK/del.over"
    ratio "delete 100 scattered: tva/cp" "delete 100 tva" "delete cp of archive" 2
    ratio "delete 100 scattered: tva/cp over" "delete 100 tva" "delete cp over a copy" ""
fi

# --- listing a large directory ------------------------------------------------------
if wanted list; then
    echo "Listing $LIST_COUNT entries:"
    make_files "$WORK/many" "$LIST_COUNT" 64
    new_archive "$WORK/many.tva"
    tva add --recursive "$WORK/many.tva" "$WORK/many" >/dev/null
    tar -cf "$WORK/many.tar" -C "$WORK" many
    rm -rf "$WORK/many"
    measure "list tva" nothing tva list --tsv "$WORK/many.tva"
    measure "list tar" nothing tar -tf "$WORK/many.tar"
    run_cases 5
    ratio "$LIST_COUNT entries list: tva/tar" "list tva" "list tar" 3
fi

# --- scale: many entries of one name, and a directory of a million ------------------
# repeat_tail SOURCE COUNT OUT: SOURCE's 404 header bytes, then the rest of it COUNT times
# (entries are self-contained, so every copy is an entry of its own).
repeat_tail() {
    local source=$1 count=$2 out=$3 size
    tail -c +405 "$source" >"$WORK/tail.bin"
    size=$(stat -c %s "$WORK/tail.bin")
    cp "$WORK/tail.bin" "$WORK/tail.acc"
    while (($(stat -c %s "$WORK/tail.acc") < count * size)); do
        cat "$WORK/tail.acc" "$WORK/tail.acc" >"$WORK/tail.next"
        mv "$WORK/tail.next" "$WORK/tail.acc"
    done
    { head -c 404 "$source"; head -c $((count * size)) "$WORK/tail.acc"; } >"$out"
    rm -f "$WORK/tail.bin" "$WORK/tail.acc"
}
if wanted scale; then
    echo "Testing $SAME_NAME_COUNT and $((4 * SAME_NAME_COUNT)) entries of one name:"
    mkdir -p "$WORK/same/d"
    printf 'abc' >"$WORK/same/d/f0000001.txt"
    new_archive "$WORK/same.tva"
    tva add "$WORK/same.tva" "$WORK/same/d/f0000001.txt"
    repeat_tail "$WORK/same.tva" "$SAME_NAME_COUNT" "$WORK/same-1.tva"
    repeat_tail "$WORK/same.tva" $((4 * SAME_NAME_COUNT)) "$WORK/same-4.tva"
    measure "test of one name x1" nothing tva test "$WORK/same-1.tva"
    measure "test of one name x4" nothing tva test "$WORK/same-4.tva"
    run_cases 5
    # Linear work takes 4 times as long for 4 times the entries; quadratic, 16 times.
    ratio "4x entries of one name: test x4/x1" "test of one name x4" "test of one name x1" 6

    HUGE_COUNT=$((HUGE_BLOCKS * 1000))
    echo "Listing $HUGE_COUNT entries of 38 bytes (peak memory against the archive's size):"
    mkdir -p "$WORK/huge/d"
    for ((i = 0; i < 1000; i++)); do printf 'abc' >"$WORK/huge/d/f$(printf %07d "$i").txt"; done
    new_archive "$WORK/huge-1000.tva"
    tva add "$WORK/huge-1000.tva" "$WORK/huge/d"
    repeat_tail "$WORK/huge-1000.tva" "$HUGE_BLOCKS" "$WORK/huge.tva"
    rm -rf "$WORK/huge" "$WORK/huge-1000.tva"
    measure "list huge tva" nothing tva list --tsv "$WORK/huge.tva"
    measure "list huge cat" nothing cat "$WORK/huge.tva"
    run_cases 5
    ratio "$HUGE_COUNT entries list: tva/cat" "list huge tva" "list huge cat" ""
    if [[ -x /usr/bin/time ]]; then
        archive_kb=$(($(stat -c %s "$WORK/huge.tva") / 1024))
        for form in --tsv ""; do
            # shellcheck disable=SC2086
            peak_kb=$(/usr/bin/time -f %M "$TVA" list $form "$WORK/huge.tva" --password-file "$PW" \
                2>&1 >/dev/null | tail -n 1)
            RESULTS+=("$(printf '%-34s %8s  %s' "$HUGE_COUNT list${form:+ $form}: peak RSS/size" \
                "$(awk -v a="$peak_kb" -v b="$archive_kb" 'BEGIN { printf "%.2fx", a / b }')" \
                "($peak_kb kB for an archive of $archive_kb kB)")")
        done
    fi
    rm -f "$WORK/same.tva" "$WORK/same-1.tva" "$WORK/same-4.tva" "$WORK/huge.tva"
    rm -rf "$WORK/same"
fi

# --- enciphering and deciphering a file (installer) ---------------------------------
if wanted crypt; then
    if [[ -z "${CRYPT_BENCH:-}" ]]; then
        echo "Building the cipher helper against $ROOT/build-bench ..." >&2
        cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=OFF >/dev/null
        cmake --build "$ROOT/build-bench" --target kv_installer_cipher >/dev/null
        CRYPT_BENCH="$ROOT/build-bench/crypt_bench"
        # shellcheck disable=SC2046
        c++ -std=c++20 -O2 -DNDEBUG -I"$ROOT" -I"$ROOT/common" -I"$ROOT/platform" \
            "$ROOT/bench/crypt_bench.cpp" -o "$CRYPT_BENCH" \
            "$ROOT/build-bench/installer/libkv_installer_cipher.a" \
            "$ROOT/build-bench/common/libkv_common.a" \
            "$ROOT/build-bench/platform/libkv_platform.a" \
            $(pkg-config --libs sqlite3) -pthread -ldl
    fi
    [[ -x "$CRYPT_BENCH" ]] || { echo "no cipher helper at $CRYPT_BENCH" >&2; exit 2; }
    echo "Enciphering one file of $CRYPT_BYTES bytes:"
    head -c "$CRYPT_BYTES" /dev/urandom >"$WORK/crypt.bin"
    prep_crypt_enc() { rm -f "$WORK/crypt.enc"; }
    measure "crypt encrypt" prep_crypt_enc "$CRYPT_BENCH" encrypt "$WORK/crypt.bin" "$WORK/crypt.enc"
    prep_crypt_dec() { rm -f "$WORK/crypt.dec"; }
    measure "crypt decrypt" prep_crypt_dec "$CRYPT_BENCH" decrypt "$WORK/crypt.enc" "$WORK/crypt.dec"
    prep_crypt_cp() { rm -f "$WORK/crypt.copy"; }
    measure "crypt cp" prep_crypt_cp cp "$WORK/crypt.bin" "$WORK/crypt.copy"
    run_cases 5
    cmp -s "$WORK/crypt.bin" "$WORK/crypt.dec" || { echo "bench: deciphered file differs" >&2; exit 1; }
    rm -f "$WORK/crypt.bin" "$WORK/crypt.enc" "$WORK/crypt.dec" "$WORK/crypt.copy"
    ratio "1 file encrypt: crypt/cp" "crypt encrypt" "crypt cp" 1.5
    ratio "1 file decrypt: crypt/cp" "crypt decrypt" "crypt cp" 1.5
fi

# --- installing from a cabinet and uninstalling (installer) ------------------------
if wanted install; then
    command -v gcab >/dev/null 2>&1 || { echo "bench: install needs gcab" >&2; exit 2; }
    command -v cabextract >/dev/null 2>&1 || { echo "bench: install needs cabextract" >&2; exit 2; }
    if [[ -z "${INSTALL_BENCH:-}" ]]; then
        echo "Building the installer driver against $ROOT/build-bench ..." >&2
        cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=OFF >/dev/null
        cmake --build "$ROOT/build-bench" --target kv_installer_startup >/dev/null
        INSTALL_BENCH="$ROOT/build-bench/install_bench"
        # The installer's stages, the top one first.
        INSTALLER_LIBS=()
        for stage in startup run pages log script cabinet cipher; do
            INSTALLER_LIBS+=("$ROOT/build-bench/installer/libkv_installer_$stage.a")
        done
        # shellcheck disable=SC2046
        c++ -std=c++20 -O2 -DNDEBUG -I"$ROOT" -I"$ROOT/common" -I"$ROOT/platform" \
            "$ROOT/bench/install_bench.cpp" -o "$INSTALL_BENCH" "${INSTALLER_LIBS[@]}" \
            "$ROOT/build-bench/common/libkv_common.a" \
            "$ROOT/build-bench/platform/libkv_platform.a" \
            $(pkg-config --libs sqlite3 fontconfig libmspack) -pthread -ldl
    fi
    [[ -x "$INSTALL_BENCH" ]] || { echo "no installer driver at $INSTALL_BENCH" >&2; exit 2; }
    echo "Installing $INSTALL_COUNT files of $INSTALL_FILE_BYTES bytes from an MSZIP cabinet:"
    # The installer's registry, folders and shortcuts stay inside the bench folder.
    IENV=(env HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
        XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
        XDG_STATE_HOME="$WORK/home/.local/state")
    mkdir -p "$WORK/home" "$WORK/media/staging"
    head -c $((INSTALL_COUNT * INSTALL_FILE_BYTES)) /dev/urandom |
        (cd "$WORK/media/staging" && split -b "$INSTALL_FILE_BYTES" -a 5 -d - f)
    {
        printf '[Gantry]\r\nName=Bench App\r\nversion=1.0\r\nCabinet=yes\r\nCabFile=bench.cab\r\n'
        n=1
        for f in "$WORK"/media/staging/f*; do
            printf '[file%d]\r\nname=%s\r\npath=$appdir$\r\n' "$n" "${f##*/}"
            n=$((n + 1))
        done
    } >"$WORK/media/setup.ini"
    (cd "$WORK/media/staging" && gcab -c -z ../bench.cab f*)
    rm -rf "$WORK/media/staging"
    prep_inst() { rm -rf "$WORK/inst" "$WORK/home"; mkdir -p "$WORK/home"; }
    measure "install Hoist1" prep_inst "${IENV[@]}" "$INSTALL_BENCH" install \
        "$WORK/media/setup.ini" "$WORK/inst/Bench App"
    prep_inst_ref() { rm -rf "$WORK/ext" "$WORK/ref"; }
    measure "install cabextract + cp -r" prep_inst_ref \
        sh -c 'cabextract -q -d "$1" "$2" && cp -r "$1" "$3"' sh "$WORK/ext" \
        "$WORK/media/bench.cab" "$WORK/ref"
    # The installer also deletes what it extracted (on a disk mounted with discard, deleting
    # costs about as much as writing): the same for the reference, for information.
    prep_inst_ref_rm() { rm -rf "$WORK/ext2" "$WORK/ref2"; }
    measure "install cabextract + cp + rm" prep_inst_ref_rm \
        sh -c 'cabextract -q -d "$1" "$2" && cp -r "$1" "$3" && rm -r "$1"' sh "$WORK/ext2" \
        "$WORK/media/bench.cab" "$WORK/ref2"
    # Each uninstall run undoes a fresh installation; rm -r removes a fresh copy of it.
    prep_uninst() {
        prep_inst
        "${IENV[@]}" "$INSTALL_BENCH" install "$WORK/media/setup.ini" "$WORK/inst/Bench App" \
            >/dev/null
    }
    measure "uninstall Hoist1" prep_uninst "${IENV[@]}" "$INSTALL_BENCH" uninstall \
        "$WORK/inst/Bench App/install1.exu"
    prep_rm() { rm -rf "$WORK/rm"; cp -r "$WORK/ref" "$WORK/rm"; }
    measure "uninstall rm -r" prep_rm rm -r "$WORK/rm"
    run_cases 5
    [[ ! -e "$WORK/inst/Bench App" ]] || { echo "bench: uninstall left the folder" >&2; exit 1; }
    # Where one more installation spends its time (not part of the medians above).
    echo "  phases of one more Hoist1 installation:"
    prep_inst
    sync
    "${IENV[@]}" INSTALL_BENCH_PHASES=1 "$INSTALL_BENCH" install "$WORK/media/setup.ini" \
        "$WORK/inst/Bench App" 2>&1 >/dev/null | sed 's/^/  /'
    rm -rf "$WORK/inst" "$WORK/ext" "$WORK/ref" "$WORK/ext2" "$WORK/ref2" "$WORK/rm" \
        "$WORK/media" "$WORK/home"
    ratio "$INSTALL_COUNT files install: Hoist1/cabextract+cp" "install Hoist1" \
        "install cabextract + cp -r" 1.5
    ratio "$INSTALL_COUNT files install: Hoist1/cabextract+cp+rm" "install Hoist1" \
        "install cabextract + cp + rm" ""
    ratio "$INSTALL_COUNT files uninstall: Hoist1/rm -r" "uninstall Hoist1" "uninstall rm -r" 2
fi

# --- the archive manager's window against tva (offscreen) ---------------------------
if wanted gui; then
    if [[ -z "${KEEPVAULT_BENCH:-}" ]]; then
        echo "Building the window driver against $ROOT/build-bench ..." >&2
        cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=ON >/dev/null
        cmake --build "$ROOT/build-bench" --target kv_manager >/dev/null
        KEEPVAULT_BENCH="$ROOT/build-bench/keepvault_bench"
        # shellcheck disable=SC2046
        c++ -std=c++20 -O2 -DNDEBUG -fPIC -I"$ROOT/manager" -I"$ROOT/archive" -I"$ROOT/common" \
            -I"$ROOT/platform" $(pkg-config --cflags Qt6Widgets) \
            "$ROOT/bench/keepvault_bench.cpp" -o "$KEEPVAULT_BENCH" \
            "$ROOT/build-bench/manager/libkv_manager.a" \
            "$ROOT/build-bench/archive/libkv_archive.a" \
            "$ROOT/build-bench/common/libkv_common.a" \
            "$ROOT/build-bench/platform/libkv_platform.a" \
            $(pkg-config --libs Qt6Widgets sqlite3 fontconfig) -pthread -ldl
    fi
    [[ -x "$KEEPVAULT_BENCH" ]] || { echo "no window driver at $KEEPVAULT_BENCH" >&2; exit 2; }
    kvb() { "$KEEPVAULT_BENCH" --password-file "$PW" "$@"; }

    echo "Window: one file of $BIG_BYTES bytes added and extracted:"
    mkdir -p "$WORK/gui"
    head -c "$BIG_BYTES" /dev/urandom >"$WORK/gui/big.bin"
    prep_gui_add_tva() { new_archive "$WORK/gui-tva.tva"; }
    measure "gui add tva" prep_gui_add_tva tva add "$WORK/gui-tva.tva" "$WORK/gui/big.bin"
    prep_gui_add_win() { new_archive "$WORK/gui-win.tva"; }
    measure_self "gui add window" prep_gui_add_win kvb add "$WORK/gui/big.bin" "$WORK/gui-win.tva"
    # Both extract the same archive, the one tva made.
    measure "gui extract tva" prep_out tva extract -o "$WORK/out" "$WORK/gui-tva.tva"
    measure_self "gui extract window" prep_out kvb extract "$WORK/gui-tva.tva" "$WORK/out"
    # Every run here writes 1 GiB and the preparation frees as much (on a disk mounted with
    # discard a slow spell can follow): more rounds, so the medians do not hang on one.
    run_cases 7
    cmp -s "$WORK/gui/big.bin" "$(find "$WORK/out" -name big.bin -print -quit)" ||
        { echo "bench: the window extracted another file" >&2; exit 1; }
    rm -rf "$WORK/gui" "$WORK/out" "$WORK/gui-tva.tva" "$WORK/gui-win.tva"
    ratio "1 big file add: window/tva" "gui add window" "gui add tva" 1.3
    ratio "1 big file extract: window/tva" "gui extract window" "gui extract tva" 1.3

    echo "Window: $LIST_COUNT entries opened, listed and sorted by each of 6 columns:"
    # The list section's archive when it ran, else the same one made here.
    if [[ ! -e "$WORK/many.tva" ]]; then
        make_files "$WORK/many" "$LIST_COUNT" 64
        new_archive "$WORK/many.tva"
        tva add --recursive "$WORK/many.tva" "$WORK/many" >/dev/null
        rm -rf "$WORK/many"
    fi
    measure "gui list tva" nothing tva list --tsv "$WORK/many.tva"
    measure_self "gui list+sort window" nothing kvb list "$WORK/many.tva"
    run_cases 5
    ratio "$LIST_COUNT entries: window list+6 sorts/tva list" "gui list+sort window" \
        "gui list tva" ""
fi

# --- strong archives ----------------------------------------------------------------
if wanted strong; then
    if [[ -z "${STRONG_BENCH:-}" ]]; then
        echo "Building the strong-archive driver against $ROOT/build-bench ..." >&2
        cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=OFF >/dev/null
        cmake --build "$ROOT/build-bench" --target kv_archive >/dev/null
        STRONG_BENCH="$ROOT/build-bench/strong_bench"
        # shellcheck disable=SC2046
        c++ -std=c++20 -O2 -DNDEBUG -I"$ROOT/archive" -I"$ROOT/common" -I"$ROOT/platform" \
            "$ROOT/bench/strong_bench.cpp" -o "$STRONG_BENCH" \
            "$ROOT/build-bench/archive/libkv_archive.a" \
            "$ROOT/build-bench/common/libkv_common.a" \
            "$ROOT/build-bench/platform/libkv_platform.a" \
            $(pkg-config --libs sqlite3 libsodium fontconfig) -pthread -ldl
    fi
    [[ -x "$STRONG_BENCH" ]] || { echo "no strong-archive driver at $STRONG_BENCH" >&2; exit 2; }
    sb() { "$STRONG_BENCH" --password-file "$PW" "$@"; }
    PWTEXT=$(head -n 1 "$PW")

    # Every command below opens its archive once, so it pays for one key derivation.
    echo "Strong archives: one key derivation (Argon2id at the default costs):"
    measure_self "strong key derivation" nothing "$STRONG_BENCH" kdf
    run_cases 5
    KDF=${MEDIAN[strong key derivation]}

    # 7-Zip as people use it for this: AES-256 with the names encrypted (-mhe=on), at its
    # default compression (LZMA2, -mx5), run once, since it takes minutes over data that
    # does not compress; and stored (-mx0), where 7-Zip only encrypts as well.
    echo "Strong archives: one file of $BIG_BYTES bytes, against 7-Zip AES-256 -mhe=on" \
        "(stored -mx0 5 times; default compression once):"
    mkdir -p "$WORK/sbig"
    head -c "$BIG_BYTES" /dev/urandom >"$WORK/sbig/big.bin"
    prep_sadd() { rm -f "$WORK/s.tva"; sb create "$WORK/s.tva"; }
    measure "strong add" prep_sadd sb add "$WORK/s.tva" "$WORK/sbig/big.bin"
    prep_scp() { rm -f "$WORK/sbig.copy"; }
    measure "strong cp" prep_scp cp "$WORK/sbig/big.bin" "$WORK/sbig.copy"
    measure "strong extract" prep_out sb extract "$WORK/s.tva" "$WORK/out"
    if ((HAVE_7Z)); then
        prep_s7z() { rm -f "$WORK/s.7z"; }
        measure "7z aes -mhe -mx0 add" prep_s7z \
            7z a -mx0 -mhe=on -p"$PWTEXT" "$WORK/s.7z" "$WORK/sbig/big.bin"
        measure "7z aes -mhe -mx0 extract" prep_out \
            7z x -p"$PWTEXT" -y -o"$WORK/out" "$WORK/s.7z"
    fi
    run_cases 5
    prep_out
    sb extract "$WORK/s.tva" "$WORK/out"
    cmp -s "$WORK/sbig/big.bin" "$WORK/out/big.bin" ||
        { echo "bench: the strong archive gave back another file" >&2; exit 1; }
    ratio "strong 1 big add - kdf: /cp" "strong add" "strong cp" 1.5 "$KDF"
    ratio "strong 1 big extract - kdf: /cp" "strong extract" "strong cp" 1.5 "$KDF"
    ratio "strong 1 big add: /cp" "strong add" "strong cp" ""
    ratio "strong 1 big extract: /cp" "strong extract" "strong cp" ""
    if ((HAVE_7Z)); then
        if [[ "${BENCH_7Z_DEFAULT:-1}" != 0 ]]; then
            prep_s7z5() { rm -f "$WORK/s5.7z"; }
            measure "7z aes -mhe default add" prep_s7z5 \
                7z a -mhe=on -p"$PWTEXT" "$WORK/s5.7z" "$WORK/sbig/big.bin"
            measure "7z aes -mhe default extract" prep_out \
                7z x -p"$PWTEXT" -y -o"$WORK/out" "$WORK/s5.7z"
            run_cases 1
            # At least 3x faster is at most 0.33 of 7-Zip's time: whole commands, each with
            # its own key derivation.
            ratio "strong 1 big add: /7z default" "strong add" "7z aes -mhe default add" 0.33
            ratio "strong 1 big extract: /7z default" "strong extract" \
                "7z aes -mhe default extract" 0.33
        fi
        ratio "strong 1 big add: /7z -mx0" "strong add" "7z aes -mhe -mx0 add" ""
        ratio "strong 1 big extract: /7z -mx0" "strong extract" "7z aes -mhe -mx0 extract" ""
        ratio "strong 1 big add - kdf: /7z -mx0" "strong add" "7z aes -mhe -mx0 add" "" "$KDF"
        ratio "strong 1 big extract - kdf: /7z -mx0" "strong extract" \
            "7z aes -mhe -mx0 extract" "" "$KDF"
    fi
    rm -rf "$WORK/sbig" "$WORK/sbig.copy" "$WORK/s.tva" "$WORK/s.7z" "$WORK/s5.7z" "$WORK/out"

    echo "Strong archives: opening and listing $LIST_COUNT entries:"
    make_files "$WORK/smany" "$LIST_COUNT" 64
    rm -f "$WORK/smany.tva"
    sb create "$WORK/smany.tva"
    sb add "$WORK/smany.tva" "$WORK/smany"
    tar -cf "$WORK/smany.tar" -C "$WORK" smany
    rm -rf "$WORK/smany"
    [[ $(sb list "$WORK/smany.tva" | wc -l) -eq "$LIST_COUNT" ]] ||
        { echo "bench: the strong archive lists another count" >&2; exit 1; }
    measure "strong list" nothing sb list "$WORK/smany.tva"
    measure "strong list tar t" nothing tar -tf "$WORK/smany.tar"
    run_cases 5
    rm -f "$WORK/smany.tva" "$WORK/smany.tar"
    ratio "strong $LIST_COUNT list - kdf: /tar t" "strong list" "strong list tar t" 3 "$KDF"
    ratio "strong $LIST_COUNT list: /tar t" "strong list" "strong list tar t" ""
    RESULTS+=("$(printf '%-34s %8ss  %s' "strong key derivation" "$KDF" "(Argon2id, once per opening)")")
fi

echo
echo "Ratios (lower is faster for tva):"
printf '  %s\n' "${RESULTS[@]}"
