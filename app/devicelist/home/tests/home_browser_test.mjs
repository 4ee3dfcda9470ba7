import fs from 'node:fs';
import path from 'node:path';

// The home page in Chromium: the saved devices behind the loading dialog, their statuses pushed by
// the status pass, the selection's answers, the silent device's page refresh, the function pane,
// the keys, a link, and the frame's place kept across a restart.
// The desktop's opener is the recording probe.
export function setup(home) {
  fs.mkdirSync(path.join(home, 'bin'), { recursive: true });
  fs.symlinkSync(process.env.QVR_LAUNCHPROBE, path.join(home, 'bin', 'xdg-open'));
}

export default async function (t) {
  const { assert } = t;
  const ev = (page, control, event, data = '') =>
    page.evaluate(([c, e, d]) => window.external.OnEvent(c, e, d).then(String), [control, event, data]);
  const line = async (re, seconds = 20) => {
    for (let i = 0; i < seconds * 20; ++i) {
      const m = t.program.output().match(re);
      if (m) return m;
      await t.sleep(50);
    }
    throw new Error('the program never printed ' + re + '\n' + t.program.output());
  };

  const main = await t.open('main');
  await main.setViewportSize({ width: 618, height: 565 });
  await main.waitForSelector('body[data-loaded="1"]', { timeout: 30000 });
  await line(/loading dialog shown/);
  const names = await main.$$eval('#devices li .name', (l) => l.map((e) => e.textContent));
  assert.deepEqual(names, ['QVR A100', 'QVR W200', 'QVR S300']);
  const ids = await main.$$eval('#devices li', (l) => l.map((e) => e.dataset.id));

  // The status pass pushes every device in list order: two answer, one is silent.
  await main.waitForFunction(() => (document.body && document.body.dataset.updates || '').split(';').length > 3, null,
    { timeout: 30000 });
  assert.equal(await main.evaluate(() => document.body.dataset.updates), `${ids[0]}=;${ids[1]}=;${ids[2]}=na;`);
  const statuses = await main.$$eval('#devices li', (l) => l.map((e) => e.dataset.status));
  assert.deepEqual(statuses, ['', '', 'na']);

  // No device for a bad id. The renamed device turned to a warning is selected at once, and its
  // read brings the page the word and its new name.
  assert.equal(await ev(main, 'devicelisthomeview', 'setseldevice', 'abc'), 'nochange#false');
  t.program.write('warn\n');
  await t.sleep(200);
  await main.evaluate(() => {
    delete document.body.dataset.selread;
    delete document.getElementById('functionpane').dataset.states;
  });
  await main.click(`#devices li[data-id="${ids[1]}"]`);
  await main.waitForSelector('body[data-selread]', { timeout: 20000 });
  await main.waitForSelector('#functionpane[data-states]', { timeout: 20000 });
  assert.equal(await ev(main, 'devicelisthomeview', 'getseldevice'), ids[1]);
  assert.equal(await main.evaluate(() => document.body.dataset.selread), 'warning#QVR W200 Renamed');
  assert.equal(await main.$eval(`#devices li[data-id="${ids[1]}"]`, (li) => li.dataset.status), 'warning');
  assert.equal(await main.$eval('#modelname', (e) => e.textContent), 'QVR W200 Renamed');

  // An answering device: its groups load and the page shows their items.
  const statusRow = (text) => main.waitForFunction((want) => [...document.querySelectorAll('#details tr')]
    .some((r) => r.cells[0].textContent === 'Status' && r.cells[1].textContent === want), text, { timeout: 20000 });
  await main.evaluate(() => delete document.body.dataset.details);
  await main.click(`#devices li[data-id="${ids[0]}"]`);
  // Its own details: a read of the device selected before is not shown.
  await main.waitForSelector(`body[data-details="3"][data-details-id="${ids[0]}"]`, { timeout: 20000 });
  assert.equal(await main.$eval('#statuspane', (p) => p.dataset.refresh), 'true');
  assert.deepEqual(await main.$eval('#details tr', (r) => [...r.cells].map((c) => c.textContent)), ['Model', 'QL-100']);
  // Its toner levels as its supplies group wrote them.
  const toners = await main.$$eval('#supplies tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.deepEqual(toners, [['Black', '80%'], ['Cyan', '50%'], ['Magenta', '10%'], ['Yellow', '0%']]);
  // Order Supplies starts the supplies program for it.
  await main.click('#functions button[data-id="ORDER_SUPPLY"]');
  const launches = path.join(t.home, 'launches.log');
  const ordered = () => { try { return fs.readFileSync(launches, 'utf8'); } catch (e) { return ''; } };
  for (let i = 0; i < 200 && !ordered(); ++i) await t.sleep(50);
  assert.match(ordered(), /^Calder\.OrderSupplies\.exe\t\/m:QVR A100\t\/p:127\.\d+\.\d+\.\d+\n$/, ordered());
  await t.screenshot(main, 'home-answering');
  // Its details' status is read anew off the window's thread once the status line showed it, and
  // again when the device's status changes.
  await main.waitForFunction(() => document.getElementById('statusword').textContent !== '', null,
    { timeout: 20000 });
  await statusRow(await main.$eval('#statusword', (e) => e.textContent));
  t.program.write('jam\n');
  await main.waitForFunction(() => document.getElementById('statusword').textContent === 'Error', null,
    { timeout: 20000 });
  await statusRow('Error');

  // The silent device: the page refresh marks the page disconnected.
  await main.click(`#devices li[data-id="${ids[2]}"]`);
  await main.waitForSelector('#statuspane[data-state="disconnected"]', { timeout: 20000 });
  assert.equal(await main.$eval('#statuspane', (p) => p.dataset.refresh), 'true');
  assert.equal(await ev(main, 'WexHomeCodeCntrl', 'page_refresh'), 'true');
  // The function pane: the direct functions, then the home function; all off for the silent device.
  const fns = await main.$$eval('#functions button', (l) => l.map((b) => [b.dataset.type, b.dataset.id, b.disabled]));
  assert.deepEqual(fns, [['direct', 'DF_SCAN', true], ['direct', 'DF_FAX', true], ['common', 'ORDER_SUPPLY', false]]);
  assert.equal(await main.$eval('#functionpane', (p) => p.dataset.states), ';DF_SCAN;DF_FAX;;;BRISKO_OFF;#');
  const xml = await ev(main, 'functionpane', 'loadfunctions');
  assert.match(xml, /^<functions><fn id="DF_SCAN" [^>]*type="direct"[^>]*\/><fn id="DF_FAX" [^>]*\/><fn id="ORDER_SUPPLY" name="Order Supplies" text="Order Supplies" imgsrc="..\/images\/bottommenu_icon_order.png" type="common" data="ORDER_SUPPLY" useradded="0"\/><\/functions>$/);
  await t.screenshot(main, 'home');

  // Ctrl+C reaches the page, Ctrl+P, Ctrl+V and F5 are stopped before it; the page is not reloaded.
  await main.evaluate(() => {
    window.keptMark = 1;
    window.keys = [];
    window.addEventListener('keydown', (e) => window.keys.push(e.key + ':' + e.defaultPrevented));
  });
  for (const k of ['Control+c', 'Control+p', 'Control+v', 'F5']) await main.keyboard.press(k);
  assert.deepEqual(await main.evaluate(() => window.keys.filter((k) => !k.startsWith('Control:'))), ['c:false']);
  const menu = await main.evaluate(() => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(menu, true);

  // The printer web page link opens the selected device's web page with the desktop's opener; the
  // page stays.
  const url = main.url();
  await main.click(`#devices li[data-id="${ids[0]}"]`);
  await main.waitForSelector('#webpage:not([hidden])', { timeout: 20000 });
  const before = ordered().split('\n').filter(Boolean).length;
  await main.click('#elsewhere');
  await main.waitForFunction(() => document.body.dataset.webpage !== undefined, null, { timeout: 20000 });
  assert.equal(await main.evaluate(() => document.body.dataset.webpage), 'true');
  // The opener runs beside the program: its line comes once it started.
  for (let i = 0; i < 200 && ordered().split('\n').filter(Boolean).length <= before; ++i) await t.sleep(50);
  const opened = ordered().split('\n').filter(Boolean);
  assert.equal(opened.length, before + 1, ordered());
  assert.match(opened[before], /^xdg-open\thttp:\/\/127\.\d+\.\d+\.\d+\/$/);
  assert.equal(main.url(), url);
  assert.equal(await main.evaluate(() => window.keptMark), 1);

  // The frame's place is kept across a restart.
  t.program.write('move 120 80\n');
  await line(/moved/);
  t.program.write('restart\n');
  const pos = await line(/position (\d+) (\d+)\n[^]*position (\d+) (\d+)/);
  assert.deepEqual([pos[3], pos[4]], ['120', '80']);
  await t.waitForView('main', (u) => u.endsWith('/wexhomeui.htm'));
  const again = await t.open('main');
  await again.waitForSelector('body[data-loaded="1"]', { timeout: 30000 });
  assert.equal(await again.$$eval('#devices li', (l) => l.length), 3);
}
