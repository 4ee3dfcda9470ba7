import fs from 'node:fs';
import path from 'node:path';

// The scan-to-PC settings screen in Chromium against the simulated device and the device-task
// server's daemon: the device's profiles are listed, ticking the activation asks the Scan ID,
// registers this PC at the device and makes the scan task in the daemon, the status line fills; the
// watermark dialog takes a new text, a colour and a picture, and its save reaches the main page; a profile is added through
// the input dialog and a rename with "/" is refused. Through the page's own controls a profile is
// then changed on both tabs, moved, saved, reset to the default settings and deleted, each read back after the
// settings logic was made again from its files; the device's user for this PC is changed.

// A step's bound: each takes a second or two, up to twenty on a loaded machine.
const STEP = 60000;

// Waits until the page was shown again and handed its profiles.
async function shownAgain(page, click) {
  await Promise.all([page.waitForEvent('load', { timeout: STEP }), click()]);
  await page.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null, { timeout: STEP });
}

// The listed profiles' names.
function listed(page) {
  return page.$$eval('#profiles option', (o) => o.map((e) => e.textContent));
}

// The program's settings logic made again from its files; the program shows its page again.
async function restarted(t, page) {
  const before = (t.program.output().match(/restarted: yes/g) || []).length;
  const loaded = page.waitForEvent('load', { timeout: STEP });
  t.program.write('restart\n');
  const end = Date.now() + STEP;
  while ((t.program.output().match(/restarted: yes/g) || []).length === before && Date.now() < end) await t.sleep(50);
  t.assert.equal((t.program.output().match(/restarted: yes/g) || []).length, before + 1, t.program.output());
  await loaded;
  await page.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null, { timeout: STEP });
  return page;
}

