// A press on the panel of scripts/run's simulated device reaches the scan-to-PC program through the
// run's device-task server, which polls the device on the real clock. With scan to PC activated on
// PC Scan Settings (a profile added there through "Add...", whose name dialog takes the reply the
// run names, and "Browse..." of Save Location cancelled, both answered headless), a press asking
// for the application list sends the run's saved profiles to the device, and a press to scan with the
// first profile chosen on the panel saves the scan in the run's home: a PDF of the profile's pages,
// as many as its sides, each of the profile's size, resolution and colour (`pdfimages -list`); the
// same profile chosen in grey on the panel gives grey pages of that size. The run built nothing (the
// build is the tests') and installed no node packages.
//   node .ci/run-panel.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { sleep, startRun } from './scripts-run.mjs';

// The entry of the application list the device got, by its index: its settings by name.
const appEntry = (list, index) => {
  for (const entry of list.split(/<List>/).slice(1)) {
    const values = {};
    for (const m of entry.matchAll(/<(\w+) Value="([^"]*)"/g)) values[m[1]] = m[2];
    if (values.AppIndex === String(index)) return values;
  }
  return null;
};
// The pages a profile's settings give: sides, pixels wide and high, and the image colour
// pdfimages names. Sizes in inches as the scan program gives them to the scanner.
const sizes = { SIZE_A4: [8.27, 11.69], SIZE_A5: [5.83, 8.27], SIZE_LETTER: [8.5, 11.0], SIZE_LEGAL: [8.5, 14.0] };
const colours = { COLOR_TRUE: 'rgb', COLOR_256: 'rgb', COLOR_GRAY: 'gray', COLOR_MONO: 'gray' };
const expectedPages = (entry) => {
  const size = sizes[entry.ScanSize], colour = colours[entry.Color];
  const dpi = Number((/^DPI_(\d+)$/.exec(entry.Resolution) || [])[1]);
  if (!size || !colour || !dpi) throw new Error('the check knows no pages for the profile ' + JSON.stringify(entry));
  const sides = /^DUPLEX_(SHORT|LONG)EDGE$/.test(entry.DuplexScan) ? 2 : 1;
  return { sides, width: Math.round(size[0] * dpi), height: Math.round(size[1] * dpi), colour, dpi };
};
// The images of a PDF, one a page as the scan writes them: page, width, height, colour, x-ppi.
const pdfImages = (file) =>
  execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' }).split('\n').slice(2).filter((l) => l.trim())
    .map((l) => l.trim().split(/\s+/)).map((c) => ({ page: Number(c[0]), width: Number(c[3]), height: Number(c[4]), colour: c[5], ppi: Number(c[12]) }));
// What is wrong with the saved pages, empty when they are the profile's: SANE rounds the area to its
// millimetre steps, so a page may be a pixel or two off.
const pageFaults = (file, want) => {
  const images = pdfImages(file);
  const faults = [];
  if (images.length !== want.sides || new Set(images.map((i) => i.page)).size !== want.sides)
    faults.push(images.length + ' images on pages ' + images.map((i) => i.page).join(',') + ', not one on each of ' + want.sides);
  for (const i of images) {
    if (Math.abs(i.width - want.width) > 2 || Math.abs(i.height - want.height) > 2 || i.colour !== want.colour ||
        Math.abs(i.ppi - want.dpi) > 1)
      faults.push('page ' + i.page + ' is ' + i.width + ' x ' + i.height + ' ' + i.colour + ' at ' + i.ppi + ' ppi, not ' +
        want.width + ' x ' + want.height + ' ' + want.colour + ' at ' + want.dpi);
  }
  return faults;
};

