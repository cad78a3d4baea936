#!/usr/bin/env node
// The JSON round trip as a whole process, against Node doing the same: each side reads a
// state-like document on standard input, parses it and writes it back compact. A run's time
// less the time of the same program on "{}" (its start-up) is what is compared; the two
// sides take turns and each keeps its best, since the machine may be busy.
//   node bench/json-process-vs-node.js PEMBLIT_JSON [TASKS] [ROUNDS]
// PEMBLIT_JSON is the built tools/pemblit-json; TASKS (default 430, about 4 MB) sizes the
// fixture of make-state-fixture.js.
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [tool, tasks = "430", rounds = "20"] = process.argv.slice(2);
if (!tool || !fs.existsSync(tool)) {
    console.error("usage: json-process-vs-node.js PEMBLIT_JSON [TASKS] [ROUNDS]");
    process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), "json-process-"));
const big = path.join(work, "state.json");
const small = path.join(work, "empty.json");
const script = path.join(work, "round-trip.js");
try {
    spawnSync(process.execPath, [path.join(__dirname, "make-state-fixture.js"), big, tasks], { stdio: "inherit" });
    fs.writeFileSync(small, "{}");
    fs.writeFileSync(script, "process.stdout.write(Buffer.from(JSON.stringify(JSON.parse(" +
        "require('fs').readFileSync(0).toString('utf8')))));\n");

    const sides = { ours: [tool], node: [process.execPath, script] };
    const expected = Buffer.from(JSON.stringify(JSON.parse(fs.readFileSync(big, "utf8"))));
    // Timed runs write to /dev/null, so neither side pays for a reader of its output.
    const time = (command, file, keep = false) => {
        const input = fs.openSync(file, "r");
        const start = process.hrtime.bigint();
        const run = spawnSync(command[0], command.slice(1),
            { stdio: [input, keep ? "pipe" : "ignore", "inherit"], maxBuffer: 1 << 30 });
        const ms = Number(process.hrtime.bigint() - start) / 1e6;
        fs.closeSync(input);
        if (run.status !== 0) throw new Error(`${command.join(" ")} exited with ${run.status}`);
        return { ms, out: run.stdout };
    };
    if (!time(sides.ours, big, true).out.equals(expected)) throw new Error("the output differs from Node's");
    const best = { ours: [Infinity, Infinity], node: [Infinity, Infinity] };
    for (let round = 0; round < Number(rounds); round++) {
        for (const side of ["ours", "node"]) {
            best[side][0] = Math.min(best[side][0], time(sides[side], big).ms);
            best[side][1] = Math.min(best[side][1], time(sides[side], small).ms);
        }
    }
    const net = (side) => best[side][0] - best[side][1];
    console.log(`${(fs.statSync(big).size / 1e6).toFixed(2)} MB, node ${process.version}, best of ${rounds}`);
    for (const side of ["ours", "node"])
        console.log(`${side.padEnd(5)} run ${best[side][0].toFixed(1)} ms, start-up ${best[side][1].toFixed(1)} ms, ` +
            `net ${net(side).toFixed(1)} ms`);
    console.log(`node / ours: ${(net("node") / net("ours")).toFixed(2)}`);
} finally {
    fs.rmSync(work, { recursive: true, force: true });
}
