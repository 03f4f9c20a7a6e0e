#!/usr/bin/env bash
# Times quillory_bench beside shell baselines on the same generated indexes, in one run, and
# prints one table of medians and ratios.
#
#   bash bench/run.sh
#
# Environment:
#   REPEATS         timed runs per measurement (default 7; the median is reported)
#   SIZES           note counts of the generated groups (default "10000 100000 1000000")
#   HUGE            note counts timed for start-up and deleting one note only, with the peak
#                   memory of each command (default none; "5000000" makes a 217 MB index)
#   REMOVE_SIZE     notes of the group removed by -Group beside rm -rf (default 100000; 0 skips)
#   TRASH_SIZE      deleted notes in the trash that the window of deleted notes, start-up and
#                   the settling after the first paint are timed with (default 100000; 0 skips)
#   NEEDLE          the text grep looks for (default "harbor", a word of the generated titles)
#   TEXT_NEEDLES    the texts of the search through titles and bodies, timed beside
#                   grep -rliF over the group folder (default "harbor a größe": a word, one
#                   letter found in nearly every note, a word beyond ASCII)
#   QUILLORY_BENCH  the quillory_bench executable; when unset it is built in build-bench/
#   BENCH_TMP       the folder the temporary stores go in (default $TMPDIR or /tmp); keep it on
#                   a real disk, as fsync is free on tmpfs
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
repeats=${REPEATS:-7}
sizes=${SIZES:-"10000 100000 1000000"}
huge=${HUGE:-}
remove_size=${REMOVE_SIZE:-100000}
trash_size=${TRASH_SIZE:-100000}
needle=${NEEDLE:-harbor}
text_needles=${TEXT_NEEDLES:-"harbor a größe"}
lock=/tmp/quillory-build.lock

log() { printf '%s\n' "$*" >&2; }

if [[ -n ${QUILLORY_BENCH:-} ]]; then
    bench=$QUILLORY_BENCH
else
    build=$root/build-bench
    if [[ ! -f $build/CMakeCache.txt ]]; then
        log "configuring $build"
        flock "$lock" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
    fi
    log "building quillory_bench"
    flock "$lock" cmake --build "$build" -j2 --target quillory_bench >&2
    bench=$build/bench/quillory_bench
fi
[[ -x $bench ]] || { log "no executable at $bench"; exit 1; }

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/quillory-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall-clock microseconds. Bash 5's EPOCHREALTIME needs no child process, so the timing of
# short commands is not inflated by starting date(1); date +%s%N is the fallback.
if [[ -n ${EPOCHREALTIME:-} ]]; then
    now_us() { local t=$EPOCHREALTIME; echo "${t//[!0-9]/}"; }
else
    now_us() { echo $(( $(date +%s%N) / 1000 )); }
fi

# median_ms <prepare-function> <command-function>: runs the command $repeats times as a whole
# (prepare untimed before each run) and prints the median in milliseconds.
median_ms() {
    local prepare=$1 run=$2 i start end
    local -a times=()
    for (( i = 0; i < repeats; i++ )); do
        "$prepare"
        start=$(now_us)
        "$run"
        end=$(now_us)
        times+=( $(( end - start )) )
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
                                  printf "%.3f\n", m / 1000 }'
}

nothing() { :; }
# Into /dev/null grep may stop at the first match; through a pipe it reads the whole file.
run_grep() { LC_ALL=C grep -ciF "$needle" "$index" | cat > /dev/null; }
run_wc() { wc -l "$index" > /dev/null; }
remove_copy() { rm -f "$copy"; }
run_cp() { cp "$index" "$copy"; }
# The floor of any crash-safe write: the copy and its fsync (sync FILE syncs that file alone).
run_cp_sync() { cp "$index" "$copy" && sync "$copy"; }

# The whole search of the text search's group for $text, as grep does it.
run_grep_r() { LC_ALL=C grep -rliF "$text" "$text_group" | cat > /dev/null; }

