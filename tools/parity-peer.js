#!/usr/bin/env node
// The parity peer: runs one world script against the helper in its parity mode.
//
//   node tools/parity-peer.js [--verbose] [--keep] HELPER WORLD.jsonl
//
// It starts the helper with PEMBLIT_PARITY_WORLD naming two FIFOs, writes the world's app
// lines to the helper's standard input, answers its spawns, sockets and fetches as the world
// says, fires timers in order on the virtual clock, and checks what the helper did against
// the world's expectations. Exit status 0 when every expectation held, 1 otherwise.
// The world format is described in Sources/PemblitHelper/Tests/worlds/README.md.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');

const args = process.argv.slice(2);
const verbose = args.includes('--verbose');
const keep = args.includes('--keep');
const [helperPath, worldPath] = args.filter((a) => !a.startsWith('--'));
if (!helperPath || !worldPath) {
  console.error('usage: parity-peer.js [--verbose] [--keep] HELPER WORLD.jsonl');
  process.exit(2);
}

class WorldFailure extends Error {}

function log(...parts) {
  if (verbose) console.error(...parts);
}

// --- The world script ---

// {"include": "name.inc"} inserts the steps of a file beside the world (shared openings).
function readWorld(file, depth = 0) {
  if (depth > 8) throw new Error(`${file}: includes nest too deeply`);
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .map((text, index) => ({ text: text.trim(), number: index + 1 }))
    .filter((line) => line.text && !line.text.startsWith('//'))
    .flatMap((line) => {
      let step;
      try {
        step = JSON.parse(line.text);
      } catch (error) {
        throw new Error(`${file}:${line.number}: not JSON: ${error.message}`);
      }
      if (typeof step.include === 'string') return readWorld(path.join(path.dirname(file), step.include), depth + 1);
      return [{ step, number: `${path.basename(file)}:${line.number}` }];
    });
}

const lines = readWorld(worldPath);

// --- Variables: "$name" binds on first sight, then must match the bound value ---

const vars = new Map();
const wholeVar = /^\$([A-Za-z_][A-Za-z0-9_]*)$/;
const innerVar = /\$([A-Za-z_][A-Za-z0-9_]*)/g;

function interpolate(text) {
  return text.replace(innerVar, (all, name) => (vars.has(name) && typeof vars.get(name) !== 'object' ? String(vars.get(name)) : all));
}

// Builds a value to send: variables replaced, {"$json": v} turned into one JSON line.
function build(template) {
  if (typeof template === 'string') {
    const whole = wholeVar.exec(template);
    if (whole) {
      if (!vars.has(whole[1])) throw new WorldFailure(`variable ${template} is not bound yet`);
      return vars.get(whole[1]);
    }
    return interpolate(template);
  }
  if (Array.isArray(template)) return template.map(build);
  if (template && typeof template === 'object') {
    if ('$json' in template) return JSON.stringify(build(template.$json)) + '\n';
    if ('$text' in template) return JSON.stringify(build(template.$text));
    const out = {};
    for (const [key, value] of Object.entries(template)) out[key] = build(value);
    return out;
  }
  return template;
}

