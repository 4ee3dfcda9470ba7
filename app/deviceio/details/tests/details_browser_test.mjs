// The detailed-information screen in Chromium: the simulated device's model, serial number, MAC
// address, trays and toner levels; its status line following the device; the summary popup.
export default async function (t) {
  const { assert } = t;
  const main = await t.open('main');
  await main.waitForSelector('body[data-loaded="1"]', { timeout: 30000 });
  const cell = (cmd) => main.$eval(`tr[data-cmd="${cmd}"] td`, (td) => td.textContent);
  assert.equal(await cell('PrinterInfo/Model'), 'QVR M5521cdn');
  assert.equal(await cell('PrinterInfo/SerialNum'), 'SN-0042');
  assert.equal(await cell('HWADDR'), '02-00-00-12-AB-CD');
  const trays = await main.$$eval('#trays tbody tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.deepEqual(trays, [['Tray 1', 'A4', 'Plain'], ['Tray 2', 'Legal', 'Plain'], ['MP Tray', 'Letter', 'Plain']]);
  const levels = await main.$$eval('#supplies tbody tr', (rows) => rows.map((r) => [r.cells[0].textContent, r.dataset.level]));
  assert.deepEqual(levels, [['Black', '100'], ['Cyan', '50'], ['Magenta', '10'], ['Yellow', '0']]);
  await main.waitForFunction(() => document.getElementById('statustext').textContent === 'Toner low (Black)',
    null, { timeout: 15000 });
  // The printer table's status is the device's, read anew off the window's thread once the status
  // line showed it.
  const statusRow = (text) => main.waitForFunction((want) => [...document.querySelectorAll('#printer tr')]
    .some((r) => r.cells[0].textContent === 'Status' && r.cells[1].textContent === want), text, { timeout: 15000 });
  await statusRow('Toner low (Black)');
  await t.screenshot(main, 'detailed-information', { fullPage: true });
  // The screen fits the screen pane of the frame at its default size (1250 pixels less the
  // 276-pixel device list): no horizontal scroll bar.
  await main.setViewportSize({ width: 974, height: 600 });
  const fits = await main.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  assert.ok(fits[0] <= fits[1], 'the details page is ' + fits[0] + ' px wide in a view of ' + fits[1]);
  await main.setViewportSize({ width: 1250, height: 900 });

  // The device's new status reaches the status line within a period.
  t.program.write('status 04 10 00 00 64 32 0A 00\n');
  await main.waitForFunction(() => document.getElementById('statustext').textContent === 'Paper jam in Tray 1',
    null, { timeout: 8000 });
  assert.equal(await main.$eval('#statusline', (p) => p.dataset.level), 'error');
  // The printer table's status follows: the page has it read anew off the window's thread and shows
  // the document again.
  await statusRow('Paper jam in Tray 1');

  // The summary lists the device.
  t.program.write('summary\n');
  const popup = await t.open('popup:SummaryInfo');
  await popup.waitForSelector('#devices tr.device', { timeout: 30000 });
  const rows = await popup.$$eval('#devices tr.device', (rs) => rs.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.equal(rows.length, 1);
  assert.match(rows[0][0], / QVR M5521cdn$/); // the OEM name in front: the record names no manufacturer
  assert.equal(rows[0][2], 'Paper jam in Tray 1');
  // The popup takes the size its page declares: the table fits it.
  const declared = JSON.parse(await popup.evaluate(() => window.qvrDocumentInfo()));
  assert.ok(declared.width > 0 && declared.height > 0, 'the summary declares its size: ' + JSON.stringify(declared));
  await popup.setViewportSize({ width: declared.width, height: declared.height });
  const table = await popup.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  assert.ok(table[0] <= table[1], 'the summary is ' + table[0] + ' px wide in a popup of ' + table[1]);
  await t.screenshot(popup, 'summary', { fullPage: true });
  // Its size is the page's declaration, not an inline style the page's policy refuses; Escape and
  // Close end it, with no window manager to close it.
  assert.equal(await popup.evaluate(() => document.body.getAttribute('style')), null);
  await popup.keyboard.press('Escape');
  await until(t, () => /^summary closed$/m.test(t.program.output()), 'Escape to end the summary');
  t.program.write('summary\n');
  const again = await t.open('popup:SummaryInfo');
  await again.waitForSelector('#close', { timeout: 30000 });
  await again.click('#close');
  await until(t, () => (t.program.output().match(/^summary closed$/mg) || []).length === 2, 'Close to end the summary');
}

// Waits until the test holds, at most 20 s.
async function until(t, test, what) {
  for (const end = Date.now() + 20000; Date.now() < end; await t.sleep(100))
    if (test()) return;
  throw new Error('timed out waiting for ' + what + '\n' + t.program.output());
}
