// The main program with the help guide registered and a simulated device selected: the detailed
// information screen offers the troubleshoot button, and pressing it hands the guide's redirect page
// to xdg-open (a recorder first on PATH), the page pointing at the toner page of the device's status.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { saveSelectedDevice, startDevsim } from '../../../testing/browser/devsim.mjs';

// The environment of the test's home, as the runner gives it to the program.
function homeEnv(home) {
  return { ...process.env, HOME: path.join(home, 'home'), XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    TMPDIR: path.join(home, 'tmp'), QVR_MACHINE_DATA_DIR: path.join(home, 'machine-data'),
    QVR_MACHINE_CONFIG_DIR: path.join(home, 'machine-config') };
}

// The simulated device, the saved device list selecting it, the user guide registered with the help
// guide's library, and the recording opener.
export async function setup(home) {
  const sm = path.join(process.env.QVR_DEVSIM_FIXTURES, 'sm.xml');
  const ip = await startDevsim(home, `<device model="QVR T100"><http>
    <path name="/Glintpad/sm.xml" file="${sm}" type="text/xml"/></http>
    <snmp><firmware>V1_2.34</firmware><uptime>123456</uptime><status>02 00 00 05 00 00 00 00</status></snmp></device>`);
  saveSelectedDevice(home, ip, 'QVR T100');

  const guide = path.join(home, 'guide');
  fs.cpSync(path.join(process.env.QVR_GUIDE_FIXTURES, 'guide'), guide, { recursive: true });
  // The screen asks by the full model name, the launch by the OEM name and the model.
  const r = spawnSync(process.env.QVR_GUIDE_SETUP, [process.env.QVR_GUIDEPOST, guide, 'QVR T100', 'Calder QVR T100'],
    { env: homeEnv(home), encoding: 'utf8' });
  if (r.status !== 0) throw new Error('the help guide was not registered: ' + r.stderr);
  fs.mkdirSync(path.join(home, 'bin'));
  fs.copyFileSync(process.env.QVR_RECORDER, path.join(home, 'bin', 'xdg-open'));
  fs.chmodSync(path.join(home, 'bin', 'xdg-open'), 0o755);
}

export default async function (t) {
  const { assert } = t;
  // The tab bar's page reports its load; then "/T=1" selects the detailed information tab.
  const header = await t.open('header');
  await header.waitForSelector('#tab1.selected', { timeout: 15000 });
  const url = await t.waitForView('main', (u) => /\/DetailedInfo\.htm/.test(u), 30);
  const main = await t.context.newPage();
  await main.goto(url);
  await main.waitForSelector('body[data-loaded="1"]', { timeout: 30000 });
  await main.waitForFunction(() => document.getElementById('statustext').textContent === 'Toner low (Black)',
    null, { timeout: 20000 });
  const button = main.locator('#troubleshoot');
  await button.waitFor({ state: 'visible', timeout: 10000 });
  await t.screenshot(main, 'detailed-information-troubleshoot');
  await button.click();

  const record = path.join(t.home, 'record.txt');
  for (let i = 0; i < 200 && !fs.existsSync(record); ++i) await t.sleep(50);
  const lines = fs.readFileSync(record, 'utf8').split('\n');
  const redirect = path.join(t.home, 'data', 'Calder', 'Wexley', 'Help', 'redirect.html');
  assert.ok(lines.includes('arg=' + redirect), lines.join(' | '));
  const text = fs.readFileSync(redirect, 'utf8');
  // The address of the page, its folder percent-encoded (a home may hold blanks and letters beyond ASCII).
  const page = pathToFileURL(path.join(t.home, 'guide', 'maintenance', 'toner.html')).href;
  assert.ok(text.includes('this.location="' + page + '#replace"'), text);
}
