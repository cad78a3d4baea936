"use strict";
// Answers ECMAScript questions for QueueReadsTests, one JSON line in, one JSON line out:
//   {"op": "read", "table", "key"}   -> {"printed": `${table[key ?? "other"] ?? table.other}` or null, "value"}
//   {"op": "join", "values", "sep"}  -> values.join(sep)
//   {"op": "string", "value"}        -> String(value)
//   {"op": "round", "x"}             -> Math.round(x) as 16 hex digits of its bits
//   {"op": "equal", "a", "b"}        -> [a === b, [a].includes(b)]
// Values are tagged: {"$u": 1} is undefined, {"$n": hex bits} a number, {"$o": [[key, value]…]}
// an object; strings, booleans, null and arrays stand for themselves.
const fs = require("fs");

const tables = {
    drawnAs: { strike: "strike-through through", cross: "cross-out X over", underline: "underline under", loop: "loop around", arrow: "arrow", other: "mark at" },
    shapeNames: { strike: "strike-through", cross: "cross-out", underline: "underline", loop: "loop", arrow: "arrow", other: "mark" },
    noOther: { strike: "x" },
};
const view = new DataView(new ArrayBuffer(8));
const fromBits = (hex) => {
    view.setBigUint64(0, BigInt("0x" + hex));
    return view.getFloat64(0);
};
const toBits = (x) => {
    view.setFloat64(0, x);
    return view.getBigUint64(0).toString(16).padStart(16, "0");
};
const decode = (v) => {
    if (Array.isArray(v)) return v.map(decode);
    if (v && typeof v === "object") {
        if ("$u" in v) return undefined;
        if ("$n" in v) return fromBits(v.$n);
        return Object.fromEntries(v.$o.map(([k, x]) => [k, decode(x)]));
    }
    return v;
};
const answer = (q) => {
    switch (q.op) {
        case "read": {
            const table = tables[q.table];
            const key = decode(q.key);
            const v = table[key ?? "other"] ?? table.other;
            return { printed: v === undefined ? null : `${v}`, value: typeof v === "function" ? "undefined" : JSON.stringify(v) ?? "undefined" };
        }
        case "join":
            return decode(q.values).join(q.sep);
        case "string":
            return String(decode(q.value));
        case "round":
            return toBits(Math.round(fromBits(q.x)));
        case "equal": {
            const a = decode(q.a);
            const b = decode(q.b);
            return [a === b, [a].includes(b)];
        }
    }
    throw new Error("unknown op " + q.op);
};
const lines = fs.readFileSync(process.argv[2], "utf8").split("\n").filter(Boolean);
process.stdout.write(lines.map((line) => JSON.stringify(answer(JSON.parse(line)))).join("\n") + "\n");
