// Expected number texts, string-to-number results and key orders, one output line per input line.
//   n <16 hex digits>   the double with that bit pattern  -> String(x)
//   s <4 hex digits>*   the string of those UTF-16 units  -> Number(s) as 16 hex digits, or NaN
//   o (s|d)<units>...   set or delete each key in turn    -> Object.keys, each as k<units>
"use strict";
const fs = require("fs");

const view = new DataView(new ArrayBuffer(8));
const { decode: fromHex, encode: toHex } = require("./hexunits");

const out = [];
for (const line of fs.readFileSync(process.argv[2], "latin1").split("\n")) {
    if (line === "") continue;
    if (line[0] === "o") {
        const object = {};
        for (const step of line.split(" ").slice(1)) {
            const key = fromHex(step.slice(1));
            if (step[0] === "s") object[key] = 1;
            else delete object[key];
        }
        out.push(Object.keys(object).map((key) => "k" + toHex(key)).join(" "));
        continue;
    }
    const body = line.slice(2);
    if (line[0] === "n") {
        view.setBigUint64(0, BigInt("0x" + body));
        out.push(String(view.getFloat64(0)));
    } else {
        const x = Number(fromHex(body));
        if (Number.isNaN(x)) {
            out.push("NaN");
        } else {
            view.setFloat64(0, x);
            out.push(view.getBigUint64(0).toString(16).padStart(16, "0"));
        }
    }
}
process.stdout.write(out.join("\n") + "\n");
