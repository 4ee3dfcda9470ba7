// The runner passes a program only when it ends by itself with 0 once its stdin closes, and the
// page's loads do not fail when the network it was started in gains a link (the runner started in a
// namespace of this test's that stands for the machine).
//
//   node runner_test.mjs SCREENSHOT_DIR
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const cases = [
  { mode: 'ends', code: 0 },
  { mode: 'fails', code: 1, says: 'the program ended with {"code":3,"signal":null}' },
  { mode: 'lingers', code: 1, says: 'the program did not end after its input closed' },
  { mode: 'ends', code: 0, script: 'netchange_script.mjs', machine: true },
];

// The runners' homes go into a folder of this test's, removed at its end: a runner keeps the home of
// a failed test, and two of these runs fail on purpose.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qvr-runner-test-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// Whether this process may make network namespaces.
const namespaces = spawnSync('unshare', ['--net', 'true'], { stdio: 'ignore' }).status === 0;

// Runs the runner on the stub program in one mode: its exit code and output. With `machine` the
// runner starts in a network namespace of its own, named to the script by QVR_RUNNER_TEST_NETWORK.
function run({ mode, script = 'stub_script.mjs', machine = false }) {
  const name = 'runner_' + mode + (machine ? '_machine' : '');
  let args = [path.join(here, '..', 'runner.mjs'), '--name', name,
    '--script', path.join(here, script), '--program', process.execPath,
    '--screenshots', process.argv[2] || 'screenshots', '--timeout', '60',
    '--', path.join(here, 'stub_program.mjs'), mode];
  let program = process.execPath;
  if (machine) {
    args = ['--net', '--', 'sh', '-c',
      'ip link set lo up && export QVR_RUNNER_TEST_NETWORK=/proc/$$/ns/net && exec "$0" "$@"', program, ...args];
    program = 'unshare';
  }
  return new Promise((resolve) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, QVR_TEST_TMP: scratch } });
    let output = '';
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    child.on('exit', (code) => resolve({ code, output }));
  });
}

if (!namespaces) {
  if (process.env.CI === 'true') {
    console.error('the runner test needs network namespaces under CI');
    process.exit(1);
  }
  console.log('no network namespaces here: the network case is left out');
}
const runs = cases.filter((c) => namespaces || !c.machine);
const results = await Promise.all(runs.map((c) => run(c)));
if (results.some((r) => r.code === 77)) {
  console.log(results.find((r) => r.code === 77).output);
  process.exit(77);
}
runs.forEach((c, i) => {
  const r = results[i];
  const name = c.mode + (c.machine ? ' (a link added beside)' : '');
  assert.equal(r.code, c.code, name + ':\n' + r.output);
  if (c.says) assert.ok(r.output.includes(c.says), name + ':\n' + r.output);
});
console.log('passed');
