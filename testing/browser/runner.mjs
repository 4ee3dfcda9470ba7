// Runs one browser test: starts the program under test in a temporary home with the bridge's test
// file, waits for the file, drives headless Chromium with the test script, then closes the program's stdin,
// after which the program must end by itself with code 0.
//
//   node runner.mjs --name NAME --script test.mjs --program EXE [--screenshots DIR] [--timeout S]
//                   [--env K=V ...] [-- program arguments]
//
// Exit codes: 0 passed, 1 failed, 77 skipped (no Chromium or no playwright-core, and CI is not "true").
//
// Chromium fails the loads it has in flight with ERR_NETWORK_CHANGED when an interface or address of
// its network comes or goes, as other tests' links do: where it may, the runner runs the test in a
// network namespace of its own that has only a loopback, and the program, Chromium and every peer the
// script starts live there.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const SKIP = 77;

// The command line as an object; program arguments after "--".
function parseArgs(argv) {
  const o = { env: [], args: [], timeout: 60 };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--') { o.args = argv.slice(i + 1); break; }
    const value = argv[++i];
    if (value === undefined) throw new Error('missing value for ' + a);
    if (a === '--name') o.name = value;
    else if (a === '--script') o.script = path.resolve(value);
    else if (a === '--program') o.program = path.resolve(value);
    else if (a === '--screenshots') o.screenshots = path.resolve(value);
    else if (a === '--timeout') o.timeout = Number(value);
    else if (a === '--env') o.env.push(value);
    else throw new Error('unknown option ' + a);
  }
  for (const k of ['name', 'script', 'program'])
    if (!o[k]) throw new Error('--' + k + ' is required');
  if (!o.screenshots) o.screenshots = path.resolve('screenshots');
  return o;
}

// Skips, or fails when CI asks for every test to run.
function skipOrFail(reason) {
  if (process.env.CI === 'true') {
    console.error('browser test cannot run under CI: ' + reason);
    process.exit(1);
  }
  console.log('SKIP: ' + reason);
  process.exit(SKIP);
}

// Resolves after `ms` milliseconds.
function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A private home like the unit tests' one: HOME, the XDG folders, TMPDIR, the machine folders and
// the named-object namespace all point into a fresh folder.
function makeHome(name) {
  const base = process.env.QVR_TEST_TMP || os.tmpdir();
  const root = fs.mkdtempSync(path.join(base, 'qvr-browser-' + name.replace(/[^\w.-]/g, '_') + '-'));
  for (const sub of ['data', 'config', 'machine-data', 'machine-config', 'tmp', 'runtime', 'home'])
    fs.mkdirSync(path.join(root, sub), { mode: 0o700 });
  const env = {
    HOME: path.join(root, 'home'),
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_RUNTIME_DIR: path.join(root, 'runtime'),
    TMPDIR: path.join(root, 'tmp'),
    QVR_MACHINE_DATA_DIR: path.join(root, 'machine-data'),
    QVR_MACHINE_CONFIG_DIR: path.join(root, 'machine-config'),
    QVR_OBJECT_NAMESPACE: 'b' + process.pid + 'r' + crypto.randomBytes(4).toString('hex'),
    QVR_BRIDGE_TEST_FILE: path.join(root, 'bridge.json'),
    QT_QPA_PLATFORM: process.env.QT_QPA_PLATFORM || 'offscreen',
  };
  return { root, env, file: env.QVR_BRIDGE_TEST_FILE };
}

// The program under test with its output kept for the report.
function startProgram(opts, home) {
  // The test's time, which a program that the end of its input did not end stops at.
  const env = { ...process.env, ...home.env, QVR_BROWSER_TEST_SECONDS: String(opts.timeout) };
  for (const kv of opts.env) {
    const at = kv.indexOf('=');
    env[kv.slice(0, at)] = kv.slice(at + 1).replaceAll('@HOME@', home.root);
  }
  const child = spawn(opts.program, opts.args, { cwd: home.root, env, stdio: ['pipe', 'pipe', 'pipe'] });
  const state = { child, env, output: '', exited: null };
  child.stdout.on('data', (d) => { state.output += d; });
  child.stderr.on('data', (d) => { state.output += d; });
  child.stdin.on('error', () => {});
  state.done = new Promise((resolve) => {
    child.on('exit', (code, signal) => { state.exited = { code, signal }; resolve(state.exited); });
    child.on('error', (e) => { state.output += String(e); state.exited = { code: -1 }; resolve(state.exited); });
  });
  return state;
}

