// The emulation page in Chromium against the simulated device on port 9100: a chosen PCL typeface
// shows its pitch, point size and symbol sets; each list
// button presses its list in a settings document the device takes (the program runs on a fake
// clock, so the wait for the device to print passes at once); the PCL dialog lists the device's
// macros and fonts, reads them again on Refresh and deletes a marked macro, the PostScript dialog
// lists forms before fonts and reads them again on Refresh, and the memory dialog shows the
// device's storage figures.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  await page.waitForFunction(() => document.body && document.body.dataset.page === 'CopySettings' &&
    document.body.dataset.ready === '1', null, { timeout: 20000 });
  await page.click('li[data-tab="EmulationSettings"]');
  await page.waitForFunction(() => document.body && document.body.dataset.page === 'EmulationSettings' &&
    document.body.dataset.ready === '1', null, { timeout: 20000 });
  // The typeface information: the first typeface's at once, another's once chosen.
  const typeface = async () => page.evaluate(() => ['tf-pitch', 'tf-pointsize', 'tf-courier', 'tf-symbolsets']
    .map((id) => document.getElementById(id).textContent));
  await page.waitForFunction(() => document.getElementById('typefaces').dataset.shown === 'Courier', null,
    { timeout: 20000 });
  assert.deepEqual(await typeface(), ['10.00', '12', 'Yes', 'PC8, ROMAN8']);
  await page.selectOption('#pcltypeface', 'Arial');
  await page.waitForFunction(() => document.getElementById('typefaces').dataset.shown === 'Arial', null,
    { timeout: 20000 });
  assert.deepEqual(await typeface(), ['', '11', 'No', 'ROMAN8']);
  await t.screenshot(page, 'emulation');

  const lists = [
    ['PCLFONTLIST_PRINT', 'PCL_FontList'],
    ['PSFONTLIST_PRINT', 'PostScript_FontList'],
    ['KSC5843_PRINT', 'KSC5843_FontList'],
    ['KSC5895_PRINT', 'KSC5895_FontList'],
    ['KSSM_PRINT', 'KSSM_FontList'],
    ['EPSON_PRINT', 'EPSON_FontList'],
  ];
  for (const [event, list] of lists) {
    const pressed = `<${list} CURRENT="PRESSED"`;
    const before = t.program.output().split(pressed).length;
    await page.click(`button[data-event="${event}"]`);
    const end = Date.now() + 15000;
    while (Date.now() < end && t.program.output().split(pressed).length === before) await t.sleep(100);
    assert.ok(t.program.output().split(pressed).length > before, `${event} pressed no ${list}:\n` + t.program.output());
  }

  // The open dialog, once its page is ready.
  const dialog = async (screen, previous) => {
    const url = await t.waitForView('popup:' + screen, (u) => u !== previous);
    const p = await t.context.newPage();
    await p.goto(url);
    await p.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 20000 });
    return { p, url };
  };
  const ids = (p, table) => p.$$eval('#' + table + ' tr[data-id]', (rows) => rows.map((r) => r.dataset.id));
  // Refresh: the dialog shown anew (a mark set before is gone) with the device's resources.
  const refreshed = async (p, button, check) => {
    await p.evaluate(() => { window.beforeRefresh = 1; });
    await p.click(button);
    await p.waitForFunction(() => window.beforeRefresh === undefined && document.body &&
      document.body.dataset.ready === '1', null, { timeout: 20000 });
    await check();
  };

  // PCL: macros 5 and 7 (7 enabled), font 3; delete macro 5.
  await page.click('#pclmgmt');
  let pcl = await dialog('PCLManagement');
  assert.deepEqual(await ids(pcl.p, 'macros'), ['5', '7']);
  assert.equal(await pcl.p.textContent('#macros tr[data-id="7"] td:nth-child(3)'), 'Yes');
  assert.deepEqual(await ids(pcl.p, 'fonts'), ['3']);
  assert.equal(await pcl.p.getAttribute('#fonts tr[data-id="3"]', 'data-typeface'), 'Courier');
  await t.screenshot(pcl.p, 'pcl-management');
  await refreshed(pcl.p, '#macro-refresh', async () => assert.deepEqual(await ids(pcl.p, 'macros'), ['5', '7']));
  await refreshed(pcl.p, '#font-refresh', async () => assert.deepEqual(await ids(pcl.p, 'fonts'), ['3']));
  await pcl.p.check('#macros tr[data-id="5"] .mark');
  await pcl.p.click('#macro-delete');
  await pcl.p.waitForFunction(() => !document.querySelector('#macros tr[data-id="5"]') &&
    document.body && document.body.dataset.ready === '1', null, { timeout: 20000 });
  assert.deepEqual(await ids(pcl.p, 'macros'), ['7']);
  assert.match(t.program.output(), /message: Are you sure you want to delete the macro\?/);
  await pcl.p.click('#close');
  // The page learns that the dialog changed the device.
  await page.waitForFunction(() => document.getElementById('status').textContent === 'TRUE', null, { timeout: 20000 });
  await pcl.p.close();

  // PostScript: forms first, then fonts.
  await page.click('#psmgmt');
  const ps = await dialog('PSManagement');
  const rows = await ps.p.$$eval('#resources tr[data-title]', (r) => r.map((x) => x.dataset.type + ':' + x.dataset.title));
  assert.deepEqual(rows, ['Form:Invoice', 'Font:Courier']);
  await t.screenshot(ps.p, 'ps-management');
  await refreshed(ps.p, '#refresh', async () => assert.deepEqual(
    await ps.p.$$eval('#resources tr[data-title]', (r) => r.map((x) => x.dataset.type + ':' + x.dataset.title)),
    ['Form:Invoice', 'Font:Courier']));
  await ps.p.click('#close');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'FALSE', null, { timeout: 20000 });
  await ps.p.close();

  // Memory: total, used and available of the storage.
  await page.click('#memory');
  const memory = await dialog('emulationmemory');
  const figure = (name) => memory.p.textContent('#figures tr[data-name="' + name + '"] td');
  assert.equal(await figure('Total Memory'), '16,384');
  assert.equal(await figure('Used Memory'), '4,384');
  assert.equal(await figure('Available Memory'), '12,000');
  await t.screenshot(memory.p, 'emulation-memory');
  await memory.p.click('#ok');
}
