// The network page in Chromium against the simulated device: each group of the device's network
// settings shows as a frame of its settings with the device's values, and Save sends a changed value
// inside its group, as the device's document has it, after the address check.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 20000 });
  const output = () => t.program.output();
  await ready('CopySettings');
  await page.click('#tabs li[data-tab="NetworkSettings"]');
  await ready('NetworkSettings');
  const groups = await page.$$eval('fieldset[data-subgroup]', (l) => l.map((f) => f.dataset.subgroup + ': ' +
    Array.from(f.querySelectorAll('[data-setting]')).map((c) => c.dataset.setting + '=' + c.value).join(', ')));
  assert.deepEqual(groups, ['TCPIP: IPAddress=192.168.0.20']);
  await t.screenshot(page, 'network');

  await page.fill('#s-IPAddress', '192.168.0.21');
  await page.click('#save');
  const end = Date.now() + 20000;
  while (!/saved: /.test(output()) && Date.now() < end) await t.sleep(50);
  const saved = output().split('\n').filter((l) => l.startsWith('saved: '));
  assert.equal(saved.length, 1, output());
  assert.equal(saved[0], 'saved: <?xml version="1.0" encoding="UTF-8" ?><root><QVRInfo><Network><TCPIP>' +
    '<IPAddress CURRENT="192.168.0.21"/></TCPIP></Network></QVRInfo></root>');
  // The page reloads from the device once it answers at its address again.
  await page.waitForFunction(() => document.body && document.body.dataset.page === 'NetworkSettings' &&
    document.body.dataset.ready === '1' && document.querySelector('#s-IPAddress').value === '192.168.0.21',
    null, { timeout: 30000 });
}
