// Expected results of string, text and regular-expression operations, one answer line per
// request line. Run as: node strings.js <request file>
//
// Fields are separated by one space. Strings travel as UTF-16 units in hex (4 digits each),
// so lone surrogates survive; byte strings as 2 hex digits per byte; numbers as decimal.
//   utf8 <bytes>                  units of the bytes decoded as UTF-8 (U+FFFD repair)
//   bytes <s>                     UTF-8 bytes of s
//   lower <s> | nfkc <s> | trim <s>
//   slice <s> <start> [<end>]
//   indexOf <s> <needle> <from> | lastIndexOf <s> <needle>
//   split <s> <sep>               JSON list of pieces
//   replaceAll <s> <search> <r>   s.split(search).join(r)
//   compare <a> <b>               -1, 0 or 1 by the < and === operators
//   char <code point>             "<L|N|-> <lower> <nfkc> <canon>": general category class,
//                                 lower case and NFKC of the one-character string, and for a
//                                 BMP unit the Canonicalize of case-insensitive matching
//   match <pattern> <flags> <s>   JSON list of [start, end, [group texts or null]]
//   rsplit <pattern> <flags> <s>  JSON list of pieces
//   test <pattern> <flags> <s>    true or false
"use strict";
const fs = require("fs");

const { decode: unhex, encode: hex } = require("./hexunits");

// Canonicalize (RegExp, no u flag) as ECMAScript defines it.
const canonicalize = (unit) => {
    if (unit >= 0xd800 && unit <= 0xdfff) return unit;
    const upper = String.fromCharCode(unit).toUpperCase();
    if (upper.length !== 1) return unit;
    const cu = upper.charCodeAt(0);
    if (unit >= 128 && cu < 128) return unit;
    return cu;
};

const answer = (f) => {
    switch (f[0]) {
    case "utf8":
        return hex(Buffer.from(f[1], "hex").toString("utf8"));
    case "bytes":
        return Buffer.from(unhex(f[1]), "utf8").toString("hex");
    case "lower":
        return hex(unhex(f[1]).toLowerCase());
    case "nfkc":
        return hex(unhex(f[1]).normalize("NFKC"));
    case "trim":
        return hex(unhex(f[1]).trim());
    case "slice":
        if (f.length > 3) return hex(unhex(f[1]).slice(Number(f[2]), Number(f[3])));
        return hex(unhex(f[1]).slice(Number(f[2])));
    case "indexOf":
        return String(unhex(f[1]).indexOf(unhex(f[2]), Number(f[3])));
    case "lastIndexOf":
        return String(unhex(f[1]).lastIndexOf(unhex(f[2])));
    case "split":
        return JSON.stringify(unhex(f[1]).split(unhex(f[2])).map(hex));
    case "replaceAll":
        return hex(unhex(f[1]).split(unhex(f[2])).join(unhex(f[3])));
    case "compare": {
        const a = unhex(f[1]), b = unhex(f[2]);
        return a < b ? "-1" : a === b ? "0" : "1";
    }
    case "char": {
        const cp = Number(f[1]);
        const s = String.fromCodePoint(cp);
        const kind = /^\p{L}$/u.test(s) ? "L" : /^\p{N}$/u.test(s) ? "N" : "-";
        const canon = cp < 0x10000 ? canonicalize(cp).toString(16).padStart(4, "0") : "-";
        return `${kind} ${hex(s.toLowerCase())} ${hex(s.normalize("NFKC"))} ${canon}`;
    }
    case "match": {
        const re = new RegExp(unhex(f[1]), "g" + f[2]);
        const found = [];
        for (const m of unhex(f[3]).matchAll(re))
            found.push([m.index, m.index + m[0].length,
                        [...m].map((g) => (g === undefined ? null : hex(g)))]);
        return JSON.stringify(found);
    }
    case "rsplit":
        return JSON.stringify(unhex(f[3]).split(new RegExp(unhex(f[1]), f[2])).map(hex));
    case "test":
        return String(new RegExp(unhex(f[1]), f[2]).test(unhex(f[3])));
    default:
        throw new Error("unknown request " + f[0]);
    }
};

const out = [];
for (const line of fs.readFileSync(process.argv[2], "latin1").split("\n")) {
    if (line === "") continue;
    out.push(answer(line.split(" ")));
}
process.stdout.write(out.join("\n") + "\n");
