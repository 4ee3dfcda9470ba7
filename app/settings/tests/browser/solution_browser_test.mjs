// The solution-settings screen in Chromium against the simulated device over USB: the screen reads
// the device's solution document behind the loading dialog and shows the first group's page with a
// tab per group, Save sends the
// changed value unchanged in form, the success message shows, the page comes back with the
// device's new value, and another tab shows its own group.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 20000 });
  // The read behind the loading dialog, then the first group's page.
  await ready('Fax');
  assert.match(t.program.output(), /loading: SOLUTIONSETTING_INFO_PROGRESS stop/);
  const output = () => t.program.output();
  assert.deepEqual(await page.$$eval('#tabs li', (l) => l.map((e) => e.textContent)), ['Fax & Forward', 'Stamp']);
  assert.equal(await page.textContent('#title'), 'Fax & Forward');
  assert.equal(await page.inputValue('#s-Forwarding'), 'OFF');
  // The device's rule for the forwarding is no setting of the page: one Forwarding row, and Save with
  // nothing changed sends nothing.
  assert.equal(await page.locator('[data-setting="Forwarding"]').count(), 1);
  assert.equal(await page.locator('option[value="Disable"]').count(), 0);
  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 10000 });
  assert.equal(await page.textContent('#status'), 'No setting was changed.');
  await t.sleep(300);
  assert.doesNotMatch(output(), /saved: |message: /);
  // Leaving the page unchanged asks nothing.
  await page.click('#tabs li[data-tab="Stamp"]');
  await ready('Stamp');
  assert.equal(await page.textContent('#title'), 'Stamp');
  assert.equal(await page.inputValue('#s-Resolution'), 'R300');
  await page.selectOption('#s-Resolution', 'R150');
  await page.evaluate(() => { window.beforeSave = true; });
  await page.click('#save');
  await page.waitForFunction(() => !window.beforeSave && document.body && document.body.dataset.ready === '1' &&
    document.querySelector('#s-Resolution') && document.querySelector('#s-Resolution').value === 'R150',
    null, { timeout: 20000 });
  const end = Date.now() + 5000;
  while (!/saved: /.test(output()) && Date.now() < end) await t.sleep(50);
  assert.doesNotMatch(output(), /You will loose any modification/);
  const saved = output().split('\n').filter((l) => l.startsWith('saved: '));
  assert.equal(saved.length, 1, output());
  assert.equal(saved[0], 'saved: <?xml version="1.0" encoding="UTF-8" ?><root><SolutionSettings><Stamp>' +
    '<Resolution CURRENT="R150"/></Stamp></SolutionSettings></root>');
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  await t.screenshot(page, 'solution');

  await page.click('#tabs li[data-tab="Fax"]');
  await ready('Fax');
  assert.equal(await page.textContent('#title'), 'Fax & Forward');
  assert.equal(await page.inputValue('#s-Forwarding'), 'OFF');
}