// Subset match. Returns the bindings it would make, or null when it does not match.
function match(expected, actual, bound) {
  if (typeof expected === 'string') {
    const whole = wholeVar.exec(expected);
    if (whole) {
      const name = whole[1];
      if (bound.has(name)) return deepEqual(bound.get(name), actual) ? bound : null;
      if (actual === undefined) return null;
      const next = new Map(bound);
      next.set(name, actual);
      return next;
    }
    return interpolateWith(expected, bound) === actual ? bound : null;
  }
  if (Array.isArray(expected)) {
    if (!Array.isArray(actual) || actual.length !== expected.length) return null;
    let current = bound;
    for (let i = 0; i < expected.length && current; i++) current = match(expected[i], actual[i], current);
    return current;
  }
  if (expected && typeof expected === 'object') {
    if ('$absent' in expected) return actual === undefined ? bound : null;
    if ('$any' in expected) return actual !== undefined ? bound : null;
    if ('$has' in expected) return typeof actual === 'string' && actual.includes(interpolateWith(expected.$has, bound)) ? bound : null;
    if ('$len' in expected) return Array.isArray(actual) && actual.length === expected.$len ? bound : null;
    if ('$not' in expected) return match(expected.$not, actual, bound) ? null : bound;
    if ('$contains' in expected) {
      if (!Array.isArray(actual)) return null;
      for (const element of actual) {
        const found = match(expected.$contains, element, bound);
        if (found) return found;
      }
      return null;
    }
    if ('$json' in expected) {
      if (typeof actual !== 'string') return null;
      let parsed;
      try {
        parsed = JSON.parse(actual);
      } catch {
        return null;
      }
      return match(expected.$json, parsed, bound);
    }
    // A plain object also matches an array by index keys: {"0": first element}.
    if (!actual || typeof actual !== 'object') return null;
    let current = bound;
    for (const [key, value] of Object.entries(expected)) {
      if (!current) return null;
      current = match(value, actual[key], current);
    }
    return current;
  }
  return deepEqual(expected, actual) ? bound : null;
}

function interpolateWith(text, bound) {
  return text.replace(innerVar, (all, name) => (bound.has(name) && typeof bound.get(name) !== 'object' ? String(bound.get(name)) : all));
}

function deepEqual(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// --- The helper and its FIFOs ---

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'pemblit-parity-'));
vars.set('TMP', root);
vars.set('DATA', path.join(root, 'data'));
vars.set('HOME', path.join(root, 'home'));
fs.mkdirSync(vars.get('HOME'));

const setup = lines.length && lines[0].step.setup ? build(lines.shift().step.setup) : {};
// Setup paths must land inside the world's folder, never beside the script.
function inside(file) {
  if (!path.isAbsolute(file)) throw new Error(`setup path ${file} is not absolute`);
  return file;
}
for (const dir of setup.dirs || []) fs.mkdirSync(inside(dir), { recursive: true });
for (const [name, content] of Object.entries(setup.files || {})) {
  const file = inside(interpolate(name));
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, typeof content === 'string' ? content : JSON.stringify(content));
}
const binDir = path.join(root, 'bin');
fs.mkdirSync(binDir);
for (const name of setup.executables || []) {
  fs.writeFileSync(path.join(binDir, name), '#!/bin/sh\nexit 97\n', { mode: 0o755 });
}

const requestsFifo = path.join(root, 'requests');
const repliesFifo = path.join(root, 'replies');
const stdinFifo = path.join(root, 'stdin');
execFileSync('mkfifo', [requestsFifo, repliesFifo, stdinFifo]);
const stdoutFile = path.join(root, 'stdout');
const stderrFile = path.join(root, 'stderr');
const stdoutFd = fs.openSync(stdoutFile, 'w');
const stderrFd = fs.openSync(stderrFile, 'w');

const env = {
  PATH: `${binDir}:/usr/bin:/bin`,
  HOME: vars.get('HOME'),
  LANG: 'C.UTF-8',
  PEMBLIT_DATA_DIR: vars.get('DATA'),
  PEMBLIT_PARITY_WORLD: `${requestsFifo}:${repliesFifo}`,
  PEMBLIT_PARITY_NOW: String(setup.now ?? 1767225600000),
  ...(setup.env || {}),
};
for (const [key, value] of Object.entries(env)) if (value === null) delete env[key];

let clock = Number(env.PEMBLIT_PARITY_NOW);
if (!Number.isFinite(clock)) clock = 0;

// The shell opens the stdin FIFO and then becomes the helper, so the helper's standard input
// is a plain blocking descriptor whose end the peer controls.
const child = spawn('/bin/sh', ['-c', 'exec "$0" <"$1"', helperPath, stdinFifo], {
  stdio: ['ignore', stdoutFd, stderrFd],
  cwd: root,
  env,
});
const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
fs.closeSync(stdoutFd);
fs.closeSync(stderrFd);

let stdinFd = fs.openSync(stdinFifo, 'w');
const requestsFd = fs.openSync(requestsFifo, 'w');
const repliesFd = fs.openSync(repliesFifo, 'r');

// --- Talking to the harness ---

