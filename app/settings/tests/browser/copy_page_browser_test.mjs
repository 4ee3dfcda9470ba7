// The copy page in Chromium against the simulated device: the screen reads the device's settings,
// the rules disable Collate for one copy, Save sends the changed value (after the device's log-in
// over the network), the success message shows and the reloaded page shows the device's new value.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const ready = () => page.waitForFunction(() => document.body && document.body.dataset.page === 'CopySettings' &&
    document.body.dataset.ready === '1', null, { timeout: 20000 });
  await ready();
  const output = () => t.program.output();
  const network = !/usb|legacy/.test(process.argv.join(' ')) && !output().includes('mode: usb');

  if (await page.$('#s-Collate')) {
    assert.equal(await page.isDisabled('#s-Collate'), true, 'one copy disables Collate');
  }
  const before = await page.inputValue('#s-Darkness');
  assert.notEqual(before, '5');
  await page.fill('#s-Darkness', '5');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#save');
  await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
    document.querySelector('#s-Darkness') && document.querySelector('#s-Darkness').value === '5',
    null, { timeout: 20000 });

  const end = Date.now() + 5000;
  while (!/saved: .*<Darkness CURRENT="5"\/>/.test(output()) && Date.now() < end) await t.sleep(50);
  const saved = output().split('\n').filter((l) => l.startsWith('saved: '));
  assert.equal(saved.length, 1, output());
  const group = /legacy/.test(output()) ? 'PrinterSettingsInfo' : 'QVRInfo';
  assert.equal(saved[0], 'saved: <?xml version="1.0" encoding="UTF-8" ?><root><' + group +
    '><Copy><Darkness CURRENT="5"/></Copy></' + group + '></root>');
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  if (network) assert.match(output(), /login: asked/);
  await t.screenshot(page, 'copy');
}