process.env.QVR_BRIDGE_TEST_DIALOG_CMN_INPUT_DLG = 'Receipts';
const run = startRun('run-panel');
let faults = [];
let devsimSaid = () => '';
const started = Date.now();
const step = (what) => console.log('.ci/run-panel: ' + what + ' (' + Math.round((Date.now() - started) / 1000) + ' s)');
try {
  const context = await run.browser();
  step('the program runs');
  if (!/ninja: no work to do\./.test(run.output)) faults.push('scripts/run built something on a built tree');
  if (/browser tests:/.test(run.output)) faults.push('scripts/run installed the browser tests\' packages');
  const panel = /devsim's panel takes commands at (\S+)/.exec(run.output)[1];
  const work = path.dirname(panel);
  const devsim = () => fs.readFileSync(path.join(work, 'devsim.out'), 'utf8');
  // What the device's panel said, but for the lists it answered.
  devsimSaid = () => devsim().split('\n').filter((l) => /^devsim:/.test(l) && !/^devsim: list/.test(l)).join('\n');
  const header = await context.newPage();
  await header.goto(run.views().header);
  await header.waitForSelector('#tabs');

  let scan = await run.openTab(context, header, 'PC Scan Settings', 'pcscansettings.xml');
  await scan.waitForSelector('#profiles option', { timeout: 60000 });
  // "Add..." asks for the name in a dialog of the program's own, which takes the run's reply; the
  // page then shows the new profile.
  const reloaded = scan.waitForEvent('load', { timeout: 60000 });
  await scan.click('#add');
  await reloaded;
  await scan.waitForSelector('#profiles option', { timeout: 60000 });
  const names = await scan.$$eval('#profiles option', (os) => os.map((o) => o.textContent.trim()));
  if (!names.includes('Receipts')) throw new Error('"Add..." added no profile "Receipts": ' + names.join(', '));
  // "Browse..." of Save Location opens the folder dialog, cancelled: the popup still answers.
  const opened = scan.evaluate(() => new Promise((resolve) => {
    document.getElementById('savelocation').click();
    const wait = () => (document.body.dataset.savelocation !== undefined ? resolve() : setTimeout(wait, 100));
    wait();
  }));
  const popup = () => Object.keys(run.views()).find((v) => /^popup:.*savelocation/i.test(v));
  await run.until(popup, 'the Save Location popup', 60);
  const location = await context.newPage();
  await location.goto(run.views()[popup()]);
  await location.waitForSelector('#browse');
  const before = await location.inputValue('#saveto');
  await location.click('#browse');
  await run.until(() => /dialog: Select Folder/.test(run.output), 'the folder dialog', 30);
  if ((await location.inputValue('#saveto')) !== before) throw new Error('the cancelled folder dialog changed the folder');
  await location.click('#cancel');
  await opened;
  step('"Add..." and "Browse..." answered');

  if (await scan.isChecked('#scanactivation')) throw new Error('scan to PC is active before the run activated it');
  await scan.check('#scanactivation');
  await scan.waitForFunction(() => document.body && document.body.dataset.activation, null, { timeout: 60000 });
  const activation = await scan.evaluate(() => document.body.dataset.activation);
  if (activation !== 'TRUE') throw new Error('the scan-to-PC activation answered ' + activation);
  step('scan to PC activated');

  // The press for the list: the program sends the profiles, which the panel then lists.
  fs.writeFileSync(panel, 'press 01 00 00 00 00 00 00 00\n');
  await run.until(() => {
    fs.writeFileSync(panel, 'list\n');
    return /<S2PC_AppList>[\s\S]*<AppName Value="[^"]+"/.test(devsim());
  }, 'the application list on the panel', 60);
  step('the press sent the profiles to the device');
  const chosen = appEntry(/<S2PC_AppList>[\s\S]*<\/S2PC_AppList>/.exec(devsim())[0], 1);
  if (!chosen) throw new Error('the application list has no entry 1');
  // The first profile chosen on the panel and the press to scan: the scan is saved in its folder.
  fs.writeFileSync(panel, 'choose 1\n');
  fs.writeFileSync(panel, 'press\n');
  const saved = path.join(work, 'home', 'Documents');
  const scans = () => {
    const found = [];
    const walk = (d) => {
      for (const e of fs.existsSync(d) ? fs.readdirSync(d, { withFileTypes: true }) : [])
        e.isDirectory() ? walk(path.join(d, e.name)) : found.push(path.join(d, e.name));
    };
    walk(saved);
    return found.filter((f) => /\.pdf$/.test(f) && fs.statSync(f).size > 1000);
  };
  // The scan the press saved after the `before` scans, once the program wrote it whole as the
  // profile's pages.
  const savedScan = async (before, entry) => {
    await run.until(() => scans().length > before.length, 'the scan in ' + saved, 120);
    const pdf = scans().find((f) => !before.includes(f));
    step('the press saved ' + path.relative(work, pdf));
    const pages = expectedPages(entry);
    let wrong = [];
    try {
      await run.until(() => {
        try {
          wrong = pageFaults(pdf, pages);
        } catch (e) {
          wrong = ['pdfimages does not read it: ' + e.message];
        }
        return wrong.length === 0;
      }, 'the profile\'s pages in ' + path.basename(pdf), 30);
    } catch (e) {
      throw new Error('the scan ' + path.basename(pdf) + ' is not the profile\'s pages (' + JSON.stringify(entry) + '): ' + wrong.join('; '));
    }
    step('the scan holds ' + pages.sides + ' page(s) of ' + pages.width + ' x ' + pages.height + ' ' + pages.colour + ' at ' + pages.dpi + ' dpi');
    return pdf;
  };
  const first = await savedScan([], chosen);
  // The same profile in grey, chosen on the panel: grey pages of its size (skipped when the
  // profile is grey already).
  if (colours[chosen.Color] !== 'gray') {
    const grey = { ...chosen, Color: 'COLOR_GRAY' };
    fs.writeFileSync(panel, 'choose 1 Color=COLOR_GRAY\n');
    fs.writeFileSync(panel, 'press\n');
    await savedScan([first], grey);
  }
} catch (e) {
  faults.push(e.message + '\n--- the device ---\n' + devsimSaid());
} finally {
  faults = faults.concat(await run.end());
}
if (faults.length) console.error('.ci/run-panel: ' + faults.join('\n') + '\n--- scripts/run ---\n' + run.output);
process.exit(faults.length ? 1 : 0);
