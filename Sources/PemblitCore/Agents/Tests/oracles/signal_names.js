// Oracle for Signals: the name Node.js reports for a child ended by each signal that ends a
// process by default. stdout: a JSON object from signal number to name.
'use strict';
const { spawnSync } = require('child_process');
const ending = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 25, 26, 27, 29, 30, 31];
const names = {};
for (const n of ending) names[n] = spawnSync('/bin/sh', ['-c', 'kill -' + n + ' $$']).signal;
process.stdout.write(JSON.stringify(names));
