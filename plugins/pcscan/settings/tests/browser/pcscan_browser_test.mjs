import os from 'node:os';

// The scan-to-PC settings screen in Chromium against the simulated device and the device-task
// server's daemon: the device's profiles are listed, ticking the activation asks the Scan ID,
// registers this PC at the device and makes the scan task in the daemon, the status line fills; the
// watermark dialog takes a new text and its save reaches the main page; a profile is added through
// the input dialog and a rename with "/" is refused.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  await page.waitForSelector('#profiles option', { timeout: 20000 });
  const names = await page.$$eval('#profiles option', (o) => o.map((e) => e.textContent));
  assert.ok(names.length >= 1, 'the device lists its profiles');
  assert.equal(await page.isChecked('#scanactivation'), false);
  // The profile saves PDF files: the desktop's application for them is named.
  await page.waitForFunction(() => document.getElementById('defaultapp').dataset.filled === '1', null,
    { timeout: 20000 });
  assert.equal(await page.textContent('#defaultapp'), 'Fixture Viewer');
  // The profile's settings as the device's capabilities label them.
  const shown = await page.$$eval('#details td[data-id]', (l) => l.map((e) => e.dataset.id + '=' + e.textContent.trim()));
  assert.deepEqual(shown, ['COLOR_TRUE=Color', 'DPI_300=300 dpi', 'SIZE_A4=A4', 'FORMAT_PDF=PDF']);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '', null,
    { timeout: 20000 });
  await page.check('#scanactivation');
  await page.waitForFunction(() => document.body.dataset.activation, null, { timeout: 20000 });
  const output = () => t.program.output();
  assert.equal(await page.evaluate(() => document.body.dataset.activation), 'TRUE', output());
  const end = Date.now() + 10000;
  while (!/task: /.test(output()) && Date.now() < end) await t.sleep(50);
  assert.match(output(), /scanid: asked/);
  assert.match(output(), /registered: .*RegiType="ADD"/);
  assert.match(output(), /task: \d+ 1236 127\.\S+ public 1\.3\.6\.1\.4\.1\.236\.11\.5\.11\.81\.11\.7\.2\.1\.2\.41\n/,
    output());
  assert.equal(await page.isChecked('#scanactivation'), true);
  await t.screenshot(page, 'main');

  // A profile added through the input dialog; the page comes back with it. A name with "/" is refused.
  await page.click('#add');
  await page.waitForFunction(() => [...document.querySelectorAll('#profiles option')]
    .some((o) => o.textContent === 'Receipts'), null, { timeout: 20000 });
  assert.match(output(), /input: asked/);
  await page.fill('#newname', 'a/b');
  await page.click('#rename');
  await page.waitForFunction(() => document.body.dataset.renamed, null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => document.body.dataset.renamed), 'FALSE');
  assert.match(output(), /message: A profile name can not contain following characters/);

  // The save-location page: a new folder checked and kept; the main page hears "true".
  await page.click('#savelocation');
  const saveUrl = await t.waitForView('popup:pcscansavelocation');
  const save = await t.context.newPage();
  await save.goto(saveUrl);
  await save.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null, { timeout: 20000 });
  const folder = os.tmpdir() + '/pcscan-save-' + process.pid + '/scans';
  await save.fill('#saveto', folder);
  await save.click('#ok');
  await page.waitForFunction(() => document.body.dataset.savelocation === 'true', null, { timeout: 20000 });

  // The watermark dialog: a text added and saved; the main page hears "true".
  await page.click('#watermark');
  const url = await t.waitForView('popup:pcscanwatermark');
  const dialog = await t.context.newPage();
  await dialog.goto(url);
  await dialog.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null,
    { timeout: 20000 });
  assert.ok((await dialog.$$eval('#font option', (o) => o.length)) >= 1, 'fonts offered');
  await dialog.fill('#newtext', 'TOP SECRET');
  await dialog.click('#add');
  await dialog.waitForFunction(() => document.body.dataset.added === 'true', null, { timeout: 20000 });
  await t.screenshot(dialog, 'watermark');
  await dialog.click('#save');
  await page.waitForFunction(() => document.body.dataset.watermark === 'true', null, { timeout: 20000 });
}
