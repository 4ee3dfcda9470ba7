// The alert program end to end in Chromium: a held job at a device in trouble opens its alert
// window with the device's status, picture and toner levels, whose trouble-shooting asks the help
// guide and whose Order Supplies starts the supplies program; the alert list from the tray shows a
// saved device's warning at once and offers its trouble-shooting, supplies and the alert settings;
// an error the device reports reaches the window within the page's period; the cancelled job
// closes it after two checks; the alert list shows the device with its address, and three devices
// each by its saved name, every alert within reach of the wheel; with a saved device that does not
// answer the list opens at once, names it as not answering and never waits on it.
import fs from 'node:fs';
import path from 'node:path';

// The launch probe's lines (the programs the pages started), empty before the first.
function launches(t) {
  try {
    return fs.readFileSync(path.join(t.home, 'launches.log'), 'utf8').split('\n').filter((l) => l);
  } catch (e) {
    return [];
  }
}

// Waits up to 10 s for the test to hold.
async function until(t, test, what) {
  const end = Date.now() + 10000;
  while (Date.now() < end && !(await test())) await t.sleep(100);
  t.assert.ok(await test(), what);
}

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

  // Trouble-shooting, shown as the guide has it for the device's model, asks the help guide for the
  // model's page of the state; Order Supplies starts the supplies program beside the alert program.
  await page.waitForSelector('#ButtonTroubleShoot:not([hidden])', { timeout: 10000 });
  await page.click('#ButtonTroubleShoot');
  await until(t, () => t.program.output().includes('guide: Execute'), 'the guide was not asked');
  assert.ok(t.program.output().includes('guide: Initialize QVR T100'), t.program.output());
  await page.click('#ButtonOrderSupply');
  await until(t, () => launches(t).includes('Calder.OrderSupplies.exe'), 'no supplies program: ' + launches(t));

  // The alert list from the tray with a saved device and no alert of it: the device's warning at once.
  t.program.write('saved\n');
  const saved = await t.open('popup:AlertListLogicClass');
  await saved.waitForSelector('.device li', { timeout: 10000 });
  assert.equal(await saved.textContent('.device .name'), 't100');
  assert.equal(await saved.textContent('.device li'), 'Toner low (Black)');
  await saved.waitForSelector('.device .order:not([hidden])', { timeout: 10000 });
  await saved.waitForSelector('.device .troubleshoot:not([hidden])', { timeout: 10000 });
  await t.screenshot(saved, 'alert-list-saved');
  await saved.click('.device .troubleshoot');
  await until(t, () => t.program.output().includes('guide: LaunchHelp QVR T100'), 'the list asked no guide');
  const before = launches(t).length;
  await saved.click('.device .order');
  await until(t, () => launches(t).length > before, 'the list started no supplies program');
  assert.equal(launches(t)[before], 'Calder.OrderSupplies.exe');
  // Alert Settings starts the main program on the tab its tab list gives the alert settings.
  const tabs = fs.readFileSync(new URL('../../../../app/shell/Config.xml', import.meta.url), 'utf8');
  const alertTab = /<tab id="(\d+)"[^>]*screenid="alertsettings"/.exec(tabs);
  assert.ok(alertTab, 'the main program lists no alert settings tab');
  await saved.click('#alertsettings');
  await until(t, () => launches(t).includes('Calder.Application\t/T=' + alertTab[1]), 'no alert settings: ' + launches(t));

  // The device's error reaches the window at the page's next checks (every 3 s), with toner levels
  // outside 0 to 100 (black 101, cyan 200, magenta 254), which are no readings.
  t.program.write('status 04 10 00 00 65 C8 FE 28\n');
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
  assert.deepEqual(await page.$$eval('#toner .value', (cells) => cells.map((c) => c.textContent)),
    ['Not Available', 'Not Available', '40', 'Not Available']);
  assert.deepEqual(await page.$$eval('#toner tr', (rows) => rows.map((r) => r.querySelector('meter')?.value ?? null)),
    [null, null, 40, null], 'no gauge for a level that is no reading');
  await t.screenshot(page, 'alert-window-error');

  // The list still open reads its devices again while it shows: the device's new state reaches it.
  await until(t, async () => (await saved.textContent('.device li').catch(() => '')) === 'Paper jam in Tray 1',
    'the open list does not follow the device');

  // The alert list from the tray, with the device's alert.
  t.program.write('list\n');
  const list = saved;
  await until(t, async () => (await list.textContent('.device li').catch(() => '')) === 'Paper jam in Tray 1',
    'the list does not show the alert');
  assert.equal(await list.textContent('.device .name'), 't100');
  // Its address beside it, which tells it from another device of its model.
  assert.match(await list.textContent('.device .where .address'), /^127\.\d+\.\d+\.\d+$/);
  await t.screenshot(list, 'alert-list');

  // Three devices of the model in alert: each block by the name the saved list gives it beside its
  // model, and every alert brought into the list's view by the wheel.
  t.program.write('three\n');
  const names = () => list.$$eval('.device .name', (h) => h.map((e) => e.textContent).sort().join(' '))
    .catch(() => '');
  await until(t, async () => (await names()) === 'hq157 hq158 hq159', 'the list does not name the devices: ' +
    await names());
  await list.waitForFunction(() => document.querySelectorAll('.device li').length === 3, null, { timeout: 10000 });
  // The tab as large as the list's window, which takes the page's body size.
  await list.setViewportSize(await list.$eval('body', (b) => ({
    width: parseInt(getComputedStyle(b).width, 10), height: parseInt(getComputedStyle(b).height, 10) })));
  const box = await list.$eval('#devices', (d) => { const r = d.getBoundingClientRect(); return { x: r.x, y: r.y }; });
  await list.mouse.move(box.x + 20, box.y + 20);
  // Whether the item's text lies inside the list's shown part and the window.
  const shown = (i) => list.$$eval('.device li', (items, at) => {
    const r = items[at].getBoundingClientRect();
    const d = document.getElementById('devices').getBoundingClientRect();
    return r.top >= d.top && r.bottom <= d.bottom && r.bottom <= window.innerHeight;
  }, i);
  // A turn at a time until the alert shows, for up to ten seconds: a loaded machine scrolls late.
  for (const i of [2, 1, 0]) {
    for (const by = Date.now() + 10000; Date.now() < by && !(await shown(i));) {
      await list.mouse.wheel(0, i === 2 ? 60 : -60);
      await t.sleep(100);
    }
    assert.ok(await shown(i), 'alert ' + i + ' of the list cannot be brought into view');
  }
  assert.deepEqual(await list.$$eval('.device .model', (m) => m.map((e) => e.textContent)),
    ['Calder QVR T100', 'Calder QVR T100', 'Calder QVR T100']);
  await t.screenshot(list, 'alert-list-three');

  // The job cancelled: "Print Job Completed", then the window goes.
  t.program.write('cancel\n');
  const closeBy = Date.now() + 30000;
  while (Date.now() < closeBy && !t.program.output().includes('window closed')) await t.sleep(200);
  assert.ok(t.program.output().includes('window closed'), 'the alert window did not close');

  // The list with a saved device that does not answer, opened anew from the tray: it opens at
  // once, shows the device that answers, names the other as not answering, and its calls do not
  // wait on the devices; closed and opened again while the silent device is read, it answers, and
  // the program ends while that load runs.
  const openList = async () => {
    for (const end = Date.now() + 10000; ; await t.sleep(200)) {
      try {
        const p = await t.open('popup:AlertListLogicClass');
        await p.waitForSelector('#devices', { timeout: 2000 });
        return p;
      } catch (e) {
        if (Date.now() > end) throw e;
      }
    }
  };
  // A page call answers while the devices are read (a frozen program never answers it).
  const answersAtOnce = async (p, what) => {
    assert.equal(await p.evaluate(() => Promise.race([
      window.external.OnEvent('AlertListLogicClass', 'isTroubleShootAvailable', 'QVR T100'),
      new Promise((resolve) => setTimeout(() => resolve('no answer'), 5000))])), 'true', what);
  };
  // A close reaches the program through the page: the list is shown anew only once it has gone.
  const closeList = async (p) => {
    await p.click('#close');
    await until(t, () => { try { return !t.readViews()['popup:AlertListLogicClass']; } catch (e) { return false; } },
      'the list did not close');
  };
  await closeList(list);
  t.program.write('silent\n');
  const silent = await openList();
  await answersAtOnce(silent, 'a page call');
  assert.equal(await silent.locator('#empty').count(), 0, 'no "No alerts" while the devices are read');
  await until(t, async () => (await silent.locator('.device li.noanswer').count()) === 1,
    'the silent device is not listed as not answering');
  assert.equal(await silent.textContent('.device li.noanswer'), 'Not answering');
  assert.equal(await silent.textContent('.device:has(li.noanswer) .name'), 'quiet');
  assert.ok(await silent.locator('.device li:not(.noanswer)').count() > 0, 'the device that answers is listed');
  await t.screenshot(silent, 'alert-list-silent');
  await closeList(silent);
  t.program.write('silent\n');
  await answersAtOnce(await openList(), 'the list opened again');
}
