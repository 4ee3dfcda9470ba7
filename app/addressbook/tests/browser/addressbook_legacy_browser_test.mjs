// A legacy network phone book in Chromium against the simulated device: load the device's CSV,
// add a speed dial through the popup, save (posted as the device's CSV form) and read it back; then
// import the device's own form with rows left out: each row goes to the entry its number names.
import fs from 'node:fs';
import path from 'node:path';
import { listPage } from './list_page.mjs';

// The file the file browser hands to the import: S001, S003 and G001 left out.
export function setup(home) {
  fs.writeFileSync(path.join(home, 'home', 'import.csv'), 'QVR T100 Series,,\r\n\r\n' +
    'Index,Name,Tel Number/Group Number\r\nS000,Alice,T0123\r\nS002,Dora,T0555\r\nG002,Pair,Loc. No.<0><2>\r\n');
}

export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const { output, settled, mark, waitOutput } = listPage(t, page);
  await settled();
  assert.equal(await page.getAttribute('body', 'data-kind'), 'legacy');
  await mark();
  await page.click('#load');
  await settled('Alice');

  await mark();
  await page.click('#add');
  const popupUrl = await t.waitForView('popup:addressbook_popup_add_individual');
  const popup = await t.context.newPage();
  await popup.goto(popupUrl);
  await popup.waitForFunction(() => document.body && document.body.dataset.ready === '1');
  assert.equal(await popup.inputValue('#index'), '1');
  await popup.fill('#name', 'Carl');
  await popup.fill('#number', '0789');
  await popup.click('#ok');
  await settled('Alice|Carl');

  await mark();
  await page.click('#save');
  await settled('Alice|Carl');
  await waitOutput(/posted: /);
  assert.match(output(), /posted: QVR T100 Series,,\\r\\n\\r\\nIndex,Name,Tel Number\/Group Number\\r\\nS000,Alice,T0123\\r\\nS001,Carl,T0789\\r\\n/);
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  await t.screenshot(page, 'addressbook-legacy');

  // The import asks before it replaces the book, and the device gets every entry at its number.
  await mark();
  await page.click('#import');
  await settled('Alice|Dora');
  assert.match(output(), /message: All entries in the addressbook would be overwritten/);
  await waitOutput(/posted: [^\n]*Dora/);
  assert.match(output(), /posted: QVR T100 Series,,\\r\\n\\r\\nIndex,Name,Tel Number\/Group Number\\r\\n/);
  const posted = output().split('\n').filter((l) => l.startsWith('posted: ')).at(-1);
  assert.ok(posted.endsWith('S000,Alice,T0123\\r\\nS001,,T\\r\\nS002,Dora,T0555\\r\\nS003,,T\\r\\n' +
    'G001,,T\\r\\nG002,Pair,Loc. No.<0><2>\\r\\n'), posted);
  assert.match(output(), /message: Entries have been imported successfully/);
  await t.screenshot(page, 'addressbook-legacy-import');
}
