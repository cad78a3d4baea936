// Fake language-model services on 127.0.0.1 for the helper's edit-road tests and the desktop
// test: the card-title request (POST /v1/responses) and the realtime transcription socket
// (/v1/realtime), a WebSocket written by hand. Over TLS when FAKE_CERT and FAKE_KEY name a
// certificate and its key, else plain HTTP. Every committed audio buffer is transcribed as
// FAKE_TRANSCRIPT. Prints the port on its first line; FAKE_LOG gets one JSON line per thing
// seen. Ends when its standard input closes.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const https = require('https');

const transcript = process.env.FAKE_TRANSCRIPT || 'make the heading red';
const title = process.env.FAKE_TITLE || 'Red heading';
const log = (entry) => {
  entry.at = Date.now();
  if (process.env.FAKE_LOG) fs.appendFileSync(process.env.FAKE_LOG, JSON.stringify(entry) + '\n');
};

const secure = Boolean(process.env.FAKE_CERT && process.env.FAKE_KEY);
const serve = (request, response) => {
  let body = '';
  request.on('data', (d) => (body += d));
  request.on('end', () => {
    log({ http: request.method + ' ' + request.url, auth: request.headers.authorization || null });
    if (request.method === 'POST' && request.url === '/v1/responses') {
      response.writeHead(200, { 'content-type': 'application/json' });
      const content = [{ type: 'output_text', text: title }];
      response.end(JSON.stringify({ output: [{ type: 'message', content }] }));
    } else {
      response.writeHead(404, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ error: { message: 'not found' } }));
    }
  });
};
const server = secure
  ? https.createServer({ cert: fs.readFileSync(process.env.FAKE_CERT), key: fs.readFileSync(process.env.FAKE_KEY) }, serve)
  : http.createServer(serve);

function frame(text) {
  const payload = Buffer.from(text);
  let header;
  if (payload.length < 126) header = Buffer.from([0x81, payload.length]);
  else if (payload.length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x81; header[1] = 126; header.writeUInt16BE(payload.length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x81; header[1] = 127; header.writeBigUInt64BE(BigInt(payload.length), 2);
  }
  return Buffer.concat([header, payload]);
}

server.on('upgrade', (request, socket) => {
  log({ upgrade: request.url, auth: request.headers.authorization || null });
  if (!request.url.startsWith('/v1/realtime')) {
    socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
    return;
  }
  const accept = crypto.createHash('sha1')
    .update(request.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
  socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
    'Sec-WebSocket-Accept: ' + accept + '\r\n\r\n');
  const send = (message) => socket.write(frame(JSON.stringify(message)));
  let buffer = Buffer.alloc(0);
  let items = 0;
  let chunks = 0;
  let bytes = 0;
  const handle = (text) => {
    const message = JSON.parse(text);
    if (message.type === 'input_audio_buffer.append') {
      chunks += 1;
      bytes += Buffer.from(message.audio || '', 'base64').length;
      return;
    }
    log({ ws: message.type, chunks, bytes });
    if (message.type === 'session.update') send({ type: 'session.updated', session: message.session });
    if (message.type === 'input_audio_buffer.commit') {
      const id = 'item-' + ++items;
      send({ type: 'input_audio_buffer.committed', item_id: id });
      send({ type: 'conversation.item.input_audio_transcription.delta', item_id: id, delta: transcript });
      send({ type: 'conversation.item.input_audio_transcription.completed', item_id: id, transcript });
    }
  };
  socket.on('data', (data) => {
    buffer = Buffer.concat([buffer, data]);
    for (;;) {
      if (buffer.length < 2) return;
      const opcode = buffer[0] & 0x0f;
      let length = buffer[1] & 0x7f;
      let offset = 2;
      if (length === 126) {
        if (buffer.length < 4) return;
        length = buffer.readUInt16BE(2); offset = 4;
      } else if (length === 127) {
        if (buffer.length < 10) return;
        length = Number(buffer.readBigUInt64BE(2)); offset = 10;
      }
      const masked = (buffer[1] & 0x80) !== 0;
      const mask = masked ? buffer.subarray(offset, offset + 4) : null;
      if (masked) offset += 4;
      if (buffer.length < offset + length) return;
      const payload = Buffer.from(buffer.subarray(offset, offset + length));
      buffer = buffer.subarray(offset + length);
      if (mask) for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i % 4];
      if (opcode === 0x1) handle(payload.toString('utf8'));
      else if (opcode === 0x8) {
        log({ ws: 'close' });
        socket.end(Buffer.from([0x88, 0]));
        return;
      } else if (opcode === 0x9) socket.write(Buffer.concat([Buffer.from([0x8a, payload.length]), payload]));
    }
  });
  socket.on('error', () => {});
});

server.listen(0, '127.0.0.1', () => process.stdout.write(server.address().port + '\n'));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
