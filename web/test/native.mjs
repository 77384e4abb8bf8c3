// The commands' side of the page's test: the images that the project's own
// builders write, what the native d88pick and d88info make of each, and what
// the native d88put makes of edited files.
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync }
  from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const shiftJis = new TextDecoder("shift_jis");

function run(command, args, options = {}) {
  // In the C locale the commands write their messages as the Shift_JIS bytes
  // that the page's lines are held against, whatever the test's own locale.
  const env = { ...process.env, LC_ALL: "C" };
  const result = spawnSync(command, args, { maxBuffer: 1 << 28, env, ...options });
  if (result.error) throw result.error;
  return result;
}

function built(build, program, ...args) {
  const result = run(join(build, program), args);
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr}`);
}

// Writes every image the test compares over into dir and returns their paths
// by name: the reason images and a few ordinary ones, the fuzz seeds, the
// multi-disk images and the sample.
export function writeImages(build, dir) {
  const images = [];
  const folder = (name, program) => {
    const path = join(dir, name);
    run("mkdir", ["-p", path]);
    built(build, program, path);
    for (const file of readdirSync(path).sort()) {
      images.push({ name: `${name}/${file}`, path: join(path, file) });
    }
  };
  folder("views", "tests/write_view_images");
  folder("corpus", "make_corpus");
  folder("web", "web/make_web_images");
  built(build, "make_sample", join(dir, "sample.d88"));
  images.push({ name: "sample.d88", path: join(dir, "sample.d88") });
  return images;
}

const lines = (bytes) => shiftJis.decode(bytes).split("\n").slice(0, -1);

// d88pick's run in an empty folder (its lines in order, as with 2>&1, and
// its standard error alone; its files; its status) and d88info --json.
export function nativeRun(build, image) {
  const d88pick = join(build, "d88pick");
  const folders = [0, 1].map(() => mkdtempSync(join(tmpdir(), "d88pick-native-")));
  try {
    const merged = run("/bin/sh", ["-c", 'exec "$0" "$1" 2>&1', d88pick, image],
      { cwd: folders[0] });
    const files = new Map();
    for (const name of readdirSync(folders[0])) {
      files.set(name, readFileSync(join(folders[0], name)));
    }
    const apart = run(d88pick, [image], { cwd: folders[1] });
    const info = run(join(build, "d88info"), ["--json", image]);
    const text = run(join(build, "d88info"), [image]);
    return {
      view: viewBlocks(text.stdout.toString("utf8")),
      status: merged.status,
      messages: lines(merged.stdout),
      errors: lines(apart.stderr),
      files,
      report: JSON.parse(info.stdout.toString("utf8")),
    };
  } finally {
    for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  }
}

// The blocks of d88info's text view and the rows of each one's map: a
// block per disk, or per run of disks that repeat one header ("disks 2-63"),
// and in it "row N" for a row of its own, "run A-B" for a run of clean rows
// put in one line.
function viewBlocks(text) {
  const blocks = [];
  for (const line of text.split("\n")) {
    const heading = /^disks? (\d+(?:-\d+)?): /.exec(line);
    if (heading) {
      blocks.push({ disks: heading[1], rows: [] });
      continue;
    }
    const block = blocks.at(-1);
    if (!block) continue;
    const run = /^  slots (\d+-\d+)(?: odd| even)? \(C /.exec(line);
    const row = /^  +(\d+) +\d+ +\d+  (\S{16})  \d/.exec(line);
    if (run) block.rows.push(`run ${run[1]}`);
    else if (row) block.rows.push(`row ${row[1]}`);
  }
  return blocks;
}

// How many bytes of each file d88pick read, from its own lines: a file's
// name, then its complaint "NAME: L バイトのうち G バイト..." when G < L.
export function readCounts(messages, files) {
  const counts = new Map();
  for (const line of messages) {
    if (files.has(line)) counts.set(line, files.get(line).length);
    const short = /^(\w+): (\d+) バイトのうち (\d+) バイト/.exec(line);
    if (short) counts.set(short[1], Number(short[3]));
  }
  return counts;
}

// d88put NAME NEW in a folder of its own that holds the image as NAME and the
// edited files (a Map of names and bytes): its status, its lines in order
// (as with 2>&1) and NEW's bytes, null when it writes none.
export function nativePut(build, image, edited, name, newName) {
  const folder = mkdtempSync(join(tmpdir(), "d88put-native-"));
  try {
    copyFileSync(image, join(folder, name));
    for (const [file, bytes] of edited) writeFileSync(join(folder, file), bytes);
    const merged = run("/bin/sh", ["-c", 'exec "$0" "$1" "$2" 2>&1', join(build, "d88put"),
      name, newName], { cwd: folder });
    const newPath = join(folder, newName);
    return {
      status: merged.status,
      messages: merged.stdout.toString("utf8").split("\n").slice(0, -1),
      image: existsSync(newPath) ? readFileSync(newPath) : null,
    };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// A command run in a folder of its own that holds the given files (a Map of
// names and bytes), in a UTF-8 locale so that disk names in its text come
// decoded, as the page gives them: its status, its lines in order (as with
// 2>&1), its standard output and error apart (from a second run in a fresh
// folder), and the bytes of each file named in outputs that the first run
// wrote, null for one it did not.
export function nativeInFolder(build, program, args, files, outputs = []) {
  const env = { ...process.env, LC_ALL: "C.UTF-8" };
  const inFolder = (command, commandArgs, take) => {
    const folder = mkdtempSync(join(tmpdir(), `${program}-native-`));
    try {
      for (const [name, bytes] of files) writeFileSync(join(folder, name), bytes);
      const result = spawnSync(command, commandArgs, { cwd: folder, env, maxBuffer: 1 << 28 });
      if (result.error) throw result.error;
      return { result, taken: take(folder) };
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  };
  const merged = inFolder("/bin/sh", ["-c", 'exec "$@" 2>&1', "sh", join(build, program), ...args],
    (folder) => Object.fromEntries(outputs.map((name) => [name,
      existsSync(join(folder, name)) ? readFileSync(join(folder, name)) : null])));
  const apart = inFolder(join(build, program), args, () => null).result;
  const linesOf = (bytes) => bytes.toString("utf8").split("\n").slice(0, -1);
  return {
    status: merged.result.status,
    messages: linesOf(merged.result.stdout),
    stdout: apart.stdout.toString("utf8"),
    stderr: linesOf(apart.stderr),
    outputs: merged.taken,
  };
}
