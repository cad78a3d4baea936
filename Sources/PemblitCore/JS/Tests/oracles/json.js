// JSON.parse and JSON.stringify as Node.js does them, one output line per input line.
// Texts travel as hexadecimal UTF-16 units (4 digits each) so that any unit, lone surrogates
// included, survives the trip.
//   p <units>            JSON.stringify(JSON.parse(text))
//   i <indent> <units>   JSON.stringify(JSON.parse(text), null, indent)
// Answers:
//   v <units>            the text written
//   e at <n>             a syntax error that names position n
//   e end                "Unexpected end of JSON input"
//   e unicode <n>        a bad \u escape; V8 names the first unit that is not a hex digit
//   e token <n> <n> ...  "Unexpected token": every position where the named token occurs
"use strict";
const fs = require("fs");

const { decode, encode } = require("./hexunits");

const describe = (text, error) => {
    const message = error.message;
    if (message === "Unexpected end of JSON input") return "e end";
    let m = /^Bad Unicode escape in JSON at position (\d+)/.exec(message);
    if (m) return "e unicode " + m[1];
    m = /in JSON at position (\d+)/.exec(message) || /after JSON at position (\d+)/.exec(message);
    if (m) return "e at " + m[1];
    if (message.startsWith("Unexpected token '")) {
        const token = [...message.slice("Unexpected token '".length)][0];
        const at = [];
        for (let i = text.indexOf(token); i !== -1; i = text.indexOf(token, i + 1)) at.push(i);
        return "e token " + at.join(" ");
    }
    return "e other " + encode(message);
};

const out = [];
for (const line of fs.readFileSync(process.argv[2], "latin1").split("\n")) {
    if (line === "") continue;
    const fields = line.split(" ");
    const indent = fields[0] === "i" ? Number(fields[1]) : 0;
    const text = decode(fields[fields.length - 1]);
    try {
        const written = JSON.stringify(JSON.parse(text), null, indent);
        out.push("v " + encode(written));
    } catch (error) {
        if (!(error instanceof SyntaxError)) throw error;
        out.push(describe(text, error));
    }
}
process.stdout.write(out.join("\n") + "\n");