# bench_line <subcommand> <folder> [argument...]: quillory_bench's result line.
bench_line() {
    local line
    if ! line=$("$bench" "$1" "$2" "$repeats" "${@:3}" 2> "$work/stderr.txt" | grep '^result '); then
        log "quillory_bench $1 failed:"
        cat "$work/stderr.txt" >&2
        return 1
    fi
    echo "$line"
}
# field <name> <result line>
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<< "$2"; }
# bench_ms <subcommand> <folder> [argument...]: the median_ms field of the result line.
bench_ms() {
    local line
    line=$(bench_line "$@") || return 1
    field median_ms "$line"
}

# bench_op_ms <op> <subcommand> <folder> [argument...]: the median_ms of the result line of
# <op>, for a subcommand that reports several.
bench_op_ms() {
    local lines
    if ! lines=$("$bench" "$2" "$3" "$repeats" "${@:4}" 2> "$work/stderr.txt"); then
        log "quillory_bench $2 failed:"
        cat "$work/stderr.txt" >&2
        return 1
    fi
    sed -n "s/^result op=$1 .* median_ms=\([0-9.]*\).*/\1/p" <<< "$lines"
}

label() {
    local n=$1
    if (( n % 1000000 == 0 )); then echo "$(( n / 1000000 ))M"
    elif (( n % 1000 == 0 )); then echo "$(( n / 1000 ))k"
    else echo "$n"; fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# verdict <ratio> <limit>
verdict() {
    awk -v r="$1" -v l="$2" 'BEGIN { if (r == "-") print "?"; else if (r <= l) print "met"; else print "MISSED" }'
}

rows=()
texts=()
row() { rows+=( "$(printf '%-6s %-18s %10s  %-12s %11s %7s  %s' "$@")" ); }
# goal_row <size> <op> <ms> <baseline name> <baseline ms> <1M limit or -> [10k limit]: the
# goals hold for the 1M group, and a few for the 10k group; other sizes show how the figures
# grow.
goal_row() {
    local r limit=-
    r=$(ratio "$3" "$5")
    case $1 in
        1M) limit=$6 ;;
        10k) limit=${7:--} ;;
    esac
    if [[ $limit == - ]]; then row "$1" "$2" "$3" "$4" "$5" "$r" "-"
    else row "$1" "$2" "$3" "$4" "$5" "$r" "<= $limit: $(verdict "$r" "$limit")"; fi
}
# sized_row <size> <op> <ms> <10k limit> <100k limit> <1M limit>: a goal in milliseconds for
# each of the three sizes.
sized_row() {
    local limit=-
    case $1 in
        10k) limit=$4 ;;
        100k) limit=$5 ;;
        1M) limit=$6 ;;
    esac
    if [[ $limit == - ]]; then row "$1" "$2" "$3" "-" "-" "-" "-"
    else row "$1" "$2" "$3" "-" "-" "-" "<= $limit ms: $(verdict "$3" "$limit")"; fi
}

# The window's operations run offscreen, with a runtime folder of their own.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
run_startup() { "$bench" startup "$folder" > /dev/null 2>&1; }
run_startup_empty() { "$bench" startup "$work/empty" > /dev/null 2>&1; }
# What deleting 1000 notes cannot go below: the unlinks of 1000 body files, by rm. The files are
# on disk first, as the program's are: unlinking a file whose blocks were never written costs
# far less.
make_bodies() {
    mkdir -p "$work/bodies"
    local i
    for (( i = 1; i <= 1000; i++ )); do printf '\xef\xbb\xbfbody %d' "$i" > "$work/bodies/$i"; done
    sync -f "$work/bodies"
}
run_rm() { rm -rf "$work/bodies"; }
# What moving 1000 notes cannot go below with copies: the copies of their bodies into the target
# folder, made durable.
clear_floor() { rm -rf "$work/floor"; mkdir "$work/floor"; sync -f "$work/floor"; }
run_cp_bodies() { cp -t "$work/floor" "${top_bodies[@]}" && sync -f "$work/floor"; }

