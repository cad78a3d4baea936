// A fake `codex` for the driver's tests: "login status" and a tiny app-server that speaks
// JSON-RPC lines. FAKE_LOG names a file that gets one JSON line per thing seen (the command
// line, then every received line); FAKE_SCENARIO picks the behaviour.
'use strict';
const fs = require('fs');
const path = require('path');
const readline = require('readline');

const scenario = process.env.FAKE_SCENARIO || 'applied';
const log = (entry) => fs.appendFileSync(process.env.FAKE_LOG, JSON.stringify(entry) + '\n');
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
const args = process.argv.slice(2);

if (args[0] === 'login') {
  log({ argv: args });
  if (scenario === 'signedOut') {
    process.stderr.write('Not logged in\n');
    process.exit(1);
  }
  if (scenario === 'loginHangs') setInterval(() => {}, 1000);
  else process.exit(scenario === 'loginBroken' ? 2 : 0);
} else {
  log({ argv: args });
  let cwd = null;
  const turn = (id) => {
    send({ id, result: { turn: { id: 'turn-1' } } });
    send({ method: 'turn/started', params: { turn: { id: 'turn-1' } } });
    if (scenario === 'exitMidTurn') {
      send({ method: 'item/agentMessage/delta', params: { delta: 'Working' } });
      process.exit(3);
    }
    if (scenario === 'serverRequest') {
      send({ id: 'srv-1', method: 'item/commandExecution/requestApproval', params: { command: 'rm -rf /' } });
      return;
    }
    finishTurn();
  };
  const finishTurn = () => {
    const changed = scenario !== 'noChange';
    if (changed) {
      fs.writeFileSync(path.join(cwd, 'index.html'), '<h1>Hello, edited</h1>\n');
      send({ method: 'turn/diff/updated', params: { turnId: 'turn-1', diff: '-Hello\n+Hello, edited\n' } });
      send({ method: 'item/completed', params: { item: { type: 'fileChange', changes: [{ path: 'index.html' }] } } });
    }
    const outcome = { outcome: changed ? 'applied' : 'noChange', summary: changed ? 'Edited the title.' : 'Nothing to do.' };
    send({ method: 'item/agentMessage/delta', params: { delta: 'Done' } });
    send({ method: 'item/completed', params: { item: { type: 'agentMessage', text: JSON.stringify(outcome) } } });
    send({ method: 'thread/tokenUsage/updated', params: { tokenUsage: { total: { inputTokens: 10 } } } });
    send({ method: 'turn/completed', params: { turn: { id: 'turn-1', status: 'completed' } } });
  };
  const rl = readline.createInterface({ input: process.stdin });
  rl.on('line', (line) => {
    log({ received: line });
    const message = JSON.parse(line);
    if (message.method === 'initialize') {
      if (scenario === 'silent') return;
      if (scenario === 'split') {
        // Lines that are not messages, then the answer cut in two writes, with U+2028 inside.
        process.stdout.write('null\n42\n[1]\n{}\nnot json\n"text"\n');
        const answer = JSON.stringify({ id: message.id, result: { note: 'a\u2028b\u2029c' } }) + '\r\n';
        process.stdout.write(answer.slice(0, 20));
        setTimeout(() => process.stdout.write(answer.slice(20)), 50);
        return;
      }
      send({ id: message.id, result: { userAgent: 'fake-codex' } });
    } else if (message.method === 'thread/start') {
      cwd = message.params.cwd;
      send({ id: message.id, result: { thread: { id: 'thread-1', ephemeral: true } } });
    } else if (message.method === 'turn/start') {
      if (scenario === 'turnNeverAnswered') return;
      turn(message.id);
    } else if (message.id === 'srv-1') {
      finishTurn();
    } else if (message.id !== undefined) {
      send({ id: message.id, result: {} });
    }
  });
  rl.on('close', () => process.exit(0));
}
