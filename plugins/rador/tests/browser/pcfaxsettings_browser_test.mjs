// The "Fax to PC" screen in the main program with a simulated network device selected: turning
// receiving on sends the device the registration and the option (the device's records), the
// activation leaves a fax task in the device-task server, the save says so, Default shows the
// default choices and saves them with Save, and the summary popup's fax column reads "Enabled"; the
// home view's send-fax function says that the PC-fax program is not installed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { endWithThisProcess, reserveLoopback, saveSelectedDevice } from '../../../../testing/browser/devsim.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const MODEL = 'QVR M5521cdn';
let env = null;
let records = '';

// The home's folders as the runner gives them to the program.
function homeEnv(home) {
  return {
    ...process.env, HOME: path.join(home, 'home'), XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    TMPDIR: path.join(home, 'tmp'), QVR_MACHINE_DATA_DIR: path.join(home, 'machine-data'),
    QVR_MACHINE_CONFIG_DIR: path.join(home, 'machine-config'),
  };
}

// Starts a helper, ended when this process ends (the environment's helper with its input, devsim by a
// signal); resolves once its output has the line.
async function startHelper(program, args, environment, line, closeInput = true) {
  const child = spawn(program, args, { env: environment, stdio: ['pipe', 'pipe', 'pipe'] });
  endWithThisProcess(child, { closeInput });
  child.output = '';
  child.stdout.on('data', (d) => { child.output += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  for (let i = 0; i < 400 && !child.output.includes(line); ++i) {
    if (child.exitCode !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (!child.output.includes(line)) throw new Error(program + ' did not start: ' + child.output);
  return child;
}

// An XML attribute value.
const attr = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

// The buses with the server's stand-in, the simulated device answering the registration and the
// option, and a device list whose selected device it is.
export async function setup(home) {
  env = await startHelper(process.env.QVR_RADOR_ENV, [], homeEnv(home), 'ready\n');
  process.env.DBUS_SYSTEM_BUS_ADDRESS = /^system (.*)$/m.exec(env.output)[1];
  process.env.DBUS_SESSION_BUS_ADDRESS = /^session (.*)$/m.exec(env.output)[1];
  const ip = reserveLoopback();
  records = path.join(home, 'records');
  fs.mkdirSync(records);
  const answers = ['<root><F2PC_Regi Result="OK" InstanceID="21"/></root>', '<root><F2PC_Opt Result="SUCCESS"/></root>']
    .map((b) => `<answer status="200" type="text/xml" body="${attr(b)}"/>`).join('');
  const description = path.join(home, 'device.xml');
  fs.writeFileSync(description, `<device model="${MODEL}"><http>
      <path name="/QVR/CAP.XML" file="${path.join(here, '..', 'fixtures', 'fax2pc.xml')}" type="text/xml"/>
      <path name="/QVR/ScanFaxToPC.cgi" method="POST" type="text/xml">${answers}</path></http>
    <snmp><status>02 00 00 00 00 00 00 00</status></snmp></device>`);
  await startHelper(process.env.QVR_DEVSIM, ['--config', description, '--ip', ip, '--record-dir', records],
    process.env, 'devsim: ready', false);
  saveSelectedDevice(home, ip, MODEL);
}

// Waits until the test holds, at most `seconds`.
async function until(t, test, what, seconds = 30) {
  for (let end = Date.now() + seconds * 1000; Date.now() < end; await t.sleep(100))
    if (test()) return;
  throw new Error('timed out waiting for ' + what + '\n' + t.program.output());
}

// Everything the device was sent, as text.
function sentToDevice() {
  let text = '';
  for (const f of fs.readdirSync(records)) text += fs.readFileSync(path.join(records, f), 'latin1');
  return text;
}

// The fax settings page once the main view shows it and it is ready.
async function faxPage(t) {
  const url = await t.waitForView('main', (u) => /\/pcfaxsettngs\.xml(\?|$)/.test(u), 30);
  const page = await t.context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 30000 });
  return page;
}

export default async function (t) {
  const { assert } = t;
  const data = path.join(t.home, 'data', 'Calder', 'Wexley');
  const header = await t.open('header');
  await header.waitForSelector('#tabs');
  const tab = header.locator('#tabs .tab', { hasText: 'Fax to PC Settings' });
  assert.equal(await tab.count(), 1, 'the Fax to PC Settings tab is offered');
  await tab.click();
  const page = await faxPage(t);
  assert.equal(await page.isChecked('#receiving-off'), true);
  assert.equal(await page.isVisible('#print-on'), true, 'a device without multi-forwarding offers printing');

  // Receiving on, saved.
  await page.check('#receiving-on');
  await page.fill('#prefix', 'INBOX');
  const reloaded = page.waitForEvent('load', { timeout: 60000 });
  await page.click('#save');
  await until(t, () => /messagebox: Fax to PC Settings have been saved successfully\./.test(t.program.output()),
    'the saved message');
  const sent = sentToDevice();
  assert.match(sent, /F2PC_Regi/, 'the registration went to the device');
  assert.match(sent, /<F2PC_Opt EnableFax2PC="TRUE" PrintFax="FALSE"/, 'the option went to the device');
  const config = fs.readFileSync(path.join(data, 'FaxConfig', 'pcfaxconfig.xml'), 'utf8');
  assert.match(config, /<prefix>INBOX<\/prefix>/, config);
  assert.match(config, /<devicelist><device>127\.0\.0\.\d+<\/device><\/devicelist>/, config);
  const tav = fs.readFileSync(path.join(data, 'FaxConfig', 'tav.xml'), 'utf8');
  const task = /<_127\.0\.0\.\d+>(\d+)</.exec(tav);
  assert.ok(task, tav);
  env.stdin.write('tasks\n');
  await until(t, () => /^tasks:.*$/m.test(env.output), 'the task list');
  assert.match(env.output, new RegExp('^tasks: ' + task[1] + '/1236$', 'm'), 'one network fax task in the server');
  // The registration's user, unique id and instance id are kept for the device.
  const cred = fs.readFileSync(path.join(data, 'FaxConfig', 'pcfaxactivationcred.xml'), 'utf8');
  assert.match(cred, /<device userid="[^"]+" uniqueid="[^"]+" instanceid="21">127\.0\.0\.\d+<\/device>/, cred);

  // The page shows it after its reload; the summary popup's fax column too.
  await reloaded;
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 30000 });
  assert.equal(await page.isChecked('#receiving-on'), true);
  await t.screenshot(page, 'pcfaxsettings');

  // Default shows the default choices, receiving as it is; they are kept only when saved.
  assert.equal(await page.inputValue('#prefix'), 'INBOX');
  const defaulted = page.waitForEvent('load', { timeout: 60000 });
  await page.click('#default');
  await defaulted;
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 30000 });
  assert.equal(await page.inputValue('#prefix'), 'FAX');
  assert.equal(await page.isChecked('#receiving-on'), true);
  const configFile = path.join(data, 'FaxConfig', 'pcfaxconfig.xml');
  assert.match(fs.readFileSync(configFile, 'utf8'), /<prefix>INBOX<\/prefix>/, 'Default saved nothing yet');
  const savedDefaults = page.waitForEvent('load', { timeout: 60000 });
  await page.click('#save');
  await savedDefaults;
  assert.match(fs.readFileSync(configFile, 'utf8'), /<prefix>FAX<\/prefix>/, 'the saved defaults');
  await header.click('#links a[data-link="summary"]');
  const popup = await t.open('popup:SummaryInfo');
  await popup.waitForSelector('#devices tr.device', { timeout: 60000 });
  const heads = await popup.$$eval('#devices tr th', (hs) => hs.map((h) => h.textContent));
  const rows = await popup.$$eval('#devices tr.device', (rs) => rs.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.equal(rows.length, 1);
  assert.equal(rows[0][heads.indexOf('Fax to PC')], 'Enabled', JSON.stringify([heads, rows]));
  await t.screenshot(popup, 'summary');
  await popup.click('#close');

  // The home view's "Send fax with selected device" for the device, which sends faxes from this PC:
  // without the PC-fax program installed it says so.
  // A prefix typed and not saved: the switch to the home view asks before the page is left.
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 30000 });
  assert.doesNotMatch(t.program.output(), /You will loose any modification/);
  await page.fill('#prefix', 'UNSAVED');
  await header.click('#links a[data-link="switch"]');
  await until(t, () => /messagebox: You will loose any modification/.test(t.program.output()),
    'the question before an unsaved edit is left');
  const homeUrl = await t.waitForView('main', (u) => u.endsWith('/wexhomeui.htm'), 30);
  const home = await t.context.newPage();
  await home.goto(homeUrl);
  const fax = home.locator('#functions button[data-id="rador"]');
  await fax.waitFor({ timeout: 30000 });
  await home.waitForFunction(() => {
    const b = document.querySelector('#functions button[data-id="rador"]');
    return b && !b.disabled;
  }, null, { timeout: 30000 });
  assert.equal(await fax.textContent(), 'Send fax with selected device');
  await t.screenshot(home, 'home-sendfax');
  await fax.click();
  await until(t, () => /messagebox: Fax application supported by Wexley is not installed\. Please install Fax application\./
    .test(t.program.output()), 'the not-installed message');
}