# A group's folder put back before each removal: the template copied and made durable, listed
# in the root index beside the empty group Default.
put_back_group() {
    rm -rf "$removal/Notes/Big"
    cp -a "$work/big-template" "$removal/Notes/Big"
    printf 'Default\r\nBig\r\n' > "$removal/Notes/Index.txt"
    sync -f "$removal"
}
run_rm_group() { rm -rf "$removal/Notes/Big"; }
# remove_median: the median of the program's -Group of Big over $repeats runs.
remove_median() {
    local i line
    local -a times=()
    for (( i = 0; i < repeats; i++ )); do
        put_back_group
        if ! line=$("$bench" remove "$removal" Big 2> "$work/stderr.txt" | grep '^result '); then
            log "quillory_bench remove failed:"
            cat "$work/stderr.txt" >&2
            return 1
        fi
        times+=( "$(sed -n 's/.* median_ms=\([0-9.]*\).*/\1/p' <<< "$line")" )
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ t[NR] = $1 } END { printf "%.3f\n", (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

# peak_kb <command...>: the peak resident memory of a whole process, in kB.
peak_kb() {
    "/usr/bin/time" -v "$@" > /dev/null 2> "$work/time.txt"
    sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.txt"
}
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
# memory_rows <size label> <folder>: the peak memory of start-up and of each command after it,
# beside start-up's; the store is put back after each command.
memory_rows() {
    local size=$1 folder=$2 idle kb op
    cp -a "$folder/Notes" "$work/pristine"
    idle=$(peak_kb "$bench" startup "$folder")
    memory+=( "$(printf '%-6s %-22s %10s' "$size" "start-up (idle)" "$(mb "$idle")")" )
    for op in "delete 1" "delete 1k" "move 1k" "search 1" "save" "trash window"; do
        case $op in
            "trash window") kb=$(peak_kb "$bench" trashwindow "$folder" 1) ;;
            "delete 1") kb=$(peak_kb "$bench" once "$folder" delete 1) ;;
            "delete 1k") kb=$(peak_kb "$bench" once "$folder" delete 1000) ;;
            "move 1k") kb=$(peak_kb "$bench" once "$folder" move 1000) ;;
            "search 1") kb=$(peak_kb "$bench" search "$folder" 1 "${needle:0:1}") ;;
            save) kb=$(peak_kb "$bench" save "$folder" 1) ;;
        esac
        rm -rf "$folder/Notes"
        cp -a "$work/pristine" "$folder/Notes"
        memory+=( "$(printf '%-6s %-22s %10s  x %s  <= 1.5: %s' "$size" "$op" "$(mb "$kb")" \
            "$(ratio "$kb" "$idle")" "$(verdict "$(ratio "$kb" "$idle")" 1.5)")" )
    done
    rm -rf "$work/pristine"
}
# What looking through a group folder cannot go below: listing its names, by ls.
run_ls() { LC_ALL=C ls -f "$folder/Notes/Default" | cat > /dev/null; }
# And the trash's.
run_ls_trash() { LC_ALL=C ls -f "$trashed/Notes/ trash" | cat > /dev/null; }

log "generating a group of one note"
"$bench" generate "$work/empty" 1 > /dev/null

