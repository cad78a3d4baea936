// Oracle for LineReader: Node.js's readline over a UTF-8 byte stream.
// stdin: a JSON list of cases, each a list of chunks, each chunk a list of byte values.
// stdout: a JSON list with, per case, the lines readline emitted (the last one at end).
'use strict';
const readline = require('readline');
const { EventEmitter } = require('events');

function linesOf(chunks) {
  const input = new EventEmitter();
  input.resume = () => {};
  input.pause = () => {};
  const lines = [];
  const rl = readline.createInterface({ input, crlfDelay: Infinity, terminal: false });
  rl.on('line', (line) => lines.push(line));
  for (const chunk of chunks) input.emit('data', Buffer.from(chunk));
  input.emit('end');
  return lines;
}

let text = '';
process.stdin.on('data', (d) => (text += d));
process.stdin.on('end', () => {
  const cases = JSON.parse(text);
  process.stdout.write(JSON.stringify(cases.map(linesOf)) + '\n');
});
