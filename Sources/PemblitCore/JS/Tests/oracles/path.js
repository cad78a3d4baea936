// Answers path.posix calls for the path tests, one line per request.
// A request line is an operation name followed by its arguments, separated by tabs; each
// argument is a string written as its UTF-16 units, four hex digits per unit, so lone
// surrogates survive the trip. The answer line is the result, written the same way.
// Usage: node path.js REQUESTS_FILE
'use strict';
const fs = require('fs');
const path = require('path').posix;

const { decode, encode } = require('./hexunits');

const out = [];
for (const line of fs.readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (line === '') continue;
  const [op, ...args] = line.split('\t');
  const values = args.map(decode);
  out.push(encode(String(path[op](...values))));
}
process.stdout.write(out.join('\n') + '\n');
