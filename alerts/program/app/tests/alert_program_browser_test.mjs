// The alert program end to end in Chromium: a held job at a device in trouble opens its alert
// window with the device's status, picture and toner levels; an error the device reports reaches
// the window within the page's period; the cancelled job closes it after two checks; the alert
// list shows the device with its address.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('popup:alert.1');
  await page.waitForSelector('#status');
  assert.equal(await page.textContent('#status'), 'Toner low (Black)');
  assert.equal(await page.textContent('#printer'), 't100');
  assert.ok((await page.getAttribute('#icon', 'src')).endsWith('images/alert_icon.png'));
  const picture = await page.getAttribute('#picture', 'src');
  assert.ok(await page.$eval('#picture', (img) => img.decode().then(() => img.naturalWidth > 0, () => false)),
    'the device picture did not load: ' + picture);
  assert.deepEqual(await page.$$eval('#toner .value', (cells) => cells.map((c) => c.textContent)),
    ['20', '30', '40', '10']); // cyan, magenta, yellow, black
  await t.screenshot(page, 'alert-window');

  // The device's error reaches the window at the page's next checks (every 3 s).
  t.program.write('status 04 10 00 00 0A 14 1E 28\n');
  const end = Date.now() + 20000;
  let text = '';
  while (Date.now() < end && text !== 'Paper jam in Tray 1') {
    await t.sleep(300);
    try {
      text = await page.textContent('#status', { timeout: 1000 });
    } catch (e) {
      // The page is being loaded anew.
    }
  }
  assert.equal(text, 'Paper jam in Tray 1');
  assert.equal(await page.getAttribute('body', 'class'), 'error');
  await t.screenshot(page, 'alert-window-error');

  // The alert list from the tray, with the device.
  t.program.write('list\n');
  const list = await t.open('popup:AlertListLogicClass');
  await list.waitForSelector('.device .name');
  assert.equal(await list.textContent('.device .name'), 't100');
  // Its address beside it, which tells it from another device of its model.
  assert.match(await list.textContent('.device .where .address'), /^127\.\d+\.\d+\.\d+$/);
  await t.screenshot(list, 'alert-list');

  // The job cancelled: "Print Job Completed", then the window goes.
  t.program.write('cancel\n');
  const closeBy = Date.now() + 30000;
  while (Date.now() < closeBy && !t.program.output().includes('window closed')) await t.sleep(200);
  assert.ok(t.program.output().includes('window closed'), 'the alert window did not close');
}
