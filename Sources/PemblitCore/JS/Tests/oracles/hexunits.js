// Texts cross between the tests and these scripts as UTF-16 units in hex (four digits each),
// so lone surrogates survive the trip. Whole groups of four digits are read; a shorter tail
// is ignored.
"use strict";

exports.decode = (hex) => {
    const units = [];
    for (let i = 0; i + 4 <= hex.length; i += 4) units.push(parseInt(hex.slice(i, i + 4), 16));
    let text = "";
    for (let i = 0; i < units.length; i += 4096) text += String.fromCharCode(...units.slice(i, i + 4096));
    return text;
};

exports.encode = (text) => {
    let out = "";
    for (let i = 0; i < text.length; i++) out += text.charCodeAt(i).toString(16).padStart(4, "0");
    return out;
};
