// The fax page in Chromium against the simulated device: the rules disable the rings in manual
// mode, a new pass code is set in its dialog, Save sends the values with the code as the last
// element, the reloaded page shows the device's new value, the device's time comes from its SNMP
// agent; then the print-information page shows the device's lists.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 20000 });
  const output = () => t.program.output();
  // The device's first group is its fax settings: the screen opens on them.
  await ready('FaxSettings');

  // The device's pass code never reaches the page.
  assert.equal((await page.content()).includes('1234'), false);
  assert.equal(await page.isDisabled('#s-FaxRings'), false);
  await page.selectOption('#s-FaxMode', 'Manual');
  await page.waitForFunction(() => document.querySelector('#s-FaxRings').disabled, null, { timeout: 10000 });
  await page.selectOption('#s-FaxMode', 'Auto');
  await page.waitForFunction(() => !document.querySelector('#s-FaxRings').disabled, null, { timeout: 10000 });

  await page.click('#passcode');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'TRUE', null,
    { timeout: 10000 });
  assert.match(output(), /passcode: new/);

  await page.click('#machinetime');
  await page.waitForFunction(() => document.getElementById('status').textContent === '2026-12-19 10:15', null,
    { timeout: 20000 });

  await page.fill('#s-FaxRings', '6');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#save');
  await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.page === 'FaxSettings', null, { timeout: 20000 });
  const end = Date.now() + 5000;
  while (!/saved: /.test(output()) && Date.now() < end) await t.sleep(50);
  const saved = output().split('\n').filter((l) => l.startsWith('saved: '));
  assert.equal(saved.length, 1, output());
  assert.equal(saved[0], 'saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><FaxSetting>' +
    '<FaxRings CURRENT="6"/></FaxSetting><PassCode CURRENT="4321"/></QVRInfo></root>');
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  assert.equal(await page.inputValue('#s-FaxRings'), '6');
  assert.equal((await page.content()).includes('4321'), false);
  await t.screenshot(page, 'fax');

  await page.click('#tabs li[data-tab="PrintInfo"]');
  await ready('PrintInfo');
  assert.deepEqual(await page.$$eval('#lists button', (l) => l.map((b) => b.dataset.data)),
    ['PCL_FontList', 'PostScript_FontList', 'KSSM_FontList', 'ConfigurationPage', 'SuppliesInfo',
      'PrintNetworkInformation']);
  await t.screenshot(page, 'printinfo');
}