largest=
sizes_text=
for n in $sizes; do
    folder=$work/n$n
    log "generating $(label "$n") notes"
    "$bench" generate "$folder" "$n" > /dev/null
    index=$folder/Notes/Default/Index.txt
    copy=$work/copy.txt
    bytes=$(stat -c %s "$index")
    log "  index: $bytes bytes"
    sizes_text+="${sizes_text:+, }$(label "$n") $(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }')"
    cat "$index" > /dev/null   # page cache warm for every contender alike

    size=$(label "$n")
    log "  baselines"
    grep_ms=$(median_ms nothing run_grep)
    wc_ms=$(median_ms nothing run_wc)
    cp_ms=$(median_ms remove_copy run_cp)
    cp_sync_ms=$(median_ms remove_copy run_cp_sync)
    rm -f "$copy"
    rm_ms=$(median_ms make_bodies run_rm)
    startup_empty_ms=$(median_ms nothing run_startup_empty)
    log "  quillory_bench read, write, search, startup, save, delete, move"
    read_ms=$(bench_ms read "$folder")
    write_ms=$(bench_ms write "$folder")
    search_ms=()
    for chars in 1 3 6; do
        search_ms+=( "$(bench_ms search "$folder" "${needle:0:chars}")" )
    done
    startup_ms=$(median_ms nothing run_startup)
    save_ms=$(bench_ms save "$folder")
    delete_ms=$(bench_ms delete "$folder")
    delete_one_ms=$(bench_ms delete "$folder" 1)
    move_ms=$(bench_ms move "$folder")
    top_bodies=( "$folder"/Notes/Default/[0-9]* )
    cp_bodies_ms=$(median_ms clear_floor run_cp_bodies)
    rm -rf "$work/floor"
    log "  a body file for every note: startup and the look for conflict copies"
    "$bench" fill "$folder" > /dev/null
    ls_ms=$(median_ms nothing run_ls)
    startup_bodies_ms=$(median_ms nothing run_startup)
    look_ms=$(bench_op_ms look look "$folder")
    look_wait_ms=$(bench_op_ms lookwait look "$folder")
    log "  the merge of a conflict copy of the whole index"
    merge_index_ms=$(bench_op_ms merge-index merge "$folder" index 1)

    row "$size" "grep -ci" "$grep_ms" "-" "-" "-" "-"
    goal_row "$size" "wc -l" "$wc_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "cp" "$cp_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "read" "$read_ms" "grep -ci" "$grep_ms" 1.2 0.2
    goal_row "$size" "search 1" "${search_ms[0]}" "grep -ci" "$grep_ms" 0.5 0.2
    goal_row "$size" "search 3" "${search_ms[1]}" "grep -ci" "$grep_ms" 0.5 0.2
    goal_row "$size" "search 6" "${search_ms[2]}" "grep -ci" "$grep_ms" 0.5 0.2
    goal_row "$size" "cp+sync" "$cp_sync_ms" "cp" "$cp_ms" -
    goal_row "$size" "write" "$write_ms" "cp" "$cp_ms" -
    goal_row "$size" "write" "$write_ms" "cp+sync" "$cp_sync_ms" 1.3
    goal_row "$size" "write" "$write_ms" "grep -ci" "$grep_ms" - 0.2
    goal_row "$size" "startup" "$startup_ms" "grep -ci" "$grep_ms" 4
    goal_row "$size" "one note" "$startup_empty_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "save" "$save_ms" "grep -ci" "$grep_ms" 3 0.2
    goal_row "$size" "rm 1k" "$rm_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "delete 1k" "$delete_ms" "grep -ci" "$grep_ms" 5
    goal_row "$size" "delete 1k" "$delete_ms" "rm 1k" "$rm_ms" -
    goal_row "$size" "delete 1" "$delete_one_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "cp+sync 1k" "$cp_bodies_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "move 1k" "$move_ms" "grep -ci" "$grep_ms" 12
    goal_row "$size" "move 1k" "$move_ms" "cp+sync 1k" "$cp_bodies_ms" 2
    [[ $n == 1000000 ]] && { startup_1m=$startup_ms; delete_one_1m=$delete_one_ms; }

    # The text search reads a group whose every note has a body.
    text_folder=$work/t$n
    text_group=$text_folder/Notes/Default
    log "  generating $(label "$n") notes with their bodies"
    "$bench" generate "$text_folder" "$n" 20240611 "$n" > /dev/null
    LC_ALL=C grep -rlF "page cache" "$text_group" > /dev/null || true
    bodies_kb=$(du -sk "$text_group" | cut -f1)
    for text in $text_needles; do
        log "  grep -rliF and quillory_bench textsearch \"$text\", with and without the cache"
        grep_r_ms=$(median_ms nothing run_grep_r)
        line=$(bench_line textsearch "$text_folder" "$text")
        cold_line=$(bench_line textsearch "$text_folder" "$text" nocache)
        text_ms=$(field median_ms "$line")
        row "$size" "grep -rli $text" "$grep_r_ms" "-" "-" "-" "-"
        sized_row "$size" "text $text" "$text_ms" 20 60 500
        # At least 15 times faster than grep at 1M: a ratio of at most 1/15.
        goal_row "$size" "text $text" "$text_ms" "grep -rli" "$grep_r_ms" 0.067
        sized_row "$size" "1st rows $text" "$(field first_ms "$line")" 10 20 30
        goal_row "$size" "no cache $text" "$(field median_ms "$cold_line")" "grep -rli" \
            "$grep_r_ms" 1.5 1.5
        texts+=( "$(printf '%-6s %-8s  cache built in %9.1f ms, %8.1f MB on disk (the bodies: %8.1f MB);' \
            "$size" "$text" "$(field build_ms "$line")" \
            "$(awk -v b="$(field cache_bytes "$line")" 'BEGIN { printf "%.1f", b / 1048576 }')" \
            "$(awk -v k="$bodies_kb" 'BEGIN { printf "%.1f", k / 1024 }')")" \
            "$(printf '         anonymous memory while searching %8.1f MB' \
            "$(awk -v k="$(field anon_kb "$line")" 'BEGIN { printf "%.1f", k / 1024 }')")" )
    done
    # Another size's text group would only fill the disk.
    [[ $n == "${sizes##* }" ]] || rm -rf "$text_folder"
    goal_row "$size" "startup+b" "$startup_bodies_ms" "grep -ci" "$grep_ms" 4
    goal_row "$size" "ls -f" "$ls_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "look" "$look_ms" "ls -f" "$ls_ms" -
    goal_row "$size" "look wait" "$look_wait_ms" "grep -ci" "$grep_ms" 0.5 0.2
    goal_row "$size" "merge index" "$merge_index_ms" "read" "$read_ms" -
    largest=$n