let replyBuffer = Buffer.alloc(0);
let ended = false; // the replies FIFO ended: the helper is gone
let stdinBytes = 0;
let stdoutSeen = 0;
let stdoutPartial = '';
let idleCount = 0;

const worldEvents = []; // event messages of the harness, in order
const appEvents = []; // parsed stdout lines of the helper, in order
const cursor = { world: 0, out: 0 };
const timers = new Map(); // id -> { due, ms }
const answered = new Map(); // standing answers: see "answer" lines

function readLine() {
  for (;;) {
    const feed = replyBuffer.indexOf(10);
    if (feed >= 0) {
      const line = replyBuffer.subarray(0, feed).toString('utf8');
      replyBuffer = replyBuffer.subarray(feed + 1);
      return line;
    }
    const chunk = Buffer.alloc(65536);
    let count;
    try {
      count = fs.readSync(repliesFd, chunk, 0, chunk.length, null);
    } catch (error) {
      if (error.code === 'EAGAIN' || error.code === 'EINTR') continue;
      count = 0;
    }
    if (count === 0) return null;
    replyBuffer = Buffer.concat([replyBuffer, chunk.subarray(0, count)]);
  }
}

function writeRequest(object) {
  if (ended) return false;
  try {
    fs.writeSync(requestsFd, JSON.stringify(object) + '\n');
    return true;
  } catch (error) {
    if (error.code === 'EPIPE') {
      ended = true;
      return false;
    }
    throw error;
  }
}

const followUps = [];

// Handles one event message: records it, keeps the timer list, and acknowledges it.
function onEvent(message) {
  log('  <<', JSON.stringify(message));
  worldEvents.push(message);
  if (message.timer === 'set') timers.set(message.id, { due: clock + clampDelay(message.ms), ms: message.ms });
  if (message.timer === 'clear') timers.delete(message.id);
  for (const rule of answered.values()) {
    // Variables whose names start with "_" are the rule's own: bound afresh on every match.
    const base = new Map([...vars].filter(([name]) => !name.startsWith('_')));
    const bound = match(rule.when, message, base);
    if (bound) {
      for (const [key, value] of bound) vars.set(key, value);
      followUps.push(...rule.send.map(build));
    }
  }
  writeRequest({ handled: true });
}

function clampDelay(ms) {
  return ms >= 1 && ms <= 2147483647 ? ms : 1;
}

// Sends one request and returns its reply; event messages met on the way are handled.
function request(object) {
  log('>>', JSON.stringify(object));
  if (!writeRequest(object)) return null;
  for (;;) {
    const line = readLine();
    if (line === null) {
      ended = true;
      return null;
    }
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      throw new WorldFailure(`the harness wrote a line that is not JSON: ${line}`);
    }
    if ('done' in message || 'idle' in message || Object.keys(message).length === 0) return message;
    onEvent(message);
  }
}

function collectStdout() {
  const data = fs.readFileSync(stdoutFile);
  if (data.length <= stdoutSeen) return;
  stdoutPartial += data.subarray(stdoutSeen).toString('utf8');
  stdoutSeen = data.length;
  let feed;
  while ((feed = stdoutPartial.indexOf('\n')) >= 0) {
    const line = stdoutPartial.slice(0, feed);
    stdoutPartial = stdoutPartial.slice(feed + 1);
    let event;
    try {
      event = JSON.parse(line);
    } catch {
      throw new WorldFailure(`the helper wrote a line that is not JSON: ${line}`);
    }
    log('  out', line.length > 400 ? line.slice(0, 400) + '…' : line);
    appEvents.push(event);
  }
}

// Runs the helper until it is idle and every stdin byte is delivered, then sends what the
// standing answers asked for, each followed by its own idle.
function settle(extra = {}) {
  const reply = request({ ...extra, idle: ++idleCount, stdin: stdinBytes });
  if (reply) {
    const data = fs.statSync(stdoutFile).size;
    if (data !== reply.stdout) {
      // The harness waited for its writes, so the file must hold exactly what it counted.
      throw new WorldFailure(`stdout holds ${data} bytes, the harness wrote ${reply.stdout}`);
    }
  }
  collectStdout();
  while (followUps.length && !ended) {
    const next = followUps.shift();
    request(next);
    settle();
  }
}

