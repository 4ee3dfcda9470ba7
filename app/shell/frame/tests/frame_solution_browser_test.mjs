// The main program with a simulated USB device selected whose capabilities offer solution settings:
// the header offers the Solution Settings tab, which reads the device's solution document behind
// the loading dialog and opens on its first group's page; a changed value saved reaches the device
// and shows again as the device's value.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevsim } from '../../../../testing/browser/devsim.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '..', '..', '..', 'settings', 'tests', 'fixtures');
const MODEL = 'QVR T100';

// The simulated device on USB (the loopback backend on its socket), its capability document offering
// solution settings on USB, and a saved device list selecting it.
export async function setup(home) {
  const socket = path.join(home, 'tmp', 'devsim.usb');
  process.env.QVR_USB_BACKEND = 'loopback:' + socket;
  // No print scheduler answers: the saved USB entry stays as saved, with no queue to match it.
  process.env.CUPS_SERVER = path.join(home, 'tmp', 'no-scheduler.sock');
  const cap = path.join(home, 'cap.xml');
  fs.writeFileSync(cap, `<?xml version="1.0" encoding="UTF-8"?><DeviceCapability><ProductInfo><MDL>${MODEL}</MDL>
    </ProductInfo><SoftwareInterfaceInfo><PSU><USB/></PSU><SolutionSetting><USB/></SolutionSetting>
    </SoftwareInterfaceInfo></DeviceCapability>`);
  await startDevsim(home, `<device model="${MODEL}">
    <usb vendor="0x1A2B" product="0x3C4D" deviceid="MFG:QVR;MDL:${MODEL};"><vendor code="0x02" reply="02 00 00 05 00 00 00 00"/>
      <document selector="0xF4" file="${cap}"/></usb>
    <solution file="${path.join(fixtures, 'solution.xml')}"/></device>`);
  const record = `<printerinfo serialnumber="SIM0001" ipaddress="" portname="USB001" printername="Simulated USB device"
    modelname="${MODEL}" fullmodelname="${MODEL}" manufacturer="QVR" status="2" extdevid="MFG:QVR;MDL:${MODEL};"
    isusb="1" vendorid="6699" productid="15437" isqvrsupported="1" isinfoavailable="1" position="1"/>`;
  const folder = path.join(home, 'data', 'Calder', 'Wexley');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'Config.xml'), `<?xml version="1.0" encoding="utf-8"?>
<QVRConfig><section id="UI"><devicelist>${record}</devicelist><selectedprinter>${record}</selectedprinter></section></QVRConfig>`);
}

export default async function (t) {
  const { assert } = t;
  const header = await t.open('header');
  await header.waitForSelector('#tabs');
  const tab = header.locator('#tabs .tab', { hasText: 'Solution Settings' });
  await tab.waitFor({ timeout: 20000 });
  await tab.click();

  const url = await t.waitForView('main', (u) => u.endsWith('/SolnSettings.htm'));
  const page = await t.context.newPage();
  await page.goto(url);
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 30000 });
  await ready('Fax');
  assert.deepEqual(await page.$$eval('#tabs li', (l) => l.map((e) => e.textContent.trim())), ['Fax & Forward', 'Stamp']);
  await page.click('#tabs li[data-tab="Stamp"]');
  await ready('Stamp');
  assert.equal(await page.inputValue('#s-Resolution'), 'R300');
  await page.selectOption('#s-Resolution', 'R150');
  await page.click('#save');
  // Told once the device took it; the page then shows the value the device gives back.
  const end = Date.now() + 20000;
  while (Date.now() < end && !/messagebox: Changed settings are saved to device successfully/.test(t.program.output()))
    await t.sleep(50);
  assert.match(t.program.output(), /messagebox: Changed settings are saved to device successfully/);
  await ready('Stamp');
  assert.equal(await page.inputValue('#s-Resolution'), 'R150');
  await t.screenshot(page, 'solution');
}
