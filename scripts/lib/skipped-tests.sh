# Sourced by scripts/test: how many tests a ctest run skipped, and why.
#
# ctest names the skipped tests on its standard output ("The following tests
# did not run: ... (Skipped)"); why each skipped is in its output, which ctest
# keeps in Testing/Temporary/LastTest.log, as a line of the fixed form
# "[not run here: <cause>] <detail>" (tests/testing/NotRunHere.h).

# skipped_tests BUILD_FOLDER CONSOLE_LOG: prints "N of M tests" and, when N is
# not 0, the causes with their counts, most first: "3 of 940 tests (2 root
# needed, 1 no display)".
skipped_tests() {
    local log="$1/Testing/Temporary/LastTest.log" console="$2"
    [ -f "$log" ] || log=/dev/null
    awk '
        FNR == NR {
            if (match($0, /^[0-9]+\/[0-9]+ Testing: /)) {
                name = substr($0, RLENGTH + 1)
            } else if (name != "" && !(name in cause) &&
                       match($0, /\[not run here: [^]]+\]/)) {
                cause[name] = substr($0, RSTART + 15, RLENGTH - 16)
            }
            next
        }
        /^The following tests did not run:/ { listing = 1; next }
        listing && / \(Skipped\)$/ {
            test = $0
            sub(/^[ \t]*[0-9]+ - /, "", test)
            sub(/ \(Skipped\)$/, "", test)
            skipped++
            count[test in cause ? cause[test] : "no reason given"]++
            next
        }
        listing && !/^[ \t]/ { listing = 0 }
        /tests passed, .* tests failed out of [0-9]+/ { total = $NF }
        END {
            printf "#%d of %d tests\n", skipped, total
            for (c in count) printf "%d %s\n", count[c], c
        }
    ' "$log" "$console" | sort -t ' ' -k1,1nr -k2 | {
        local line summary causes=""
        while IFS= read -r line; do
            case "$line" in
            \#*) summary="${line#\#}" ;;
            *) causes="${causes:+$causes, }$line" ;;
            esac
        done
        printf '%s%s' "$summary" "${causes:+ ($causes)}"
    }
}
