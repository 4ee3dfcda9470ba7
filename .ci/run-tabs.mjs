// The program scripts/run opens, driven in headless Chromium under the browser-test setting: the
// alert settings save with the device-task server's stand-in of the run, and the fax-to-PC settings
// and the PC-scan activation register with the simulated device and that server. Then scripts/run is ended by its pid: every
// process it started ends with it, and nothing was written into the home folder it was given. Fails
// with the program's output when a tab does not say it saved or the run outlives itself.
//   node .ci/run-tabs.mjs
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'testing', 'browser', 'package.json'));
const playwright = require('playwright-core');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qvr-run-tabs-'));
const file = path.join(folder, 'bridge.json');
// A home folder of the check's own, which the run's programs must leave as it is.
const home = path.join(folder, 'home');
fs.mkdirSync(home);
// The picture's timer would end the program: it is put off past the check.
const env = { ...process.env, HOME: home, QVR_BRIDGE_TEST_FILE: file, QVR_SCREENSHOT_DELAY_MS: '600000' };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
// The run's input stays open however scripts/run ends, as a terminal's would: a pipe of the check's
// own, not the child's, which node closes when the child ends.
const input = path.join(folder, 'input');
execFileSync('mkfifo', [input]);
const inputFd = fs.openSync(input, 'r+');
const run = spawn(path.join(root, 'scripts', 'run'), [], { cwd: root, env, stdio: [inputFd, 'pipe', 'pipe'] });
let output = '';
let exited = null;
run.stdout.on('data', (d) => { output += d; });
run.stderr.on('data', (d) => { output += d; });
const ended = new Promise((resolve) => run.on('exit', (code, signal) => { exited = { code, signal }; resolve(); }));

// Waits until the test holds, at most `seconds`; fails at once when scripts/run has ended.
async function until(test, what, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    if (test()) return;
    if (exited) throw new Error('scripts/run ended (' + JSON.stringify(exited) + ') waiting for ' + what);
  }
  throw new Error('timed out waiting for ' + what);
}

// The program's bridge file as it last wrote it: its views with their pages, and its pid.
function bridge() {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    return {};
  }
}
const views = () => bridge().views || {};

// The processes that still have the run's environment (the bridge file's name in it): every program
// scripts/run started inherits it.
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

// Presses the header's tab and gives a new page on the main view's page once it is `name`, ready.
async function openTab(context, header, tab, name) {
  await header.locator('#tabs .tab', { hasText: tab }).click();
  await until(() => new RegExp('/' + name + '(\\?|$)').test(views().main || ''), 'the ' + tab + ' page', 60);
  const page = await context.newPage();
  await page.goto(views().main);
  // A page says it is ready (the PC-scan page that its document loaded).
  await page.waitForFunction(() => document.body && (document.body.dataset.ready === '1' || document.body.dataset.loaded === '1'),
    null, { timeout: 60000 });
  return page;
}

let browser = null;
let failed = false;
try {
  await until(() => fs.existsSync(file) && views().header, 'the program (scripts/run)', 900);
  const args = ['--no-proxy-server'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await playwright.chromium.launch({ executablePath: process.env.QVR_CHROMIUM || '/usr/bin/chromium', headless: true, args });
  const context = await browser.newContext({ viewport: { width: 1250, height: 900 } });
  const header = await context.newPage();
  await header.goto(views().header);
  await header.waitForSelector('#tabs');

  const alerts = await openTab(context, header, 'Alert Settings', 'alertsettings.xml');
  await alerts.check('#alerts-on');
  await alerts.check('#when-error');
  await alerts.click('#save');
  await until(() => /messagebox: Changed settings are saved successfully/.test(output), 'the alert settings to save', 60);
  // The next tab's page opens in a page of its own: this one leaves the view.
  await alerts.close();

  const fax = await openTab(context, header, 'Fax to PC Settings', 'pcfaxsettngs.xml');
  await fax.check('#receiving-on');
  await fax.click('#save');
  await until(() => /messagebox: Fax to PC Settings have been saved successfully\./.test(output), 'the fax-to-PC settings to save', 60);
  await fax.close();

  // Scan to PC activated for the device: its account dialog is answered under the setting.
  const scan = await openTab(context, header, 'PC Scan Settings', 'pcscansettings.xml');
  await scan.waitForSelector('#profiles option', { timeout: 60000 });
  if (await scan.isChecked('#scanactivation')) throw new Error('scan to PC is active before the run activated it');
  await scan.check('#scanactivation');
  await scan.waitForFunction(() => document.body.dataset.activation, null, { timeout: 60000 });
  const activation = await scan.evaluate(() => document.body.dataset.activation);
  if (activation !== 'TRUE') throw new Error('the scan-to-PC activation answered ' + activation);
  await until(() => /dialog: Account Information for Scan/.test(output), 'the scan account dialog', 60);
  console.log('.ci/run-tabs: the alert, fax-to-PC and PC-scan settings of scripts/run saved');
} catch (e) {
  failed = true;
  console.error('.ci/run-tabs: ' + e.message + '\n--- scripts/run ---\n' + output);
} finally {
  if (browser) await browser.close();
  // scripts/run ended by its pid ends everything it started; one still running after 30 s is killed.
  const program = bridge().pid;
  if (!exited) run.kill('SIGTERM');
  const done = exited || await Promise.race([ended.then(() => true), sleep(30000).then(() => false)]);
  if (!done) {
    failed = true;
    console.error('.ci/run-tabs: scripts/run did not end on SIGTERM');
    run.kill('SIGKILL');
    await ended;
  }
  let left = runProcesses();
  for (const end = Date.now() + 10000; left.length && Date.now() < end; left = runProcesses()) await sleep(100);
  if (!program || left.length) {
    failed = true;
    console.error('.ci/run-tabs: the run outlived scripts/run (program ' + program + '):\n' + left.join('\n'));
    for (const p of left) {
      try {
        process.kill(Number(p.split(' ')[0]), 'SIGKILL');
      } catch (e) {
        // Gone meanwhile.
      }
    }
  }
  if (fs.existsSync(path.join(home, 'Documents'))) {
    failed = true;
    console.error('.ci/run-tabs: the run wrote into its home folder: ' + fs.readdirSync(home).join(', '));
  }
  fs.closeSync(inputFd);
  fs.rmSync(folder, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
