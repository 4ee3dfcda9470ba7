// The alert settings screen in the main program: the alert tab turns printer alerts and e-mail
// alerts on, sends the test mail to a real SMTP server, saves (the library's setting.xml holds the
// switches), shows the seeded history, and exports it through the file-browser popup as UTF-16
// CSV; the summary's question answers "[Enabled]". Printer alerts switched off turn every alert off
// at once, saved so; switched on again, the choices put aside come back, and alerts on with nothing
// chosen are not saved.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { endWithThisProcess, reserveLoopback, saveSelectedDevice } from '../../../../testing/browser/devsim.mjs';

const MODEL = 'QL-1100';
let device = '';
let smtp = '';

// The home's folders as the runner gives them to the program.
function homeEnv(home) {
  return {
    ...process.env, HOME: path.join(home, 'home'), XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    TMPDIR: path.join(home, 'tmp'), QVR_MACHINE_DATA_DIR: path.join(home, 'machine-data'),
    QVR_MACHINE_CONFIG_DIR: path.join(home, 'machine-config'),
  };
}

// Starts a helper and waits for its "ready" line; it ends when this process ends (the environment's
// helper with its input, the mail server by a signal).
async function startHelper(program, args, env, closeInput = true) {
  const child = spawn(program, args, { env, stdio: ['pipe', 'pipe', 'pipe'] });
  endWithThisProcess(child, { closeInput });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  for (let i = 0; i < 400 && !/^ready$/m.test(output); ++i) {
    if (child.exitCode !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (!/^ready$/m.test(output)) throw new Error(program + ' did not start: ' + output);
  return output;
}

// The SMTP server, the registered library with its seeded history and the buses, and a device list
// whose selected device has that history.
export async function setup(home) {
  device = reserveLoopback();
  smtp = reserveLoopback();
  fs.mkdirSync(path.join(home, 'mail'));
  await startHelper('/usr/bin/python3', [process.env.QVR_SMTP_PEER, '--host', smtp, '--port', '25',
    '--folder', path.join(home, 'mail'), '--user', 'alert', '--password', 'Mail-Pw1', '--lifetime', '300'], process.env,
    false);
  const out = await startHelper(process.env.QVR_ALERT_ENV, [device, MODEL], homeEnv(home));
  process.env.DBUS_SYSTEM_BUS_ADDRESS = /^system (.*)$/m.exec(out)[1];
  process.env.DBUS_SESSION_BUS_ADDRESS = /^session (.*)$/m.exec(out)[1];
  saveSelectedDevice(home, device, MODEL);
}

// Waits until the test holds, at most `seconds`.
async function until(t, test, what, seconds = 30) {
  for (let end = Date.now() + seconds * 1000; Date.now() < end; await t.sleep(100))
    if (test()) return;
  throw new Error('timed out waiting for ' + what + '\n' + t.program.output());
}

// The alert settings page once the main view shows it and it is ready.
async function alertPage(t) {
  const url = await t.waitForView('main', (u) => /\/alertsettings\.xml(\?|$)/.test(u), 30);
  const page = await t.context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.loaded === '1', null, { timeout: 30000 });
  return page;
}

export default async function (t) {
  const { assert } = t;
  const data = path.join(t.home, 'data', 'Calder', 'Wexley');
  const header = await t.open('header');
  await header.waitForSelector('#tabs');
  const tab = header.locator('#tabs .tab', { hasText: 'Alert Settings' });
  assert.equal(await tab.count(), 1, 'the Alert Settings tab is offered');
  await tab.click();
  const page = await alertPage(t);

  // The seeded history of the selected device is on the history tab.
  await page.click('.tab[data-tab="history"]');
  assert.equal(await page.locator('#historylist tr.log').count(), 2);
  assert.match(await page.textContent('#historylist'), /Paper Jam/);
  assert.match(await page.textContent('#historylist'), /Toner Low/);
  await t.screenshot(page, 'history');

  // Printer alerts on.
  await page.click('.tab[data-tab="printer"]');
  await page.check('#alerts-on');
  await page.check('#when-warning');
  await page.check('#when-error');
  // A custom interval is typed only with "Custom" chosen: with a preset the box is greyed.
  const customOnly = async (list, custom, box, preset) => {
    assert.ok(await page.isDisabled(box), box + ' is greyed with the loaded preset');
    await page.selectOption(list, { value: custom });
    assert.ok(await page.isEnabled(box), box + ' takes a number with Custom');
    await page.selectOption(list, { value: preset });
    assert.ok(await page.isDisabled(box), box + ' is greyed again with a preset');
  };
  await customOnly('#printer-interval', '5', '#printer-custom', '1');
  // E-mail alerts to the SMTP server, with its log-in.
  await page.click('.tab[data-tab="email"]');
  await customOnly('#email-interval', '6', '#email-custom', await page.inputValue('#email-interval'));
  await page.check('#email-on');
  await page.fill('#server', smtp);
  await page.check('#auth');
  await page.fill('#userid', 'alert');
  await page.fill('#password', 'Mail-Pw1');
  await page.check('#email1-on');
  await page.fill('#email1', 'admin@example.org');
  await t.screenshot(page, 'email');

  await page.click('#testemail');
  await page.waitForFunction(() => document.body && document.body.dataset.tested === '1', null, { timeout: 60000 });
  assert.match(t.program.output(), /messagebox: A test mail has been sent successfully \./);
  const mails = path.join(t.home, 'mail');
  await until(t, () => fs.existsSync(path.join(mails, '1.eml')), 'the test mail');
  const mail = fs.readFileSync(path.join(mails, '1.eml'), 'utf8');
  assert.match(mail, /multipart\/related/);
  assert.match(mail, /Content-ID: <jam_error_icon\.png@\d{8}\.\d{6}>/);
  assert.match(fs.readFileSync(path.join(mails, '1.env'), 'utf8'), /^auth 1$/m);

  await page.click('#save');
  await page.waitForFunction(() => document.body && document.body.dataset.saved, null, { timeout: 60000 });
  assert.equal(await page.getAttribute('body', 'data-saved'), 'FALSE', t.program.output());
  assert.match(t.program.output(), /messagebox: Changed settings are saved successfully/);
  const setting = fs.readFileSync(path.join(data, 'AlertSetting', 'setting.xml'), 'utf8');
  assert.match(setting, /onwarning(>|&gt;)1/, setting);
  const settings = fs.readFileSync(path.join(data, 'AlertSetting', 'alertsettings.xml'), 'utf8');
  assert.ok(!settings.includes('Mail-Pw1'), 'the password is stored protected');
  assert.match(settings, /<errorcancontinue>1<\/errorcancontinue>/);
  const timer = fs.readFileSync(path.join(data, 'AlertSetting', 'alerttimerinfo.xml'), 'utf8');
  assert.match(timer, /<DeviceAlert>.*<mergemontask taskid="\d+"/s, timer);
  assert.match(timer, /<EmailAlert>.*<mergemontask taskid="\d+" pollinginterval="10800000"/s, timer);
  assert.equal(await page.inputValue('#password'), '', 'the page keeps no password');

  // The summary's question of the alert column.
  assert.equal(await page.evaluate(() => window.external.OnEvent('alertsettings.summary', 'get', '')), '[Enabled]');

  // Printer alerts switched off: every alert and the e-mail alert go off at once and the choices are
  // greyed; saved, the library's setting holds them off and the summary says so.
  await page.click('.tab[data-tab="printer"]');
  await page.uncheck('#alerts-on');
  await page.waitForFunction(() => document.body && document.body.dataset.alerts !== '', null, { timeout: 20000 });
  assert.equal(await page.getAttribute('body', 'data-alerts'), '0');
  for (const id of ['#when-printing', '#when-warning', '#when-error', '#email-on'])
    assert.equal(await page.isChecked(id), false, id + ' is off with the printer alerts');
  assert.ok(await page.isDisabled('#when-warning'), 'the choices are greyed while alerts are off');
  await t.screenshot(page, 'alerts-off');
  await page.click('#save');
  await page.waitForFunction(() => document.body && document.body.dataset.saved, null, { timeout: 60000 });
  assert.equal(await page.getAttribute('body', 'data-saved'), 'FALSE', t.program.output());
  const off = fs.readFileSync(path.join(data, 'AlertSetting', 'setting.xml'), 'utf8');
  assert.match(off, /onwarning(>|&gt;)0/, off);
  assert.match(fs.readFileSync(path.join(data, 'AlertSetting', 'alertsettings.xml'), 'utf8'),
    /<howoften>0<\/howoften>/);
  assert.equal(await page.evaluate(() => window.external.OnEvent('alertsettings.summary', 'get', '')), '[Disabled]');
  // Switched on again, the choices take clicks.
  await page.check('#alerts-on');
  await page.waitForFunction(() => document.body && document.body.dataset.alerts !== '', null, { timeout: 20000 });
  assert.ok(await page.isEnabled('#when-warning'), 'the choices take clicks with alerts on');
  // The choices put aside come back with the switch; saved, the library holds them and the device
  // alert's timer task is made again.
  for (const id of ['#when-printing', '#when-warning', '#when-error', '#email-on'])
    assert.equal(await page.isChecked(id), true, id + ' is back with the printer alerts');
  const save = async () => {
    await page.click('#save');
    await page.waitForFunction(() => document.body && document.body.dataset.saved, null, { timeout: 60000 });
    return page.getAttribute('body', 'data-saved');
  };
  assert.equal(await save(), 'FALSE', t.program.output());
  const on = fs.readFileSync(path.join(data, 'AlertSetting', 'setting.xml'), 'utf8');
  assert.match(on, /onwarning(>|&gt;)1/, on);
  const timerOn = fs.readFileSync(path.join(data, 'AlertSetting', 'alerttimerinfo.xml'), 'utf8');
  assert.match(timerOn, /<DeviceAlert>.*<mergemontask taskid="\d+"/s, timerOn);
  // Alerts on with nothing chosen: the save says so and keeps what was saved.
  for (const id of ['#when-printing', '#when-warning', '#when-error']) await page.uncheck(id);
  assert.equal(await save(), 'ENABLE', t.program.output());
  assert.match(t.program.output(), /messagebox: No printer alert is chosen/);
  assert.match(fs.readFileSync(path.join(data, 'AlertSetting', 'setting.xml'), 'utf8'), /onwarning(>|&gt;)1/);
  for (const id of ['#when-printing', '#when-warning', '#when-error']) await page.check(id);

  // The export through the file browser.
  await page.click('.tab[data-tab="history"]');
  const exported = page.click('#export');
  const browser = await t.waitForView('popup:qvrfilebrowser', () => true, 30).then(async (url) => {
    const p = await t.context.newPage();
    await p.goto(url);
    await p.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 20000 });
    return p;
  });
  assert.equal(await browser.textContent('#title'), 'Export to file (CSV)');
  const file = path.join(t.home, 'home', 'alert_history.csv');
  await browser.fill('#path', file);
  await t.screenshot(browser, 'export');
  await browser.click('#open');
  await exported;
  await page.waitForFunction(() => document.body && document.body.dataset.exported, null, { timeout: 20000 });
  assert.equal(await page.getAttribute('body', 'data-exported'), file);
  const bytes = fs.readFileSync(file);
  assert.equal(bytes[0], 0xff);
  assert.equal(bytes[1], 0xfe);
  const text = bytes.subarray(2).toString('utf16le');
  assert.match(text, /^Device name,Port,Date and Time,Severity,Description\r\n/);
  assert.match(text, /Paper Jam/);
  await page.click('.tab[data-tab="printer"]');
  await t.screenshot(page, 'alertsettings');
  // A choice changed and not saved is an edit: another tab asks before the page is left.
  assert.doesNotMatch(t.program.output(), /You will loose any modification/);
  await page.uncheck('#when-printing');
  await header.locator('#tabs .tab', { hasText: 'Detailed Information' }).click();
  await until(t, () => /messagebox: You will loose any modification/.test(t.program.output()),
    'the question before an unsaved edit is left');
}
