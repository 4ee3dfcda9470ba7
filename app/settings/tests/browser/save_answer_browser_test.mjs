// A save as the device answered it, in Chromium against the simulated device: a device that answers
// 200 with a failure ("refusing") has the failure told and the typed value kept on the page; the eco
// page's values go inside the device's eco group, and an older device's machine page's inside its
// "Setting" group, which the device takes and the reloaded page shows; Default sends only the factory
// values the device's document gives; a value outside the document's range is refused on the page
// and a setting its rules disable is not sent.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const output = () => t.program.output();
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 20000 });
  const waitFor = async (re) => {
    const end = Date.now() + 10000;
    while (!re.test(output()) && Date.now() < end) await t.sleep(50);
    assert.match(output(), re);
  };
  if (output().includes('mode: legacy')) {
    // An older device names its machine group "Setting": the values go there, and the device has them.
    await ready('MachineSettings');
    assert.equal(await page.inputValue('#s-JobTimeout'), '30');
    await page.fill('#s-JobTimeout', '45');
    await page.evaluate(() => { window.beforeSave = true; });
    await page.click('#save');
    await waitFor(/message: Changed settings are saved to device successfully/);
    await waitFor(/saved: /);
    assert.deepEqual(output().split('\n').filter((l) => l.startsWith('saved: ')),
      ['saved: <?xml version="1.0" encoding="UTF-8" ?><root><PrinterSettingsInfo><Setting>' +
        '<JobTimeout CURRENT="45"/></Setting></PrinterSettingsInfo></root>']);
    await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
      document.body.dataset.page === 'MachineSettings', null, { timeout: 20000 });
    assert.equal(await page.inputValue('#s-JobTimeout'), '45', 'the device took the value');
    await t.screenshot(page, 'legacy-machine');
    return;
  }
  await ready('CopySettings');

  if (output().includes('mode: refusing')) {
    await page.fill('#s-Darkness', '5');
    await page.click('#save');
    await waitFor(/message: Failed to save settings to device/);
    await page.waitForFunction(() => document.querySelector('#status').textContent ===
      'The changed settings were not taken by the device.', null,
      { timeout: 10000 });
    assert.doesNotMatch(output(), /saved successfully/);
    assert.doesNotMatch(output(), /saved: /);
    assert.equal(await page.inputValue('#s-Darkness'), '5', 'the typed value stays');
    assert.match(output(), /login: asked/);
    await t.screenshot(page, 'refused');
    return;
  }

  // Values outside the range the document gives are refused on the page; nothing goes to the device.
  for (const v of ['', 'abc', '-5', '9'.repeat(300), '100', '1.5', '0']) {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.fill('#s-Copies', v);
    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('status').textContent ===
      'Copies: enter a whole number from 1 to 99', null, { timeout: 10000 });
    assert.equal(await page.getAttribute('#s-Copies', 'class'), 'invalid', v);
  }
  await t.sleep(200);
  assert.doesNotMatch(output(), /saved: |message: /);
  await t.screenshot(page, 'out-of-range');

  // A setting the device's rules disable is not sent: Collate changed while seven copies allowed it,
  // then one copy disabled it again.
  const typeCopies = async (v) => {
    await page.fill('#s-Copies', v);
    await page.press('#s-Copies', 'Tab');
  };
  await typeCopies('7');
  await page.waitForFunction(() => !document.querySelector('#s-Collate').disabled, null, { timeout: 10000 });
  await page.selectOption('#s-Collate', 'OFF');
  await typeCopies('1');
  await page.waitForFunction(() => document.querySelector('#s-Collate').disabled, null, { timeout: 10000 });
  await page.fill('#s-Darkness', '4');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#save');
  await waitFor(/message: Changed settings are saved to device successfully/);
  await waitFor(/saved: /);
  assert.deepEqual(output().split('\n').filter((l) => l.startsWith('saved: ')),
    ['saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><Copy><Darkness CURRENT="4"/></Copy></QVRInfo></root>']);
  await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.page === 'CopySettings', null, { timeout: 20000 });
  assert.equal(await page.inputValue('#s-Collate'), 'ON');

  // Default sends the factory values the device gives, and leaves Collate, which has none, alone.
  await page.fill('#s-Darkness', '5');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#default');
  await waitFor(/message: Default setting values are applied to device successfully/);
  await waitFor(/saved: [^\n]*Copies/);
  assert.deepEqual(output().split('\n').filter((l) => l.startsWith('saved: ')).slice(1),
    ['saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><Copy><Darkness CURRENT="3"/>' +
      '<Copies CURRENT="1"/></Copy></QVRInfo></root>']);
  await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.page === 'CopySettings', null, { timeout: 20000 });
  assert.equal(await page.inputValue('#s-Collate'), 'ON');

  // The eco page gives no factory value at all: Default sends nothing and tells no success.
  await page.click('#tabs li[data-tab="EcoSettings"]');
  await ready('EcoSettings');
  assert.equal(await page.inputValue('#s-EcoModeSelect'), 'Eco_Off');
  // The device's password is not in the page.
  assert.equal(await page.inputValue('#s-Eco_Password'), '');
  assert.equal((await page.content()).includes('Eco-s3cret'), false);
  await page.click('#default');
  await page.waitForFunction(() => document.querySelector('#status').textContent ===
    'This page has no default values: nothing was sent to the device.', null,
    { timeout: 10000 });
  assert.equal(output().split('\n').filter((l) => l.startsWith('message: ')).length, 2, output());
  await t.sleep(200);
  assert.equal(output().split('\n').filter((l) => l.startsWith('saved: ')).length, 2, output());
  await page.fill('#s-EcoModeSelect', 'Eco_On');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#save');
  await waitFor(/message: Changed settings are saved to device successfully/);
  await waitFor(/saved: [^\n]*<Eco>/);
  const saved = output().split('\n').filter((l) => l.startsWith('saved: ')).slice(2);
  assert.deepEqual(saved, ['saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><Eco>' +
    '<EcoModeSelect CURRENT="Eco_On"/></Eco></QVRInfo></root>']);
  await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.page === 'EcoSettings', null, { timeout: 20000 });
  assert.equal(await page.inputValue('#s-EcoModeSelect'), 'Eco_On', 'the device took the value');
  await t.screenshot(page, 'eco');
}