done

# A merge pass over a root index of many groups, and one of many body copies, on a group of 10k.
log "merges of 10k groups and of 5k body copies"
merges=$work/merges
"$bench" generate "$merges" 10000 1 10000 > /dev/null
merge_bodies_ms=$(bench_op_ms merge-bodies merge "$merges" bodies 5000)
merge_groups_ms=$(bench_op_ms merge-groups merge "$merges" groups 10000)
rm -rf "$merges"
row "10k" "merge 5k bodies" "$merge_bodies_ms" "-" "-" "-" "-"
row "10k" "merge groups" "$merge_groups_ms" "-" "-" "-" "-"

# A trash of $TRASH_SIZE deleted notes beside a group of 10k notes, twenty of which have earlier
# versions: the window of deleted notes, start-up, and the settling that follows the first paint.
if (( trash_size > 0 )); then
    log "generating a trash of $(label "$trash_size") deleted notes"
    trashed=$work/trash
    "$bench" generate "$trashed" 10000 > /dev/null
    folder=$trashed
    startup_plain_ms=$(median_ms nothing run_startup)
    "$bench" keep "$trashed" "$trash_size" 20 > /dev/null
    log "  ls -f, the window of deleted notes, startup, settle"
    ls_trash_ms=$(median_ms nothing run_ls_trash)
    line=$(bench_line trashwindow "$trashed")
    startup_trash_ms=$(median_ms nothing run_startup)
    settle_ms=$(bench_ms settle "$trashed")
    size=$(label "$trash_size")
    row "$size" "ls -f trash" "$ls_trash_ms" "-" "-" "-" "-"
    row "$size" "trash window 1st" "$(field first_ms "$line")" "ls -f trash" "$ls_trash_ms" \
        "$(ratio "$(field first_ms "$line")" "$ls_trash_ms")" \
        "<= 300 ms: $(verdict "$(field first_ms "$line")" 300)"
    row "$size" "trash window" "$(field median_ms "$line")" "ls -f trash" "$ls_trash_ms" \
        "$(ratio "$(field median_ms "$line")" "$ls_trash_ms")" \
        "<= 300 ms: $(verdict "$(field median_ms "$line")" 300)"
    goal_row "$size" "startup+trash" "$startup_trash_ms" "startup" "$startup_plain_ms" -
    goal_row "$size" "settle" "$settle_ms" "ls -f trash" "$ls_trash_ms" -
    rm -rf "$trashed"
fi

