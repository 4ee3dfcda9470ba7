// The program scripts/run opens, driven in headless Chromium under the browser-test setting: the
// alert settings save with the device-task server's stand-in of the run, and the fax-to-PC settings
// register with the simulated device and that server. Fails with the program's output when either
// does not say it saved.
//   node .ci/run-tabs.mjs
import { spawn } from 'node:child_process';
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
// The picture's timer would end the program: it is put off past the check.
const env = { ...process.env, QVR_BRIDGE_TEST_FILE: file, QVR_SCREENSHOT_DELAY_MS: '600000' };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
const run = spawn(path.join(root, 'scripts', 'run'), [], { cwd: root, env, stdio: ['pipe', 'pipe', 'pipe'] });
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

// The views and their pages as the program last wrote them.
function views() {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8')).views || {};
  } catch (e) {
    return {};
  }
}

// Presses the header's tab and gives a new page on the main view's page once it is `name`, ready.
async function openTab(context, header, tab, name) {
  await header.locator('#tabs .tab', { hasText: tab }).click();
  await until(() => new RegExp('/' + name + '(\\?|$)').test(views().main || ''), 'the ' + tab + ' page', 60);
  const page = await context.newPage();
  await page.goto(views().main);
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 60000 });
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
  console.log('.ci/run-tabs: the alert and fax-to-PC settings of scripts/run saved');
} catch (e) {
  failed = true;
  console.error('.ci/run-tabs: ' + e.message + '\n--- scripts/run ---\n' + output);
} finally {
  if (browser) await browser.close();
  // Its input closed, the program ends, and scripts/run with it; one still running after 30 s is stopped
  // by its pid.
  run.stdin.end();
  const done = exited || await Promise.race([ended.then(() => true), sleep(30000).then(() => false)]);
  if (!done) {
    failed = true;
    console.error('.ci/run-tabs: scripts/run did not end after its input closed');
    run.kill('SIGTERM');
    await ended;
  }
  fs.rmSync(folder, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