function advance(target) {
  for (;;) {
    let next = null;
    for (const [id, timer] of timers) {
      if (timer.due <= target && (!next || timer.due < next.due || (timer.due === next.due && id < next.id)))
        next = { id, due: timer.due };
    }
    if (!next || ended) break;
    timers.delete(next.id);
    clock = Math.max(clock, next.due);
    request({ t: clock, fire: next.id });
    settle();
  }
  clock = Math.max(clock, target);
  if (!ended) settle({ t: clock });
}

function writeStdin(text) {
  const bytes = Buffer.from(text, 'utf8');
  fs.writeSync(stdinFd, bytes);
  stdinBytes += bytes.length;
}

// --- Expectations ---

function describe(events, from) {
  const shown = events.slice(from).map((event) => {
    const text = JSON.stringify(event);
    return '    ' + (text.length > 600 ? text.slice(0, 600) + '…' : text);
  });
  return shown.length ? shown.join('\n') : '    (nothing)';
}

function expectIn(channel, events, expected) {
  for (let i = cursor[channel]; i < events.length; i++) {
    const bound = match(expected, events[i], vars);
    if (bound) {
      for (const [key, value] of bound) vars.set(key, value);
      cursor[channel] = i + 1;
      return;
    }
  }
  throw new WorldFailure(
    `expected ${channel} event ${JSON.stringify(expected)}\n  seen since the last match:\n${describe(events, cursor[channel])}`
  );
}

function expectNone(channel, events, expected) {
  for (let i = cursor[channel]; i < events.length; i++) {
    if (match(expected, events[i], vars))
      throw new WorldFailure(`unexpected ${channel} event ${JSON.stringify(events[i])}`);
  }
}

function last(events, expected) {
  for (let i = events.length - 1; i >= 0; i--) if (match({ type: expected.type }, events[i], vars)) return events[i];
  return undefined;
}

async function waitExit() {
  // Runs whatever is left (timers in order) until the helper ends on its own.
  for (let round = 0; round < 1000 && !ended; round++) {
    settle();
    if (ended) break;
    if (timers.size) {
      const due = Math.min(...[...timers.values()].map((timer) => timer.due));
      advance(due);
    } else {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }
  const result = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve(null), 10000))]);
  if (!result) throw new WorldFailure('the helper did not exit');
  collectStdout();
  return result;
}

let exitResult = null;

