// A fake `claude` for the driver's tests: "auth status" and one print-mode run in
// stream-json. FAKE_LOG gets one JSON line per thing seen (the command line with the
// environment keys that matter and the working folder, then the received input line);
// FAKE_SCENARIO picks the behaviour.
'use strict';
const fs = require('fs');
const path = require('path');

const scenario = process.env.FAKE_SCENARIO || 'applied';
const log = (entry) => fs.appendFileSync(process.env.FAKE_LOG, JSON.stringify(entry) + '\n');
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
const args = process.argv.slice(2);
const env = {};
for (const key of ['MAX_THINKING_TOKENS', 'CLAUDECODE', 'ANTHROPIC_API_KEY', 'KEEP']) env[key] = process.env[key];

if (args[0] === 'auth') {
  log({ argv: args });
  if (scenario === 'statusHangs') setInterval(() => {}, 1000);
  else process.exit({ signedOut: 1, broken: 2 }[scenario] || 0);
} else {
  log({ argv: args, env, cwd: process.cwd() });
  send({ type: 'system', subtype: 'init', session_id: 'fake' });
  let input = '';
  process.stdin.on('data', (d) => (input += d));
  process.stdin.on('end', () => {
    log({ received: input });
    if (scenario === 'signedOut') {
      send({ type: 'assistant', error: 'authentication_failed', message: { content: [{ type: 'text', text: 'Invalid API key' }] } });
      send({ type: 'result', is_error: true, result: 'Invalid API key · Please run /login' });
      return;
    }
    if (scenario === 'exitMidTurn') {
      send({ type: 'assistant', message: { content: [{ type: 'text', text: 'Looking' }] } });
      process.stderr.write('starting\nfatal: out of memory\n\n');
      process.exit(1);
    }
    // Lines that are not what the driver expects come first; none of them may stop it.
    process.stdout.write('null\n7\n{}\nnot json\n\n');
    send({ type: 'assistant', message: { content: true } });
    send({ type: 'assistant', message: { content: [{ type: 'text', text: 'Before' }, null, { type: 'text', text: 'After' }] } });
    const changed = scenario !== 'noChange';
    send({ type: 'assistant', message: { content: [
      { type: 'text', text: '' },
      { type: 'tool_use', name: 'Read', input: { file_path: path.join(process.cwd(), 'index.html') } },
      { type: 'tool_use', name: 'Grep', input: { pattern: 'Hello' } },
      { type: 'tool_use', name: 'Glob' },
      { type: 'tool_use', name: 'Edit', input: { file_path: 'index.html' } },
    ] } });
    if (changed) {
      fs.writeFileSync(path.join(process.cwd(), 'index.html'), '<h1>Hello, edited</h1>\n');
      send({ type: 'user', tool_use_result: { filePath: 'index.html', type: 'update', structuredPatch: [{ lines: ['-a', '+b'] }] } });
    }
    send({ type: 'user', tool_use_result: { filePath: 'other.html', type: 'update', structuredPatch: [] } });
    const outcome = { outcome: changed ? 'applied' : 'noChange', summary: changed ? 'Edited the title.' : 'Nothing to do.' };
    const result = JSON.stringify({ type: 'result', is_error: false, result: 'ignored',
      usage: { input_tokens: 3, cache_read_input_tokens: 5, output_tokens: 7 }, structured_output: outcome }) + '\n';
    // The last line comes in two writes, split inside a multi-byte character.
    const bytes = Buffer.from(result.replace('Edited', 'Édited'));
    const cut = bytes.indexOf(0xc3) + 1;
    process.stdout.write(bytes.subarray(0, cut));
    setTimeout(() => process.stdout.write(bytes.subarray(cut)), 50);
  });
}
