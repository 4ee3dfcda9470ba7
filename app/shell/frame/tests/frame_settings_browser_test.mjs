// The main program with a simulated device selected: pressing the Device Settings tab shows the
// settings screen, which reads the device's configuration document and shows its copy page values.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '..', '..', '..', 'settings', 'tests', 'fixtures');
let device = null;
let lockFd = -1;

// Holds a loopback address no other test process holds (the lock files of the C++ tests' helper).
function reserveLoopback() {
  const dir = '/tmp/qvr-loopback-locks';
  fs.mkdirSync(dir, { recursive: true, mode: 0o1777 });
  const start = Math.floor(Math.random() * 253);
  for (let i = 0; i < 253; ++i) {
    const n = 2 + ((start + i) % 253);
    const fd = fs.openSync(path.join(dir, String(n)), fs.constants.O_RDONLY | fs.constants.O_CREAT, 0o644);
    // The lock is taken on the shared open file and lasts while this process keeps it open.
    const r = spawnSync('flock', ['-n', '3'], { stdio: ['ignore', 'ignore', 'ignore', fd] });
    if (r.status === 0) {
      lockFd = fd;
      return '127.0.0.' + n;
    }
    fs.closeSync(fd);
  }
  throw new Error('no free loopback address');
}

// Stops the simulated device by its pid.
function stopDevice() {
  if (device && device.exitCode === null && device.signalCode === null) device.kill('SIGTERM');
}
process.on('exit', stopDevice);

// Starts the simulated device and saves a device list whose selection is that device; the list
// takes configuration-document support from the record's extended device id.
export async function setup(home) {
  const program = process.env.QVR_DEVSIM;
  if (!program) throw new Error('QVR_DEVSIM names no devsim program');
  const ip = reserveLoopback();
  const description = path.join(home, 'device.xml');
  fs.writeFileSync(description, `<device model="QVR T100"><user id="admin" password="secret"/><http>
      <path name="/QVR/QVR.XML" method="GET" type="text/xml"/></http>
    <snmp><firmware>V1_2.34</firmware><uptime>123456</uptime><status>02 00 00 05 00 00 00 00</status></snmp>
    <configuration file="${path.join(fixtures, 'QVR.XML')}"/></device>`);
  device = spawn(program, ['--config', description, '--ip', ip, '--usb-socket', path.join(home, 'tmp', 'devsim.usb')],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  device.stdout.on('data', (d) => { output += d; });
  device.stderr.on('data', (d) => { output += d; });
  for (let i = 0; i < 200 && !output.includes('devsim: ready'); ++i) {
    if (device.exitCode !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (!output.includes('devsim: ready')) throw new Error('the simulated device did not start: ' + output);

  const record = `<printerinfo serialnumber="SIM0001" ipaddress="${ip}" portname="IP_${ip}"
    printername="Simulated device" modelname="QVR T100" fullmodelname="QVR T100" manufacturer="QVR" status="2"
    extdevid="MFG:QVR;MDL:QVR T100;" isqvrsupported="1" isinfoavailable="1" position="1"/>`;
  const folder = path.join(home, 'data', 'Calder', 'Wexley');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'Config.xml'), `<?xml version="1.0" encoding="utf-8"?>
<QVRConfig><section id="UI"><devicelist>${record}</devicelist><selectedprinter>${record}</selectedprinter></section></QVRConfig>`);
}

export default async function (t) {
  const { assert } = t;
  try {
    const header = await t.open('header');
    await header.waitForSelector('#tabs');
    const tab = header.locator('#tabs .tab', { hasText: 'Device Settings' });
    assert.equal(await tab.count(), 1, 'the Device Settings tab is offered');
    await tab.click();

    const url = await t.waitForView('main', (u) => u.endsWith('/DeviceSettings.htm'));
    const page = await t.context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => document.body && document.body.dataset.page === 'CopySettings' &&
      document.body.dataset.ready === '1', null, { timeout: 30000 });
    // The device's own copy values.
    assert.equal(await page.inputValue('#s-Darkness'), '3');
    assert.equal(await page.inputValue('#s-Copies'), '1');
    await t.screenshot(page, 'devicesettings');
  } finally {
    stopDevice();
    if (lockFd >= 0) fs.closeSync(lockFd);
  }
}
