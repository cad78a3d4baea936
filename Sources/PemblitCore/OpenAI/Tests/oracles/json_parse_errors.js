// Reads a JSON array of texts from the file named by the first argument and prints, as
// one JSON array, the message of the error JSON.parse throws for each (null when it parses).
const fs = require('fs');
const texts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const out = texts.map((t) => {
  try {
    JSON.parse(t);
    return null;
  } catch (e) {
    return e.message;
  }
});
process.stdout.write(JSON.stringify(out));
