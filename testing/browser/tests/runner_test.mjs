// The runner passes a program only when it ends by itself with 0 once its stdin closes.
//
//   node runner_test.mjs SCREENSHOT_DIR
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const cases = [
  { mode: 'ends', code: 0 },
  { mode: 'fails', code: 1, says: 'the program ended with {"code":3,"signal":null}' },
  { mode: 'lingers', code: 1, says: 'the program did not end after its input closed' },
];

// Runs the runner on the stub program in one mode: its exit code and output.
function run(mode) {
  const args = [path.join(here, '..', 'runner.mjs'), '--name', 'runner_' + mode,
    '--script', path.join(here, 'stub_script.mjs'), '--program', process.execPath,
    '--screenshots', process.argv[2] || 'screenshots', '--timeout', '60',
    '--', path.join(here, 'stub_program.mjs'), mode];
  return new Promise((resolve) => {
    const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    child.on('exit', (code) => resolve({ code, output }));
  });
}

const results = await Promise.all(cases.map((c) => run(c.mode)));
if (results.some((r) => r.code === 77)) {
  console.log(results.find((r) => r.code === 77).output);
  process.exit(77);
}
cases.forEach((c, i) => {
  const r = results[i];
  assert.equal(r.code, c.code, c.mode + ':\n' + r.output);
  if (c.says) assert.ok(r.output.includes(c.says), c.mode + ':\n' + r.output);
});
console.log('passed');
