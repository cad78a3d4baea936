// Prints, as one JSON object, the code and message with which Node's fs.promises fails
// each case below inside the fixture folder given as the first argument. The cases only
// fail, so the fixture is left as it was. Run by HelperFilesTests with the same fixture.
//   fixture: file (regular file), dir (empty folder), full (folder holding one file),
//            loop (symbolic link to itself)
const fs = require("fs/promises");
const path = require("path");

const root = process.argv[2];
const at = (...parts) => path.join(root, ...parts);

const cases = {
    openMissing: () => fs.open(at("missing", "x"), "r"),
    openLoop: () => fs.open(at("loop"), "r"),
    mkdirNotDir: () => fs.mkdir(at("file", "a", "b"), { recursive: true, mode: 0o700 }),
    mkdirOnFile: () => fs.mkdir(at("file"), { recursive: true, mode: 0o700 }),
    mkdirNul: () => fs.mkdir(at("a\0b"), { recursive: true, mode: 0o700 }),
    renameMissing: () => fs.rename(at("nope"), at("b")),
    renameNotEmpty: () => fs.rename(at("dir"), at("full")),
    renameDirOverFile: () => fs.rename(at("dir"), at("file")),
    statMissing: () => fs.stat(at("nope")),
    statNotDir: () => fs.stat(at("file", "x")),
    statTooLong: () => fs.stat(at("a".repeat(300))),
    realpathMissing: () => fs.realpath(at("nope")),
    lstatMissing: () => fs.lstat(at("nope")),
    writeDir: () => fs.writeFile(at("dir"), "x", { mode: 0o600 }),
    writeMissingParent: () => fs.writeFile(at("missing", "x"), "x", { mode: 0o600 }),
};

(async () => {
    const out = {};
    for (const [name, run] of Object.entries(cases)) {
        try {
            await run();
            out[name] = { code: "", message: "" };
        } catch (error) {
            out[name] = { code: error.code, message: error.message };
        }
    }
    process.stdout.write(JSON.stringify(out));
})();
