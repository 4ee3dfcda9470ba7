// scripts/run as the CI checks start it: without a display, under the browser-test setting, with a
// home folder of the check's own and its input a pipe that stays open however the run ends (as a
// terminal's would). `end()` ends the run by its pid and checks that every process it started ended
// with it and that nothing was written into that home folder.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts scripts/run; `name` names the check in its temporary folder.
export function startRun(name) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qvr-' + name + '-'));
  const file = path.join(folder, 'bridge.json');
  const home = path.join(folder, 'home');
  fs.mkdirSync(home);
  // The picture's timer would end the program: it is put off past the check.
  const env = { ...process.env, HOME: home, QVR_BRIDGE_TEST_FILE: file, QVR_SCREENSHOT_DELAY_MS: '600000' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const input = path.join(folder, 'input');
  execFileSync('mkfifo', [input]);
  const inputFd = fs.openSync(input, 'r+');
  const child = spawn(path.join(root, 'scripts', 'run'), [], { cwd: root, env, stdio: [inputFd, 'pipe', 'pipe'] });
  const run = { output: '', exited: null, folder };
  child.stdout.on('data', (d) => { run.output += d; });
  child.stderr.on('data', (d) => { run.output += d; });
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => { run.exited = { code, signal }; resolve(); }));

  // Waits until the test holds, at most `seconds`; fails at once when scripts/run has ended.
  run.until = async (test, what, seconds) => {
    for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
      if (test()) return;
      if (run.exited) throw new Error('scripts/run ended (' + JSON.stringify(run.exited) + ') waiting for ' + what);
    }
    throw new Error('timed out waiting for ' + what);
  };
  // The program's bridge file as it last wrote it: its views with their pages, and its pid.
  run.bridge = () => {
    try {
      return JSON.parse(fs.readFileSync(file, 'utf8'));
    } catch (e) {
      return {};
    }
  };
  run.views = () => run.bridge().views || {};
  // Waits for the program's header view, then gives headless Chromium with a context of the run.
  run.browser = async () => {
    await run.until(() => fs.existsSync(file) && run.views().header, 'the program (scripts/run)', 900);
    const require = createRequire(path.join(root, 'testing', 'browser', 'package.json'));
    const playwright = require('playwright-core');
    const args = ['--no-proxy-server'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    run.chromium = await playwright.chromium.launch({ executablePath: process.env.QVR_CHROMIUM || '/usr/bin/chromium', headless: true, args });
    return run.chromium.newContext({ viewport: { width: 1250, height: 900 } });
  };
  // Presses the header's tab and gives a new page on the main view's page once it is `page`, ready.
  run.openTab = async (context, header, tab, page) => {
    await header.locator('#tabs .tab', { hasText: tab }).click();
    await run.until(() => new RegExp('/' + page + '(\\?|$)').test(run.views().main || ''), 'the ' + tab + ' page', 60);
    const opened = await context.newPage();
    await opened.goto(run.views().main);
    // A page says it is ready (the PC-scan page that its document loaded).
    await opened.waitForFunction(() => document.body && (document.body.dataset.ready === '1' || document.body.dataset.loaded === '1'),
      null, { timeout: 60000 });
    return opened;
  };

  // The processes that still have the run's environment (the bridge file's name in it): every
  // program scripts/run started inherits it.
  function runProcesses() {
    const mark = 'QVR_BRIDGE_TEST_FILE=' + file;
    const left = [];
    for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
      try {
        if (fs.readFileSync('/proc/' + pid + '/environ', 'latin1').split('\0').includes(mark))
          left.push(pid + ' ' + fs.readFileSync('/proc/' + pid + '/cmdline', 'latin1').split('\0').join(' ').trim());
      } catch (e) {
        // Gone, or not ours.
      }
    }
    return left;
  }

  // Ends scripts/run by its pid, which ends everything it started; one still running after 30 s is
  // killed. The faults found, one a line; empty when none.
  run.end = async () => {
    const faults = [];
    if (run.chromium) await run.chromium.close();
    const program = run.bridge().pid;
    if (!run.exited) child.kill('SIGTERM');
    const done = run.exited || await Promise.race([ended.then(() => true), sleep(30000).then(() => false)]);
    if (!done) {
      faults.push('scripts/run did not end on SIGTERM');
      child.kill('SIGKILL');
      await ended;
    }
    let left = runProcesses();
    for (const end = Date.now() + 10000; left.length && Date.now() < end; left = runProcesses()) await sleep(100);
    if (!program || left.length) {
      faults.push('the run outlived scripts/run (program ' + program + '):\n' + left.join('\n'));
      for (const p of left) {
        try {
          process.kill(Number(p.split(' ')[0]), 'SIGKILL');
        } catch (e) {
          // Gone meanwhile.
        }
      }
    }
    if (fs.readdirSync(home).length)
      faults.push('the run wrote into its home folder: ' + fs.readdirSync(home).join(', '));
    fs.closeSync(inputFd);
    fs.rmSync(folder, { recursive: true, force: true });
    return faults;
  };
  return run;
}
