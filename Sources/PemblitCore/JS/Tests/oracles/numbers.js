// Expected number texts and string-to-number results, one output line per input line.
//   n <16 hex digits>   the double with that bit pattern  -> String(x)
//   s <4 hex digits>*   the string of those UTF-16 units  -> Number(s) as 16 hex digits, or NaN
"use strict";
const fs = require("fs");

const view = new DataView(new ArrayBuffer(8));
const out = [];
for (const line of fs.readFileSync(process.argv[2], "latin1").split("\n")) {
    if (line === "") continue;
    const body = line.slice(2);
    if (line[0] === "n") {
        view.setBigUint64(0, BigInt("0x" + body));
        out.push(String(view.getFloat64(0)));
    } else {
        const units = [];
        for (let i = 0; i < body.length; i += 4) units.push(parseInt(body.slice(i, i + 4), 16));
        const x = Number(String.fromCharCode(...units));
        if (Number.isNaN(x)) {
            out.push("NaN");
        } else {
            view.setFloat64(0, x);
            out.push(view.getBigUint64(0).toString(16).padStart(16, "0"));
        }
    }
}
process.stdout.write(out.join("\n") + "\n");