// Reads the test file once the program has written it; fails when the program ends first.
async function waitForTestFile(file, program, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (program.exited) throw new Error('the program ended before writing ' + file + ': ' + JSON.stringify(program.exited));
    try {
      const data = JSON.parse(fs.readFileSync(file, 'utf8'));
      if (typeof data.base === 'string') return data;
    } catch (e) {
      // Not there yet.
    }
    await sleep(50);
  }
  throw new Error('no test file after ' + seconds + ' s');
}

// Stops the program: stdin closed first, then SIGTERM, then SIGKILL, each by its pid. `lingered` tells
// whether the program was still running after its input closed.
async function stopProgram(program) {
  if (program.exited) return { ...program.exited, lingered: false };
  program.child.stdin.end();
  const wait = (ms) => Promise.race([program.done, sleep(ms)]);
  await wait(10000);
  const lingered = !program.exited;
  if (!program.exited) { process.kill(program.child.pid, 'SIGTERM'); await wait(5000); }
  if (!program.exited) { process.kill(program.child.pid, 'SIGKILL'); await program.done; }
  return { ...program.exited, lingered };
}

// One HTTP request to the bridge's address with the headers the test gives (Host included).
function rawRequest(base, { path: p = '/', method = 'GET', headers = {} } = {}) {
  const url = new URL(base);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: url.hostname, port: url.port, path: p, method, headers, setHost: !('Host' in headers || 'host' in headers) }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('upgrade', (res, socket) => { socket.destroy(); resolve({ status: res.statusCode, headers: res.headers, body: '' }); });
    req.on('error', reject);
    req.setTimeout(10000, () => req.destroy(new Error('request timed out')));
    req.end();
  });
}

// A WebSocket handshake with the given Origin and Host: the status the bridge answers (101 accepted).
async function upgradeStatus(base, { path: p, origin, host }) {
  const url = new URL(base);
  const headers = {
    Host: host || url.host,
    Connection: 'Upgrade',
    Upgrade: 'websocket',
    'Sec-WebSocket-Version': '13',
    'Sec-WebSocket-Key': crypto.randomBytes(16).toString('base64'),
  };
  if (origin !== undefined) headers.Origin = origin;
  try {
    return (await rawRequest(base, { path: p, headers })).status;
  } catch (e) {
    return 0; // closed without an answer
  }
}

// Set in the runner that runs inside its own network namespace.
const kOwnNetwork = 'QVR_BROWSER_OWN_NETWORK';

// Runs this runner again in a network namespace of its own and ends with its exit code; returns
// when no namespace can be made here (not root, no unshare), and the test runs in this one.
function runInOwnNetwork() {
  if (process.env[kOwnNetwork] || process.platform !== 'linux') return;
  const unshare = ['/usr/bin/unshare', '/bin/unshare'].find((f) => fs.existsSync(f));
  if (!unshare || spawnSync(unshare, ['--net', 'true'], { stdio: 'ignore' }).status !== 0) {
    console.log('the test runs in this network: no network namespace can be made here');
    return;
  }
  const r = spawnSync(unshare, ['--net', '--', process.execPath, ...process.argv.slice(1)],
    { stdio: 'inherit', env: { ...process.env, [kOwnNetwork]: '1' } });
  process.exit(r.status === null ? 1 : r.status);
}

