// The alert program end to end in Chromium, started by the session bus: a job added at a CUPS queue
// whose device has a warning opens the device's alert window with its status, picture and toner
// levels; the device's error reaches it within the page's period; the tray menu's command 4 shows
// the alert list, which takes the device once its warning and a DeviceAlert tick came; the
// cancelled job closes the window after two checks.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('popup:alert.1');
  await page.waitForSelector('#status');
  assert.equal(await page.textContent('#status'), 'Toner low (Black)');
  assert.ok(await page.$eval('#picture', (img) => img.decode().then(() => img.naturalWidth > 0, () => false)));
  assert.deepEqual(await page.$$eval('#toner .value', (cells) => cells.map((c) => c.textContent)),
    ['20', '30', '40', '10']);
  await t.screenshot(page, 'alert-window');

  t.program.write('status 04 10 00 00 0A 14 1E 28\n');
  let text = '';
  for (const end = Date.now() + 20000; Date.now() < end && text !== 'Paper jam in Tray 1';) {
    await t.sleep(300);
    try {
      text = await page.textContent('#status', { timeout: 1000 });
    } catch (e) {
      // Loaded anew.
    }
  }
  assert.equal(text, 'Paper jam in Tray 1');
  await t.screenshot(page, 'alert-window-error');

  t.program.write('list\n');
  const list = await t.open('popup:AlertListLogicClass');
  await list.waitForSelector('#devices');
  t.program.write('tick\n');
  await list.waitForSelector('.device .name', { timeout: 30000 });
  assert.equal(await list.textContent('.device .name'), 'Calder QVR T100');
  await t.screenshot(list, 'alert-list');

  t.program.write('cancel\n');
  let gone = false;
  for (const end = Date.now() + 30000; Date.now() < end && !gone;) {
    await t.sleep(300);
    try {
      gone = !t.readViews()['popup:alert.1'];
    } catch (e) {
      // Being written.
    }
  }
  assert.ok(gone, 'the alert window did not close');
}
