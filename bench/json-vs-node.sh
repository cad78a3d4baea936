#!/usr/bin/env bash
# Compares the speed of our JSON reader and writer with Node.js on state-like fixtures:
# parse, stringify and the round trip, in milliseconds per pass, and the ratio ours / Node's.
#   bench/json-vs-node.sh [BUILD_DIR] [TASKS|FIXTURE ...]
# Each further argument is a task count for make-state-fixture.js or the path of a fixture.
# Without one, two sizes are compared: 200 tasks (the size of a busy saved state, which the
# reader and writer must handle at least as fast as Node) and the generator's default 1000.
# BUILD_DIR must hold bin/json_bench (configure with -DPEMBLIT_BENCH=ON, Release or
# RelWithDebInfo).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
[ $# -gt 0 ] && shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200 1000)
bench="$build/bin/json_bench"
command -v node >/dev/null || { echo "node is not on PATH" >&2; exit 1; }
[ -x "$bench" ] || { echo "no $bench: build the json_bench target first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

compare() {
    local fixture="$1" label="$2"
    PEMBLIT_JSON_FIXTURE="$fixture" "$bench" --benchmark_min_time=0.3 --benchmark_repetitions=5 \
        --benchmark_format=json \
        --benchmark_filter='BM_Fixture(ParseUTF8|ParseUnits|WriteUTF8|WriteUnits|RoundTrip)$' \
        > "$work/ours.json" 2>/dev/null

    node - "$fixture" "$work/ours.json" "$label" <<'JS'
"use strict";
const fs = require("fs");
const [fixture, oursFile, label] = process.argv.slice(2);
const bytes = fs.readFileSync(fixture);
const text = bytes.toString("utf8");
const value = JSON.parse(text);

// Milliseconds per pass: the best mean of several timed batches, after a warm-up.
const time = (f) => {
    for (let i = 0; i < 3; i++) f();
    let best = Infinity;
    for (let round = 0; round < 5; round++) {
        const n = 4;
        const start = process.hrtime.bigint();
        for (let i = 0; i < n; i++) f();
        best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6 / n);
    }
    return best;
};
let sink = 0;
const node = {
    parse: time(() => { sink += JSON.parse(text) ? 1 : 0; }),
    parseBytes: time(() => { sink += JSON.parse(bytes.toString("utf8")) ? 1 : 0; }),
    stringify: time(() => { sink += JSON.stringify(value).length; }),
    stringifyBytes: time(() => { sink += Buffer.from(JSON.stringify(value), "utf8").length; }),
    roundTrip: time(() => {
        sink += Buffer.from(JSON.stringify(JSON.parse(bytes.toString("utf8")))).length;
    }),
};

const ours = {};
// Both sides take their best repetition: the machine may be busy with other work.
for (const b of JSON.parse(fs.readFileSync(oursFile, "utf8")).benchmarks) {
    if (b.run_type !== "iteration") continue;
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    const name = b.name.replace(/\/repeats:\d+$/, "");
    ours[name] = Math.min(ours[name] ?? Infinity, b.real_time * scale);
}
const rows = [
    ["parse (text in memory)", ours.BM_FixtureParseUnits, node.parse],
    ["parse from UTF-8 bytes", ours.BM_FixtureParseUTF8, node.parseBytes],
    ["stringify (to text)", ours.BM_FixtureWriteUnits, node.stringify],
    ["stringify to UTF-8 bytes", ours.BM_FixtureWriteUTF8, node.stringifyBytes],
    ["round trip, bytes to bytes", ours.BM_FixtureRoundTrip, node.roundTrip],
];
console.log(`${label}: ${(bytes.length / 1e6).toFixed(2)} MB (${(bytes.length / 1048576).toFixed(2)} MiB), ` +
    `node ${process.version}`);
console.log("".padEnd(28) + "ours ms".padStart(10) + "node ms".padStart(10) + "ratio".padStart(8));
for (const [name, o, n] of rows)
    console.log(name.padEnd(28) + o.toFixed(2).padStart(10) + n.toFixed(2).padStart(10) +
        (o / n).toFixed(2).padStart(8));
if (sink < 0) console.log(sink);
JS
}

first=1
for size in "${sizes[@]}"; do
    [ $first -eq 1 ] || echo
    first=0
    if [[ "$size" =~ ^[0-9]+$ ]]; then
        fixture="$work/state-$size.json"
        node "$here/make-state-fixture.js" "$fixture" "$size"
        compare "$fixture" "fixture of $size tasks"
    else
        [ -s "$size" ] || { echo "no fixture $size" >&2; exit 1; }
        compare "$size" "fixture $size"
    fi
done
