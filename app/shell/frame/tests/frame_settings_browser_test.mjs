// The main program with a simulated device selected: pressing the Device Settings tab shows the
// settings screen, which reads the device's configuration document (the one scripts/run's device
// serves) and opens on its first group's page; the network page shows each group of settings with
// the device's values; the address book's tab shows the device's book.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { saveSelectedDevice, startDevsim } from '../../../../testing/browser/devsim.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '..', '..', '..', '..', 'testing', 'devsim', 'fixtures');

// Starts the simulated device and saves a device list whose selection is that device; the list
// takes configuration-document support from the record's extended device id.
export async function setup(home) {
  const ip = await startDevsim(home, `<device model="QVR T100"><user id="admin" password="secret"/><http>
      <path name="/QVR/QVR.XML" method="GET" type="text/xml"/></http>
    <snmp><firmware>V1_2.34</firmware><uptime>123456</uptime><status>02 00 00 05 00 00 00 00</status></snmp>
    <addressbook/><configuration file="${path.join(fixtures, 'QVR.XML')}"/></device>`);

  saveSelectedDevice(home, ip, 'QVR T100');
}

export default async function (t) {
  const { assert } = t;
  const header = await t.open('header');
  await header.waitForSelector('#tabs');
  const tab = header.locator('#tabs .tab', { hasText: 'Device Settings' });
  assert.equal(await tab.count(), 1, 'the Device Settings tab is offered');
  // Solution settings are a USB device's: none for this network device.
  assert.equal(await header.locator('#tabs .tab', { hasText: 'Solution Settings' }).count(), 0);
  await tab.click();

  const url = await t.waitForView('main', (u) => u.endsWith('/DeviceSettings.htm'));
  const page = await t.context.newPage();
  await page.goto(url);
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 30000 });
  // The first of the device's groups, with its own values.
  await ready('MachineSettings');
  assert.deepEqual(await page.$$eval('#tabs li', (l) => l.map((e) => e.textContent.trim())),
    ['Machine Setup', 'Copy', 'Network', 'Eco', 'Address Book']);
  assert.equal(await page.inputValue('#s-SleepTimer'), '15');
  // The device's range for the sleep timer: a value outside it is refused on the page.
  await page.fill('#s-SleepTimer', '-5');
  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('status').textContent ===
    'Sleep Timer: enter a whole number from 1 to 240', null, { timeout: 10000 });
  await page.fill('#s-SleepTimer', '15');
  await t.screenshot(page, 'devicesettings');

  await page.click('#tabs li[data-tab="NetworkSettings"]');
  await ready('NetworkSettings');
  const groups = await page.$$eval('fieldset[data-subgroup]', (l) => l.map((f) => f.querySelector('legend').textContent.trim() +
    ': ' + Array.from(f.querySelectorAll('.setting')).map((s) => s.querySelector('label').textContent.trim() + '=' +
    s.querySelector('[data-setting]').value).join(', ')));
  assert.deepEqual(groups, ['General: Host Name=QVR-M5521', 'TCP/IP: DHCP=ON']);
  await t.screenshot(page, 'network');

  // The address book of the device, from its tab: the device's book read on its port, the tabs
  // still there to lead back.
  await page.click('#tabs li[data-tab="AddressBook"]');
  await page.waitForFunction(() => document.body && document.body.dataset.screen === 'AddressBook' &&
    document.body.dataset.ready === '1', null, { timeout: 30000 });
  assert.equal(await page.getAttribute('body', 'data-kind'), 'userbased');
  assert.deepEqual(await page.$$eval('#tabs li', (l) => l.map((e) => e.textContent.trim())),
    ['Machine Setup', 'Copy', 'Network', 'Eco', 'Address Book']);
  await page.evaluate(() => { window.before = true; });
  await page.click('#load');
  await page.waitForFunction(() => !window.before && document.body && document.body.dataset.ready === '1' &&
    document.querySelector('tr.empty'), null, { timeout: 30000 });
  await t.screenshot(page, 'addressbook');
  await page.click('#tabs li[data-tab="CopySettings"]');
  await ready('CopySettings');
}
