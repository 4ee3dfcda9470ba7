// Import and export of the user-based book in Chromium through the file browser: a CSV file of the
// home goes into the book and onto the device, and the export writes the book to a file.
import fs from 'node:fs';
import path from 'node:path';
import { listPage } from './list_page.mjs';

const ROW24 = ','.repeat(24) + '\r\n';
const TAIL = ',,0,0,,,,,,0,0,0,,0,0,,,,,0,0,0\r\n';
const GROUP_TAIL = ','.repeat(22) + '\r\n';
const HEADER = 'Speed No,User Name,Fax,Email,SMB Address,SMB Port,SMB Anonymous,SMB ID,SMB Password,SMB Domain,' +
  'SMB Shared Folder,SMB File Prefix,SMB Filing Policy,SMB Folder Policy,SMB Folder Date,FTP Address,' +
  'FTP Port,FTP Anonymous,FTP ID,FTP Password,FTP Shared Folder,FTP File Prefix,FTP Filing Policy,' +
  'FTP Folder Policy,FTP Folder Date\r\n';
const INDIVIDUALS = '2,Bea,0456,bea@example.com' + TAIL + '5,"Cole, Jr",0789,' + TAIL;
const GROUPS = 'Fax Group Speed No,Group Name,Individual Speed No' + GROUP_TAIL + '1,Crew,2;5' + GROUP_TAIL;

// The file the file browser hands to the import.
export function setup(home) {
  fs.writeFileSync(path.join(home, 'home', 'import.csv'), 'QVR T100' + ROW24 + ROW24 + HEADER +
    INDIVIDUALS + ROW24 + GROUPS);
}

export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const { output, settled, mark, listed, waitOutput } = listPage(t, page);
  await settled();
  assert.equal(await page.getAttribute('body', 'data-view'), 'userindividual');

  // Nothing was loaded yet: there is no book to export, and no file is written.
  const exported = path.join(t.home, 'home', 'export.csv');
  await page.click('#export');
  await waitOutput(/message: Load the address book from the device before exporting it/);
  assert.equal(fs.existsSync(exported), false);
  assert.doesNotMatch(output(), /file browser: .*export\.csv/);

  // A file with rows the device cannot hold: nothing is imported, and the message names the first
  // refused row and how many there were.
  const importFile = path.join(t.home, 'home', 'import.csv');
  const good = fs.readFileSync(importFile);
  fs.writeFileSync(importFile, 'QVR T100' + ROW24 + ROW24 + HEADER + '2,Bea,0456,' + TAIL + '3,Al,,' + TAIL +
    '9,Zed,0111,' + TAIL + '4,"Dee\r\nDee",0222,' + TAIL);
  await page.click('#import');
  await waitOutput(/message: Unable to import from the file/);
  assert.match(output(), /message: Unable to import from the file ! *\nRow 5: the entry has neither a fax number nor an e-mail address\nRejected Rows: 3/);
  assert.doesNotMatch(output(), /stored: /);
  assert.equal(await listed(), '');
  fs.writeFileSync(importFile, good);

  // Import: the user confirms the overwrite, the page lists the file's entries, the device holds them.
  await mark();
  await page.click('#import');
  await settled('Bea|Cole, Jr');
  assert.match(output(), /file browser: .*\/home\/import\.csv/);
  assert.match(output(), /message: All entries in the addressbook would be overwritten/);
  await waitOutput(/stored: \|Bea\|\|\|Cole, Jr\|\|\|\|Crew\|/);
  assert.match(output(), /message: Entries have been imported successfully/);
  await page.selectOption('#view', 'userfaxgroups');
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.view === 'faxgroups' && document.querySelector('tr.entry .name') &&
    document.querySelector('tr.entry .name').textContent === 'Crew', null, { timeout: 20000 });
  await t.screenshot(page, 'addressbook-import');

  // An import the device does not take: the write's failure is told, the screen shows the imported
  // book, which a later Save sends.
  fs.writeFileSync(importFile, 'QVR T100' + ROW24 + ROW24 + HEADER + INDIVIDUALS + '7,Dee,0111,' + TAIL +
    ROW24 + GROUPS);
  await page.selectOption('#view', 'userindividual');
  await page.waitForFunction(() => document.body && document.body.dataset.view === 'userindividual' &&
    document.body.dataset.ready === '1', null, { timeout: 20000 });
  t.program.write('refuse-writes\n');
  await waitOutput(/device: refuse-writes/);
  await mark();
  await page.click('#import');
  await settled('Bea|Cole, Jr|Dee');
  await waitOutput(/message: Saving of Addressbook failed/);
  assert.match(output(), /The imported entries are kept: Save sends them to the device\./);
  assert.doesNotMatch(output(), /Only files exported/);
  t.program.write('take-writes\n');
  await waitOutput(/device: take-writes/);
  await mark();
  await page.click('#save');
  await settled('Bea|Cole, Jr|Dee');
  await waitOutput(/stored: \|Bea\|\|\|Cole, Jr\|\|Dee\|/);
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  await t.screenshot(page, 'addressbook-import-unsaved');

  // Export: the file holds the imported book, and nothing after it.
  await mark();
  await page.click('#export');
  await waitOutput(/opened: .*\/home\/export\.csv/);
  assert.match(output(), /message: Entries have been exported successfully/);
  const text = fs.readFileSync(exported, 'latin1');
  assert.ok(text.startsWith('QVR T100'), text.slice(0, 40));
  assert.ok(text.includes('\r\n' + HEADER + INDIVIDUALS + '7,Dee,0111,' + TAIL), text);
  assert.ok(text.includes(GROUPS), text);
  assert.ok(!text.includes('\0'), 'no zero byte in the file');
  assert.ok(text.endsWith('\r\n'), JSON.stringify(text.slice(-10)));
}
