// Oracle for NodeArguments and NodeFS: the messages of Node.js's own argument checks.
// stdin: a JSON list of cases {"args": [...], "cwd": text} or {"path": text}; every case
// holds a NUL somewhere, so nothing is ever started or opened.
// stdout: a JSON list of the error messages (null when no error was thrown).
'use strict';
const childProcess = require('child_process');
const fs = require('fs');

function messageOf(c) {
  try {
    if ('path' in c) fs.readFileSync(c.path);
    else childProcess.spawn('true', c.args, { cwd: c.cwd });
  } catch (error) {
    return error.message;
  }
  return null;
}

let text = '';
process.stdin.on('data', (d) => (text += d));
process.stdin.on('end', () => {
  process.stdout.write(JSON.stringify(JSON.parse(text).map(messageOf)) + '\n');
});
