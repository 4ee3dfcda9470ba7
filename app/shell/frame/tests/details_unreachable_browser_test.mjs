// The main program with a selected device that cannot be reached (QVR_UNREACHABLE): "refused"
// (nothing listens at its address), "silent" (a namespace that drops every packet) or "vanished" (a
// simulated device that answered, then went). The screen pane shows the no-information screen in
// place of the device's details, and again within 5 s of each press of the "Detailed Information"
// tab; with QVR_XSERVER=1 the program runs on an X server of its own, with private buses as a
// desktop session has them.
import { spawn } from 'node:child_process';
import { reserveLoopback, saveSelectedDevice, startDevsim, stopDevsim } from '../../../../testing/browser/devsim.mjs';

const MODEL = 'QVR M5521cdn';
const kind = process.env.QVR_UNREACHABLE;
let device = '';

// Starts the test support's peers and waits for their "ready"; they go when this process ends.
async function startPeers(args) {
  const child = spawn(process.env.QVR_TESTPEERS, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  process.on('exit', () => child.stdin.end());
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  for (let i = 0; i < 600 && !/^(ready|unavailable)$/m.test(output); ++i) {
    if (child.exitCode !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (/^unavailable$/m.test(output)) {
    console.log('skipped: ' + output);
    process.exit(77);
  }
  if (!/^ready$/m.test(output)) throw new Error('the peers did not start: ' + output);
  return output;
}

// The device of the kind in the saved list, selected; the X server when asked for.
export async function setup(home) {
  const args = [];
  if (process.env.QVR_XSERVER === '1') args.push('--xserver', '--buses');
  if (kind === 'silent') args.push('--silent');
  const peers = args.length ? await startPeers(args) : '';
  // The test's ENV makes the program's platform xcb.
  if (process.env.QVR_XSERVER === '1') {
    process.env.DISPLAY = /^display (.*)$/m.exec(peers)[1];
    process.env.DBUS_SYSTEM_BUS_ADDRESS = /^system (.*)$/m.exec(peers)[1];
    process.env.DBUS_SESSION_BUS_ADDRESS = /^session (.*)$/m.exec(peers)[1];
  }
  if (kind === 'refused') device = reserveLoopback();
  else if (kind === 'silent') device = /^silent (.*)$/m.exec(peers)[1];
  else if (kind === 'vanished') {
    device = await startDevsim(home, `<device model="${MODEL}"><snmp><firmware>V1_2.34</firmware>
      <status>02 00 00 05 00 00 00 00</status>
      <value oid="1.3.6.1.2.1.25.3.2.1.3.1" type="string" value="${MODEL}"/></snmp></device>`);
  } else throw new Error('QVR_UNREACHABLE names no kind of device: ' + kind);
  saveSelectedDevice(home, device, MODEL);
}

const kNoInformation = /\/LinkToProgram\.xml$/;

// Waits until the page shows the no-information screen of the details.
// One look at the page for all of it: the program may load the screen again meanwhile.
async function showsNoInformation(t, page, ms) {
  const shown = () => page.evaluate(() => document.body && document.body.id === 'noinformation' ? {
    title: (document.getElementById('title') || {}).textContent,
    message: (document.getElementById('message') || {}).textContent,
  } : null);
  await page.waitForFunction(() => document.body && document.body.id === 'noinformation' &&
    document.getElementById('title') && document.getElementById('message'), null, { timeout: ms });
  let seen = null;
  for (let tries = 0; tries < 20 && !seen; ++tries) {
    try {
      seen = await shown();
    } catch (e) {
      if (!/context|navigat/i.test(String(e))) throw e;
    }
    if (!seen) await t.sleep(100);
  }
  t.assert.deepEqual(seen, { title: 'Detailed Information', message: 'No information is available.' });
}

// Presses the tab and gives the seconds until the program has taken the main view's page (the
// only page of that view) to the no-information screen again.
async function pressDetails(t, header, main) {
  const started = Date.now();
  const navigated = main.waitForEvent('framenavigated',
    { predicate: (f) => f === main.mainFrame() && kNoInformation.test(f.url()), timeout: 5000 });
  await header.locator('#tabs .tab', { hasText: 'Detailed Information' }).click();
  await navigated;
  await showsNoInformation(t, main, Math.max(1, 5000 - (Date.now() - started)));
  return (Date.now() - started) / 1000;
}

export default async function (t) {
  const { assert } = t;
  // The one page of the main view, which the program navigates: connected (a call answered) before
  // the header's page loads and selects its first tab.
  const main = await t.open('main');
  assert.equal(await main.evaluate(() => window.external.OnShown('nosuchscreen', '')), '');
  const header = await t.open('header');
  await header.waitForSelector('#tabs');
  if (kind === 'vanished') {
    // The device's details first, then the device goes.
    await main.waitForFunction(() => document.body && document.body.id === 'detailedinfo' &&
      /QVR M5521cdn/.test(document.body.innerText), null, { timeout: 60000 });
    await stopDevsim(device);
    // A status the device gave within the last second still stands for its answer.
    await t.sleep(1500);
  } else {
    // What the program opened with for the device.
    await showsNoInformation(t, main, 60000);
    await t.screenshot(main, 'opened');
  }
  for (let press = 0; press < 2; ++press) {
    const seconds = await pressDetails(t, header, main);
    console.log(`no-information screen ${seconds.toFixed(1)} s after the tab was pressed`);
    assert.ok(seconds < 5, `the no-information screen took ${seconds} s`);
  }
  await t.screenshot(main, 'no-information', { fullPage: true });
}