startup_1m=${startup_1m:-}
delete_one_1m=${delete_one_1m:-}
for n in $huge; do
    folder=$work/n$n
    log "generating $(label "$n") notes"
    "$bench" generate "$folder" "$n" > /dev/null
    index=$folder/Notes/Default/Index.txt
    sizes_text+="${sizes_text:+, }$(label "$n") $(awk -v b="$(stat -c %s "$index")" 'BEGIN { printf "%.1f MB", b / 1e6 }')"
    cat "$index" > /dev/null
    size=$(label "$n")
    log "  grep, startup, delete 1"
    grep_ms=$(median_ms nothing run_grep)
    startup_ms=$(median_ms nothing run_startup)
    delete_one_ms=$(bench_ms delete "$folder" 1)
    row "$size" "grep -ci" "$grep_ms" "-" "-" "-" "-"
    goal_row "$size" "startup" "$startup_ms" "grep -ci" "$grep_ms" -
    goal_row "$size" "delete 1" "$delete_one_ms" "grep -ci" "$grep_ms" -
    # Linear growth: n notes take at most n/1M times the 1M figure.
    times=$(( n / 1000000 ))
    if [[ -n $startup_1m ]]; then
        row "$size" "startup" "$startup_ms" "1M" "$startup_1m" "$(ratio "$startup_ms" "$startup_1m")" \
            "<= $times: $(verdict "$(ratio "$startup_ms" "$startup_1m")" "$times")"
        row "$size" "delete 1" "$delete_one_ms" "1M" "$delete_one_1m" "$(ratio "$delete_one_ms" "$delete_one_1m")" \
            "<= $times: $(verdict "$(ratio "$delete_one_ms" "$delete_one_1m")" "$times")"
    fi
done

if (( remove_size > 0 )); then
    log "generating a group of $(label "$remove_size") notes with every body, for -Group"
    removal=$work/removal
    "$bench" generate "$removal" "$remove_size" 1 "$remove_size" > /dev/null
    mv "$removal/Notes/Default" "$work/big-template"
    mkdir "$removal/Notes/Default"
    : > "$removal/Notes/Default/Index.txt"
    log "  rm -rf, -Group"
    rm_group_ms=$(median_ms put_back_group run_rm_group)
    remove_ms=$(remove_median)
    size=$(label "$remove_size")
    row "$size" "rm -rf" "$rm_group_ms" "-" "-" "-" "-"
    row "$size" "-Group" "$remove_ms" "rm -rf" "$rm_group_ms" "$(ratio "$remove_ms" "$rm_group_ms")" \
        "<= 1.2: $(verdict "$(ratio "$remove_ms" "$rm_group_ms")" 1.2)"
    rm -rf "$removal" "$work/big-template"
fi

# Keys typed into a 5 MB body, with and without the draft: five runs of each, alternating, and
# the median of each figure over the runs.
keys=6000
# key_field <mode> <field>: the field of one keystroke run's result line.
key_field() { sed -n "s/.* $2=\([0-9.]*\).*/\1/p" "$work/keys-$1.txt"; }
median_of() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
log "keystrokes into a 5 MB body"
for run in 1 2 3 4 5; do
    for mode in nodraft draft; do
        if ! "$bench" keystroke "$work/keys-$mode-$run" "$keys" "$mode" 2> "$work/stderr.txt" |
                grep '^result ' >> "$work/keys-$mode.txt"; then
            log "quillory_bench keystroke $mode failed:"
            cat "$work/stderr.txt" >&2
            exit 1
        fi
        rm -rf "$work/keys-$mode-$run"
    done
done
key_ms=$(key_field nodraft median_ms | median_of)
key_draft_ms=$(key_field draft median_ms | median_of)
key_p99_ms=$(key_field nodraft p99_ms | median_of)
key_draft_p99_ms=$(key_field draft p99_ms | median_of)
row "5MB" "key" "$key_ms" "-" "-" "-" "-"
row "5MB" "key+draft" "$key_draft_ms" "key" "$key_ms" "$(ratio "$key_draft_ms" "$key_ms")" \
    "<= 1.1: $(verdict "$(ratio "$key_draft_ms" "$key_ms")" 1.1)"
row "5MB" "key p99" "$key_p99_ms" "-" "-" "-" "-"
row "5MB" "key+draft p99" "$key_draft_p99_ms" "key p99" "$key_p99_ms" \
    "$(ratio "$key_draft_p99_ms" "$key_p99_ms")" \
    "<= 1.1: $(verdict "$(ratio "$key_draft_p99_ms" "$key_p99_ms")" 1.1)"

