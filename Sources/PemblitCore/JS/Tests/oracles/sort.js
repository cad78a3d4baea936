// Sorts lists with Array.prototype.sort and logs every comparator call, for the sort tests.
// A request line is a comparator name followed by the keys of the elements, separated by
// spaces; element i is {id: i, key: keys[i]}. The answer line is the calls, each as
// "a,b" of the ids passed, separated by spaces, then " | " and the ids in sorted order.
// Usage: node sort.js REQUESTS_FILE
'use strict';
const fs = require('fs');

// Keep in step with the comparators of JSSortTests.cpp. Each gets the two elements and
// the number of this call, counted from 1.
const comparators = {
  // plain ascending order of the keys
  keys: (a, b) => a.key - b.key,
  // ascending, but some pairs give NaN
  nan: (a, b) => ((a.id * 7 + b.id * 3) % 5 === 0 ? NaN : a.key - b.key),
  // depends on the pair only, not on any order: shows every call is the same call
  pairs: (a, b) => ((a.id * 31 + b.id * 17) % 7) - 3,
  // descending with fractions and negative zero
  fractions: (a, b) => (a.key === b.key ? -0 : (b.key - a.key) / 8),
  // ignores the elements: the answers follow the call count, so any extra, missing or
  // reordered call changes everything after it
  counter: (a, b, call) => ((call * 5) % 3) - 1,
  // infinities and huge values instead of small differences
  extremes: (a, b) => (a.key < b.key ? -Infinity : a.key > b.key ? 1e308 : 0),
};

const out = [];
for (const line of fs.readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (line === '') continue;
  const [name, ...keys] = line.split(' ');
  const list = keys.map((key, id) => ({ id, key: Number(key) }));
  const calls = [];
  const compare = comparators[name];
  if (!compare) throw new Error(`unknown comparator ${name}`);
  list.sort((a, b) => {
    calls.push(`${a.id},${b.id}`);
    return compare(a, b, calls.length);
  });
  out.push(`${calls.join(' ')} | ${list.map((e) => e.id).join(' ')}`);
}
process.stdout.write(out.join('\n') + '\n');
