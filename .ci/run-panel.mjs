// A press on the panel of scripts/run's simulated device reaches the scan-to-PC program through the
// run's device-task server, which polls the device on the real clock. With scan to PC activated on
// PC Scan Settings (a profile added there through "Add...", whose name dialog takes the reply the
// run names, and "Browse..." of Save Location cancelled, both answered headless), a press asking
// for the application list sends the run's saved profiles to the device, and a press to scan with the
// first profile chosen on the panel saves the scan in the run's home. The run built nothing (the
// build is the tests') and installed no node packages.
//   node .ci/run-panel.mjs
import fs from 'node:fs';
import path from 'node:path';
import { sleep, startRun } from './scripts-run.mjs';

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
  await scan.waitForFunction(() => document.body.dataset.activation, null, { timeout: 60000 });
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
  await run.until(() => scans().length > 0, 'the scan in ' + saved, 120);
  step('the press saved ' + path.relative(work, scans()[0]));
} catch (e) {
  faults.push(e.message + '\n--- the device ---\n' + devsimSaid());
} finally {
  faults = faults.concat(await run.end());
}
if (faults.length) console.error('.ci/run-panel: ' + faults.join('\n') + '\n--- scripts/run ---\n' + run.output);
process.exit(faults.length ? 1 : 0);