echo "quillory_bench on $(uname -sr), $(nproc) cores; temp folder $work on $(df --output=fstype "$work" | tail -n 1)"
echo "median of $repeats runs; baselines and startup (to the first painted list) timed as whole" \
     "processes, the rest in process after one untimed run; search N: a keystroke leaving the" \
     "first N characters of \"$needle\" in the search box; save: a viewed note; delete/move 1k:" \
     "1000 selected notes; delete 1: the top note; one note: start-up with a group of one note," \
     "about Qt's own start; rm 1k: rm of 1000 body files on disk, the floor of deleting them;" \
     "cp+sync 1k: cp of the 1000 bodies into another folder and sync -f, the floor of moving" \
     "them by copies; -Group: removing a group of $(label "$remove_size") notes with all their bodies," \
     "beside rm -rf of the same folder;" \
     "startup+b: startup with a body file for every note; look: the look through the store for" \
     "conflict copies, which starts after the first paint; look wait: the longest a keystroke" \
     "waited meanwhile; ls -f: listing the group folder;" \
     "ls -f trash: listing the trash folder of $(label "$trash_size") deleted notes (a group" \
     "of 10k notes beside it, 20 of them with earlier versions); trash window 1st: the window of" \
     "deleted notes opened from its menu entry until its list is painted, the first time in the" \
     "process; trash window: the openings after it; startup+trash: start-up with that trash," \
     "beside the same store without it; settle: the settling of cut-short deletes that follows" \
     "the first paint, on the window's thread;" \
     "merge index: merging a conflict copy of the whole index that adds nothing, beside the" \
     "window (read: reading the index once); merge 5k bodies: 5,000 body copies of notes that" \
     "changed, each written as a note of its own; merge groups: a merge pass over a root index" \
     "of 10,000 groups and a copy of it;" \
     "key: one key typed into the middle of a 5 MB body (median of $keys keys, and the time" \
     "99% of them stay under), the draft taken every 0.25 s instead of every 10 s (median of 5 runs);" \
     "text T: a keystroke leaving T in the search box while it searches titles and text, until" \
     "the whole result is listed (1st rows T: until the first rows are), beside grep -rliF T over" \
     "the same group folder with a body per note, with the search's cache written after the" \
     "first paint; no cache T: the first such search of a program that cannot write its cache," \
     "which reads every body file"
echo "index files: $sizes_text"
echo
printf '%-6s %-18s %10s  %-12s %11s %7s  %s\n' size op "median ms" baseline "baseline ms" ratio goal
printf '%s\n' "${rows[@]}"
echo
echo "the search's cache of the bodies (written in the background after the first paint):"
printf '%s\n' "${texts[@]}"

if [[ -n $largest$huge ]]; then
    echo
    if [[ -x /usr/bin/time ]]; then
        memory=()
        for n in $largest $huge; do
            log "peak memory at $(label "$n"), with a trash of 1000 notes and versions of 100"
            "$bench" keep "$work/n$n" 1000 100 > /dev/null
            memory_rows "$(label "$n")" "$work/n$n"
        done
        echo "peak memory (whole process, with a trash of 1000 deleted notes and three earlier" \
             "versions of each of 100 notes; a command's peak beside start-up's, goal <= 1.5" \
             "times; the window listing 1M notes, goal <= 150 MB; trash window: the window of" \
             "deleted notes opened once):"
        printf '%s\n' "${memory[@]}"
        if [[ -n $largest ]]; then
            kb=$(peak_kb "$bench" textsearch "$work/t$largest" 1 "${text_needles%% *}")
            line=$(bench_line textsearch "$work/t$largest" 1 "${text_needles%% *}")
            anon=$(field anon_kb "$line")
            # The cache is mapped from its file: its pages count in the resident memory, but
            # they are the system's file cache, which it takes back when it needs them.
            echo "peak memory of the window writing the search's cache and searching the titles" \
                 "and bodies of $(label "$largest") notes: $(mb "$kb") resident, with the cache file's" \
                 "pages; anonymous (the program's own): $(mb "$anon") (goal <= 150 MB:" \
                 "$(verdict "$(awk -v k="$anon" 'BEGIN { printf "%.1f", k / 1024 }')" 150))"
        fi
    else
        echo "peak memory: /usr/bin/time is missing (Debian package \"time\")"
    fi
fi