// Brings up the loopback of the runner's own network namespace.
function loopbackUp() {
  const ip = ['/usr/sbin/ip', '/sbin/ip', '/usr/bin/ip', '/bin/ip'].find((f) => fs.existsSync(f)) || 'ip';
  const r = spawnSync(ip, ['link', 'set', 'lo', 'up'], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error('cannot bring up the loopback: ' + (r.stderr || r.error));
}

// Runs the test; the process's exit code tells the result.
async function main() {
  const opts = parseArgs(process.argv.slice(2));
  runInOwnNetwork();
  if (process.env[kOwnNetwork]) loopbackUp();
  const chromiumPath = process.env.QVR_CHROMIUM || '/usr/bin/chromium';
  try { fs.accessSync(chromiumPath, fs.constants.X_OK); } catch (e) { skipOrFail('no Chromium at ' + chromiumPath); }
  let playwright;
  try {
    const require = createRequire(import.meta.url);
    playwright = require('playwright-core');
  } catch (e) {
    skipOrFail('playwright-core is not installed (testing/browser/install)');
  }
  fs.mkdirSync(opts.screenshots, { recursive: true });
  for (const f of fs.readdirSync(opts.screenshots))
    if (f.startsWith(opts.name + '-failure-')) fs.rmSync(path.join(opts.screenshots, f), { force: true });
  const home = makeHome(opts.name);
  // A test may prepare the home before the program starts: export function setup(home) {...}.
  const mod = await import(pathToFileURL(opts.script).href);
  if (typeof mod.setup === 'function') await mod.setup(home.root);
  const program = startProgram(opts, home);
  let browser = null;
  let failed = false;
  const pages = [];
  const consoleLines = [];
  const timer = setTimeout(() => {
    console.error('browser test timed out after ' + opts.timeout + ' s');
    console.error(program.output);
    if (!program.exited) process.kill(program.child.pid, 'SIGKILL');
    process.exit(1);
  }, opts.timeout * 1000);
  try {
    const data = await waitForTestFile(home.file, program, Math.min(30, opts.timeout));
    const mode = fs.statSync(home.file).mode & 0o777;
    assert.equal(mode, 0o600, 'the test file must be private, mode ' + mode.toString(8));
    const args = ['--no-proxy-server'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await playwright.chromium.launch({ executablePath: chromiumPath, headless: true, args });
    const context = await browser.newContext({ viewport: { width: 1250, height: 900 } });
    context.on('page', (page) => {
      pages.push(page);
      page.on('console', (m) => consoleLines.push('[' + m.type() + '] ' + m.text()));
      page.on('pageerror', (e) => consoleLines.push('[pageerror] ' + e.message));
    });
    const t = {
      assert,
      base: data.base,
      views: data.views || {},
      home: home.root,
      env: program.env,
      browser,
      context,
      // The views and their pages as the program last wrote them.
      readViews() {
        const now = JSON.parse(fs.readFileSync(home.file, 'utf8'));
        t.views = now.views || {};
        return t.views;
      },
      // Waits until the program names a page for the view (optionally one matching `test`).
      async waitForView(view, test = () => true, seconds = 10) {
        const end = Date.now() + seconds * 1000;
        while (Date.now() < end) {
          try {
            const url = t.readViews()[view];
            if (url && test(url)) return url;
          } catch (e) {
            // Being replaced.
          }
          await sleep(50);
        }
        throw new Error('no page for view ' + view);
      },
      // A new tab on the view's page.
      async open(view) {
        const url = await t.waitForView(view);
        const page = await context.newPage();
        await page.goto(url);
        return page;
      },
      // A bridge address of a view: base + view + "/" + rest.
      url(view, rest = '') {
        return data.base + view + '/' + rest;
      },
      request: (o) => rawRequest(data.base, o),
      upgradeStatus: (o) => upgradeStatus(data.base, o),
      // Saves a picture of the page (or of a buffer) as <screenshots>/<test>-<name>.png.
      async screenshot(page, name, options = {}) {
        const file = path.join(opts.screenshots, opts.name + '-' + name + '.png');
        if (Buffer.isBuffer(page)) {
          fs.writeFileSync(file, page);
          return file;
        }
        for (let attempt = 1; ; ++attempt) {
          try {
            await page.screenshot({ path: file, ...options });
            return file;
          } catch (e) {
            // A page between two of its documents (a reload of its own) has none to take: again once
            // it has loaded.
            if (attempt >= 3 || page.isClosed() || !/Not attached to an active page/.test(String(e && e.message)))
              throw e;
            await page.waitForLoadState('load', { timeout: 10000 }).catch(() => {});
          }
        }
      },
      program: { pid: program.child.pid, output: () => program.output, exited: () => program.exited,
        write: (text) => program.child.stdin.write(text) },
      sleep,
    };
    await mod.default(t);
    if (program.exited) throw new Error('the program ended during the test: ' + JSON.stringify(program.exited));
  } catch (e) {
    failed = true;
    console.error('FAILED: ' + (e && e.stack ? e.stack : e));
    for (let i = 0; i < pages.length; ++i) {
      try {
        if (!pages[i].isClosed())
          await pages[i].screenshot({ path: path.join(opts.screenshots, opts.name + '-failure-' + i + '.png') });
      } catch (err) {
        // The page is gone.
      }
    }
  }
  try { if (browser) await browser.close(); } catch (e) { /* already gone */ }
  const end = await stopProgram(program);
  clearTimeout(timer);
  // The program must end by itself, with 0, once its input closes; a sanitizer report, a crash or a
  // program that goes on running is a failure.
  if (end.lingered) {
    failed = true;
    console.error('the program did not end after its input closed; stopped with ' + (end.signal || 'exit code ' + end.code));
  } else if (end.code !== 0) {
    failed = true;
    console.error('the program ended with ' + JSON.stringify({ code: end.code, signal: end.signal }));
  }
  if (failed) {
    console.error('--- program output ---\n' + program.output);
    if (consoleLines.length) console.error('--- page console ---\n' + consoleLines.join('\n'));
  } else if (!process.env.QVR_KEEP_TEST_HOME) {
    fs.rmSync(home.root, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
