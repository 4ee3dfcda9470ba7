// The paper and machine pages in Chromium against the simulated device: the header document's tabs
// switch pages, the device's rules disable, constrain, hide and swap the controls as the tested
// settings change (a rule type the page does not know changes nothing), and Save sends the values,
// which the reloaded page shows.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 20000 });
  const output = () => t.program.output();
  await ready('MachineSettings');

  // The screen opens on the first group's page; the tab strip comes from Header.xml: one tab per
  // group with a page, titled by its STRING.
  await page.waitForSelector('#tabs li[data-tab="PaperSettings"]', { timeout: 10000 });
  const tabs = await page.$$eval('#tabs li', (l) => l.map((e) => e.dataset.tab + '=' + e.textContent.trim()));
  assert.deepEqual(tabs, ['MachineSettings=Machine & setup', 'PaperSettings=Paper', 'LayoutSettings=Layout',
    'GraphicSettings=Graphic', 'SoundSettings=Sound', 'ScanSettings=Scan', 'invoiceSettings=Invoice copy',
    'NetworkSettings=Network']);
  await page.click('#tabs li[data-tab="PaperSettings"]');
  await ready('PaperSettings');

  const state = () => page.evaluate(() => ({
    duplex: document.querySelector('#s-Duplex').disabled,
    tray: document.querySelector('#s-Tray').value,
    margin: getComputedStyle(document.querySelector('#s-Margin').closest('.setting')).display === 'none',
    quality: Array.from(document.querySelector('#s-Quality').options).map((o) => o.value).join(','),
    size: document.querySelector('#s-PaperSize').value,
    sizeDisabled: document.querySelector('#s-PaperSize').disabled,
  }));
  const until = async (want, what) => {
    const end = Date.now() + 10000;
    let now = await state();
    while (Date.now() < end && Object.keys(want).some((k) => now[k] !== want[k])) {
      await t.sleep(50);
      now = await state();
    }
    for (const k of Object.keys(want)) assert.equal(now[k], want[k], what + ': ' + k);
  };
  await until({ duplex: false, tray: 'Auto', margin: false, quality: 'Fine,Normal', size: 'A4' }, 'as loaded');

  await page.selectOption('#s-PaperType', 'Thick');
  await until({ duplex: true, tray: 'Tray1', size: 'A4', sizeDisabled: false }, 'thick paper');
  await page.selectOption('#s-PaperSize', 'Letter');
  await until({ margin: true, quality: 'Normal,Draft' }, 'letter');
  await page.selectOption('#s-PaperType', 'Plain');
  await until({ duplex: false, tray: 'Tray1' }, 'plain again');
  await page.selectOption('#s-PaperType', 'Thick');
  await until({ duplex: true }, 'thick again');
  await t.screenshot(page, 'paper');

  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#save');
  await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.page === 'PaperSettings', null, { timeout: 20000 });
  const end = Date.now() + 5000;
  while (!/saved: /.test(output()) && Date.now() < end) await t.sleep(50);
  const saved = output().split('\n').filter((l) => l.startsWith('saved: '));
  assert.equal(saved.length, 1, output());
  assert.equal(saved[0], 'saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><PaperSetup>' +
    '<PaperSize CURRENT="Letter"/><PaperType CURRENT="Thick"/><Tray CURRENT="Tray1"/><Quality CURRENT="Normal"/>' +
    '</PaperSetup></QVRInfo></root>');
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  assert.equal(await page.inputValue('#s-PaperType'), 'Thick');
  await until({ duplex: true, tray: 'Tray1', margin: true, size: 'Letter', quality: 'Normal,Draft' }, 'reloaded');

  // The machine page: its titled entries as notes, and the power-save time hidden with power save off.
  await page.click('#tabs li[data-tab="MachineSettings"]');
  await ready('MachineSettings');
  assert.deepEqual(await page.$$eval('#titled li', (l) => l.map((e) => e.textContent)),
    ['Alpha first', 'Zeta & <notes>']);
  assert.equal(await page.getAttribute('body', 'data-am'), 'AM');
  const hidden = () => page.evaluate(() =>
    getComputedStyle(document.querySelector('#s-PowerSaveTime').closest('.setting')).display === 'none');
  assert.equal(await hidden(), false);
  await page.selectOption('#s-PowerSave', 'OFF');
  await page.waitForFunction(() => !document.querySelector('#s-PowerSaveTime').checkVisibility(),
    null, { timeout: 10000 });
  await t.screenshot(page, 'machine');
}
