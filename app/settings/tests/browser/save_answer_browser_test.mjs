// A save as the device answered it, in Chromium against the simulated device: a device that answers
// 200 with a failure ("refusing") has the failure told and the typed value kept on the page; the eco
// page's values go inside the device's eco group, and an older device's machine page's inside its
// "Setting" group, which the device takes and the reloaded page shows; Default sends only the factory
// values the device's document gives.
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
    await page.waitForFunction(() => !window.beforeSave && document.body.dataset.ready === '1' &&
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
    await page.waitForFunction(() => /^FALSE/.test(document.querySelector('#status').textContent), null,
      { timeout: 10000 });
    assert.doesNotMatch(output(), /saved successfully/);
    assert.doesNotMatch(output(), /saved: /);
    assert.equal(await page.inputValue('#s-Darkness'), '5', 'the typed value stays');
    assert.match(output(), /login: asked/);
    await t.screenshot(page, 'refused');
    return;
  }

  // Default sends the factory values the device gives, and leaves Collate, which has none, alone.
  await page.fill('#s-Darkness', '5');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#default');
  await waitFor(/message: Default setting values are applied to device successfully/);
  await waitFor(/saved: /);
  assert.deepEqual(output().split('\n').filter((l) => l.startsWith('saved: ')),
    ['saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><Copy><Darkness CURRENT="3"/>' +
      '<Copies CURRENT="1"/></Copy></QVRInfo></root>']);
  await page.waitForFunction(() => !window.beforeSave && document.body.dataset.ready === '1' &&
    document.body.dataset.page === 'CopySettings', null, { timeout: 20000 });
  assert.equal(await page.inputValue('#s-Collate'), 'ON');

  // The eco page gives no factory value at all: Default sends nothing and tells no success.
  await page.click('#tabs li[data-tab="EcoSettings"]');
  await ready('EcoSettings');
  assert.equal(await page.inputValue('#s-EcoModeSelect'), 'Eco_Off');
  await page.click('#default');
  await page.waitForFunction(() => document.querySelector('#status').textContent === 'FALSE', null,
    { timeout: 10000 });
  assert.equal(output().split('\n').filter((l) => l.startsWith('message: ')).length, 1, output());
  await t.sleep(200);
  assert.equal(output().split('\n').filter((l) => l.startsWith('saved: ')).length, 1, output());
  await page.fill('#s-EcoModeSelect', 'Eco_On');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#save');
  await waitFor(/message: Changed settings are saved to device successfully/);
  await waitFor(/saved: [^\n]*<Eco>/);
  const saved = output().split('\n').filter((l) => l.startsWith('saved: ')).slice(1);
  assert.deepEqual(saved, ['saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><Eco>' +
    '<EcoModeSelect CURRENT="Eco_On"/></Eco></QVRInfo></root>']);
  await page.waitForFunction(() => !window.beforeSave && document.body.dataset.ready === '1' &&
    document.body.dataset.page === 'EcoSettings', null, { timeout: 20000 });
  assert.equal(await page.inputValue('#s-EcoModeSelect'), 'Eco_On', 'the device took the value');
  await t.screenshot(page, 'eco');
}