export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  await page.waitForSelector('#profiles option', { timeout: STEP });
  const names = await page.$$eval('#profiles option', (o) => o.map((e) => e.textContent));
  assert.ok(names.length >= 1, 'the device lists its profiles');
  assert.equal(await page.isChecked('#scanactivation'), false);
  // The profile saves PDF files: the desktop's application for them is named.
  await page.waitForFunction(() => document.getElementById('defaultapp').dataset.filled === '1', null,
    { timeout: STEP });
  assert.equal(await page.textContent('#defaultapp'), 'Fixture Viewer');
  // The profile's settings as the device's capabilities label them.
  const shown = await page.$$eval('#details select[data-id]', (l) => l.map((e) => e.value + '=' + e.selectedOptions[0].textContent.trim()));
  assert.deepEqual(shown, ['COLOR_TRUE=Color', 'DPI_300=300 dpi', 'SIZE_A4=A4', 'FORMAT_PDF=PDF']);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '', null,
    { timeout: STEP });
  await page.check('#scanactivation');
  await page.waitForFunction(() => document.body && document.body.dataset.activation, null, { timeout: STEP });
  const output = () => t.program.output();
  assert.equal(await page.evaluate(() => document.body.dataset.activation), 'TRUE', output());
  const end = Date.now() + STEP;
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
    .some((o) => o.textContent === 'Receipts'), null, { timeout: STEP });
  assert.match(output(), /input: asked/);
  await page.fill('#newname', 'a/b');
  await page.click('#rename');
  await page.waitForFunction(() => document.body && document.body.dataset.renamed, null, { timeout: STEP });
  assert.equal(await page.evaluate(() => document.body.dataset.renamed), 'FALSE');
  assert.match(output(), /message: A profile name can not contain following characters/);

  // The save-location page: a new folder checked and kept; the main page hears "true".
  await page.click('#savelocation');
  const saveUrl = await t.waitForView('popup:pcscansavelocation');
  const save = await t.context.newPage();
  await save.goto(saveUrl);
  await save.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null, { timeout: STEP });
  const folder = path.join(t.home, 'tmp', 'pcscan-save', 'scans'); // goes with the test's home
  await save.fill('#saveto', folder);
  await save.click('#ok');
  await page.waitForFunction(() => document.body && document.body.dataset.savelocation === 'true', null, { timeout: STEP });

  // The watermark dialog: a text added and saved; the main page hears "true".
  await page.click('#watermark');
  const url = await t.waitForView('popup:pcscanwatermark');
  const dialog = await t.context.newPage();
  await dialog.goto(url);
  await dialog.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null,
    { timeout: STEP });
  assert.ok((await dialog.$$eval('#font option', (o) => o.length)) >= 1, 'fonts offered');
  await dialog.fill('#newtext', 'TOP SECRET');
  await dialog.click('#add');
  await dialog.waitForFunction(() => document.body && document.body.dataset.added === 'true', null, { timeout: STEP });
  // Its colour and picture chosen in the program's dialogs.
  await dialog.click('#color');
  await dialog.waitForFunction(() => document.body && document.body.dataset.color !== undefined, null, { timeout: STEP });
  assert.equal(await dialog.evaluate(() => document.body.dataset.color), '255', output());
  assert.equal(await dialog.$eval('#swatch', (e) => getComputedStyle(e).backgroundColor), 'rgb(0, 0, 255)');
  await dialog.click('#image');
  await dialog.waitForFunction(() => document.body && document.body.dataset.image !== undefined, null, { timeout: STEP });
  assert.match(await dialog.inputValue('#imagefile'), /stamp\.png$/);
  // The chosen picture makes the watermark a picture; its style and angle chosen by their lists.
  assert.equal(await dialog.isChecked('#kind-image'), true);
  await dialog.selectOption('#style', { label: 'Italic' });
  await dialog.selectOption('#angletype', { label: 'Defined' });
  await dialog.fill('#angleamount', '30');
  await t.screenshot(dialog, 'watermark');
  await dialog.click('#save');
  await page.waitForFunction(() => document.body && document.body.dataset.watermark === 'true', null, { timeout: STEP });

  await dialog.close();

  // The added profile chosen, its resolution changed, moved above the first one and saved.
  let main = page;
  await main.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null, { timeout: STEP });
  const receipts = await main.$eval('#profiles', (l) => [...l.options].find((o) => o.textContent === 'Receipts').value);
  if ((await main.inputValue('#profiles')) !== receipts)
    await shownAgain(main, () => main.selectOption('#profiles', receipts));
  const resolutions = await main.$$eval('#resolution option', (o) => o.map((e) => e.value));
  const chosen = resolutions.find((r) => r !== 'DPI_300');
  assert.ok(chosen, 'the device offers another resolution: ' + resolutions);
  await main.selectOption('#resolution', chosen);
  await main.waitForFunction(() => document.body && document.body.dataset.modified === 'resolution', null, { timeout: STEP });
  assert.equal(await main.isVisible('#unsaved'), true, 'the unsaved change is told');
  // The image tab's auto crop ticked; the tab is remembered while the page shows again.
  assert.equal(await main.isVisible('#autocrop'), false);
  await main.click('#tab-image');
  await main.check('#autocrop');
  await main.waitForFunction(() => document.body && document.body.dataset.modified === 'autocrop', null, { timeout: STEP });
  const order = await listed(main);
  assert.ok(order.indexOf('Receipts') > 0, 'the new profile comes after another: ' + order);
  await shownAgain(main, () => main.click('#moveup'));
  const moved = await listed(main);
  assert.equal(moved.indexOf('Receipts'), order.indexOf('Receipts') - 1, moved.join());
  assert.equal(await main.inputValue('#resolution'), chosen, 'the change is kept over the move');
  assert.equal(await main.evaluate(() => document.body.dataset.tab), 'image');
  assert.equal(await main.isChecked('#autocrop'), true);
  await main.click('#tab-basic');
  assert.equal(await main.isChecked('#scanactivation'), true, 'the activation still shows');

  // The folder chooser fills the folder; the format options open for the profile and close with OK.
  await main.click('#browse');
  await main.waitForFunction(() => document.body && document.body.dataset.browsed, null, { timeout: STEP });
  assert.match(await main.inputValue('#saveto'), /chosen-scans$/);
  const picked = await main.inputValue('#saveto');
  await main.click('#formatoption');
  const formatUrl = await t.waitForView('popup:pcscansettings.basic.formatoption');
  const options = await t.context.newPage();
  await options.goto(formatUrl);
  await options.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null, { timeout: STEP });
  await options.fill('#jpeg', '80');
  await options.click('#ok');
  await main.waitForFunction(() => document.body && document.body.dataset.formatoption !== undefined, null, { timeout: STEP });
  await options.close();
  // The application list confirmed: the page shows again with the edits kept.
  await shownAgain(main, () => main.click('#appdetail'));
  assert.match(output(), /dialog: APPLIST_DLG/);
  assert.equal(await main.inputValue('#resolution'), chosen);
  await main.click('#save');
  await main.waitForFunction(() => document.body && document.body.dataset.saved, null, { timeout: STEP });
  assert.equal(await main.evaluate(() => document.body.dataset.saved), 'TRUE', output());
  assert.match(output(), /message: Scan to PC Settings have been saved successfully\./);
  assert.equal(await main.isVisible('#unsaved'), false);
  // The profile file holds the watermark's colour and picture.
  const files = fs.readdirSync(t.home, { recursive: true }).filter((f) => /PCScanConfig\/[^/]+\.xml$/.test(f));
  assert.equal(files.length, 1, files.join());
  const saved = fs.readFileSync(path.join(t.home, files[0]), 'utf8');
  assert.match(saved, /<color>255<\/color>/);
  assert.match(saved, /<imagefile>[^<]*stamp\.png<\/imagefile>/);
  assert.match(saved, /<watermark[^>]*>(<enabled>\d<\/enabled>)?<type>image<\/type>/, saved);
  assert.match(saved, /<style>Italic<\/style>/, saved);
  assert.match(saved, /<angle><type>Defined<\/type><amount>30<\/amount>/, saved);
  await t.screenshot(main, 'edited');

  // After a restart: the order and the resolution as saved.
  main = await restarted(t, main);
  assert.deepEqual(await listed(main), moved);
  // The device's user for this PC: the one the activation's Scan ID gave, changed through the Scan
  // ID dialog; the device takes the old one off and the new one on, and the new one is kept.
  assert.equal(await main.textContent('#userid'), 'ME');
  const registered = (output().match(/^registered: .*$/gm) || []).length;
  await main.click('#changeuser');
  await main.waitForFunction(() => document.body && document.body.dataset.userchanged !== undefined, null, { timeout: STEP });
  assert.equal(await main.textContent('#userid'), 'YOU', output());
  // The device's lines reach the program's output as it reads them, maybe after the page shows.
  const newLines = () => (output().match(/^registered: .*$/gm) || []).slice(registered);
  const linesBy = Date.now() + STEP;
  while (newLines().length < 2 && Date.now() < linesBy) await t.sleep(50);
  const changes = newLines();
  assert.equal(changes.length, 2, changes.join('\n'));
  assert.match(changes[0], /RegiType="DELETE"/);
  assert.match(changes[1], /RegiType="ADD"/);
  const creds = fs.readdirSync(t.home, { recursive: true }).filter((f) => /ScanConfig\/pcscanactivationcred\.xml$/.test(f));
  assert.equal(creds.length, 1, creds.join());
  // The activation stored the device's ids for this PC with its user, and the change kept them.
  const cred = fs.readFileSync(path.join(t.home, creds[0]), 'utf8');
  assert.match(cred, /userid="YOU"/, cred);
  assert.match(cred, /uniqueid="[^"]+"/, cred);
  assert.match(cred, /instanceid="41"/, cred);
  assert.doesNotMatch(cred, /password="1234"/, cred);
  await t.screenshot(main, 'user-changed');
  if ((await main.inputValue('#profiles')) !== receipts)
    await shownAgain(main, () => main.selectOption('#profiles', receipts));
  assert.equal(await main.inputValue('#resolution'), chosen);
  assert.equal(await main.inputValue('#saveto'), picked);
  await main.click('#tab-image');
  assert.equal(await main.isChecked('#autocrop'), true);

  // Default puts the device's default settings back and keeps them.
  await shownAgain(main, () => main.click('#default'));
  assert.match(output(), /message: Default Setting values are applied to device successfully/);
  assert.equal(await main.inputValue('#resolution'), 'DPI_300');
  assert.equal(await main.isChecked('#autocrop'), false);
  main = await restarted(t, main);
  if ((await main.inputValue('#profiles')) !== receipts)
    await shownAgain(main, () => main.selectOption('#profiles', receipts));
  assert.equal(await main.inputValue('#resolution'), 'DPI_300');
  assert.deepEqual(await listed(main), moved);

  // Deleted after the question, and saved: gone after a restart.
  await shownAgain(main, () => main.click('#delete'));
  assert.match(output(), /message: Are you sure to delete Receipts/);
  assert.ok(!(await listed(main)).includes('Receipts'));
  await main.click('#save');
  await main.waitForFunction(() => document.body && document.body.dataset.saved === 'TRUE', null, { timeout: STEP });
  main = await restarted(t, main);
  assert.deepEqual(await listed(main), moved.filter((n) => n !== 'Receipts'));
  await t.screenshot(main, 'deleted');
}