async function runStep(step) {
  const kind = Object.keys(step)[0];
  switch (kind) {
    case 'world':
    case 'note':
      return;
    case 'app':
      writeStdin(JSON.stringify(build(step.app)) + '\n');
      return settle();
    case 'appText':
      writeStdin(build(step.appText));
      return settle();
    case 'child':
    case 'socket':
    case 'fetch':
      request(build(step));
      return settle();
    case 'request': {
      const raw = build(step.request);
      if (typeof raw.fire === 'number') timers.delete(raw.fire);
      const reply = request(raw);
      if (step.reply !== undefined && !match(step.reply, reply, vars))
        throw new WorldFailure(`reply ${JSON.stringify(reply)} does not match ${JSON.stringify(step.reply)}`);
      return collectStdout();
    }
    case 'rawRequest':
      // Bytes for the requests FIFO as they are, answered by nothing (a line that is not JSON).
      fs.writeSync(requestsFd, build(step.rawRequest));
      return;
    case 'advance':
      return advance(clock + step.advance);
    case 'fireTimer': {
      // Advances to the named pending timer and fires it (and everything due before it).
      const id = build(step.fireTimer);
      const timer = timers.get(id);
      if (!timer) throw new WorldFailure(`timer ${id} is not pending`);
      return advance(timer.due);
    }
    case 'answer':
      // A standing answer: whenever an event message matches "when", send "send".
      answered.set(step.answer, { when: step.when, send: step.send });
      return;
    case 'stopAnswer':
      answered.delete(step.stopAnswer);
      return;
    case 'expect':
      return expectIn('world', worldEvents, step.expect);
    case 'expectNone':
      return expectNone('world', worldEvents, step.expectNone);
    case 'out':
      return expectIn('out', appEvents, step.out);
    case 'outNone':
      return expectNone('out', appEvents, step.outNone);
    case 'lastState': {
      const state = last(appEvents, { type: 'state' });
      if (!state || !match(step.lastState, state, vars))
        throw new WorldFailure(`last state ${JSON.stringify(state)} does not match ${JSON.stringify(step.lastState)}`);
      return;
    }
    case 'timers': {
      const pending = [...timers.entries()].map(([id, timer]) => ({ id, ms: timer.ms, due: timer.due }));
      if (!match(step.timers, pending, vars))
        throw new WorldFailure(`pending timers ${JSON.stringify(pending)} do not match ${JSON.stringify(step.timers)}`);
      return;
    }
    case 'file': {
      const file = build(step.file);
      const exists = fs.existsSync(file);
      if (step.exists === false) {
        if (exists) throw new WorldFailure(`${file} exists`);
        return;
      }
      if (!exists) throw new WorldFailure(`${file} does not exist`);
      if (step.mode !== undefined) {
        const mode = fs.statSync(file).mode & 0o777;
        if (mode !== parseInt(step.mode, 8)) throw new WorldFailure(`${file} has mode ${mode.toString(8)}`);
      }
      if (step.lines !== undefined) {
        // A JSON-lines file, matched as the array of its lines.
        const content = fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
        const bound = match(step.lines, content, vars);
        if (!bound) throw new WorldFailure(`${file} has no lines matching ${JSON.stringify(step.lines)}`);
        for (const [key, value] of bound) vars.set(key, value);
      }
      if (step.json !== undefined) {
        const content = JSON.parse(fs.readFileSync(file, 'utf8'));
        const bound = match(step.json, content, vars);
        if (!bound) throw new WorldFailure(`${file} holds ${JSON.stringify(content)}, expected ${JSON.stringify(step.json)}`);
        for (const [key, value] of bound) vars.set(key, value);
      }
      return;
    }
    case 'endInput':
      fs.closeSync(stdinFd);
      stdinFd = null;
      return;
    case 'exit': {
      exitResult = await waitExit();
      if (exitResult.code !== step.exit)
        throw new WorldFailure(`the helper exited with ${JSON.stringify(exitResult)}, expected ${step.exit}`);
      return;
    }
    case 'stderr': {
      const text = fs.readFileSync(stderrFile, 'utf8');
      if (!match(step.stderr, text, vars)) throw new WorldFailure(`stderr is ${JSON.stringify(text)}`);
      return;
    }
    default:
      throw new WorldFailure(`unknown step ${JSON.stringify(step)}`);
  }
}

async function main() {
  let failure = null;
  try {
    settle(); // the start: the load and anything it sets off
    for (const { step, number } of lines) {
      try {
        await runStep(step);
      } catch (error) {
        if (error instanceof WorldFailure) error.message = `${number}: ${error.message}`;
        throw error;
      }
    }
    if (!exitResult) {
      // A world that leaves the helper running ends its requests: the harness exits with 3.
      if (stdinFd !== null) fs.closeSync(stdinFd);
      fs.closeSync(requestsFd);
      const result = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve(null), 10000))]);
      if (!result) throw new WorldFailure('the helper did not exit when the requests ended');
      if (result.code !== 3 && result.code !== 0)
        throw new WorldFailure(`the helper exited with ${JSON.stringify(result)} at the end of the requests`);
    }
  } catch (error) {
    failure = error;
  }
  if (failure) {
    const stderr = fs.existsSync(stderrFile) ? fs.readFileSync(stderrFile, 'utf8') : '';
    console.error(failure instanceof WorldFailure ? failure.message : failure.stack);
    if (stderr) console.error('helper stderr:\n' + stderr);
    try {
      child.kill('SIGKILL');
    } catch {}
  }
  if (!keep) fs.rmSync(root, { recursive: true, force: true });
  else console.error('kept', root);
  process.exit(failure ? 1 : 0);
}

main();
