// The program scripts/run opens, driven in headless Chromium under the browser-test setting: the
// alert settings save with the device-task server's stand-in of the run, and the fax-to-PC settings
// (which the summary then shows) and the PC-scan activation register with the simulated device and
// that server. Then scripts/run is ended by its pid: every
// process it started ends with it, and nothing was written into the home folder it was given. Fails
// with the program's output when a tab does not say it saved or the run outlives itself.
//   node .ci/run-tabs.mjs
import { startRun } from './scripts-run.mjs';

const run = startRun('run-tabs');
let faults = [];
try {
  const context = await run.browser();
  const header = await context.newPage();
  await header.goto(run.views().header);
  await header.waitForSelector('#tabs');

  const alerts = await run.openTab(context, header, 'Alert Settings', 'alertsettings.xml');
  await alerts.check('#alerts-on');
  await alerts.check('#when-error');
  await alerts.click('#save');
  await run.until(() => /messagebox: Changed settings are saved successfully/.test(run.output), 'the alert settings to save', 60);
  // The next tab's page opens in a page of its own: this one leaves the view.
  await alerts.close();

  const fax = await run.openTab(context, header, 'Fax to PC Settings', 'pcfaxsettngs.xml');
  await fax.check('#receiving-on');
  await fax.click('#save');
  await run.until(() => /messagebox: Fax to PC Settings have been saved successfully\./.test(run.output), 'the fax-to-PC settings to save', 60);
  await fax.close();

  // Scan to PC activated for the device: its account dialog is answered under the setting.
  const scan = await run.openTab(context, header, 'PC Scan Settings', 'pcscansettings.xml');
  // The summary's fax column of the device, whose capability document offers fax to PC: the
  // settings saved above.
  const summary = await scan.evaluate(() => window.external.OnEvent('pcfaxsettings.summary', 'get', ''));
  if (summary !== '[Yes]') throw new Error('the summary\'s fax to PC of the device is ' + summary);
  await scan.waitForSelector('#profiles option', { timeout: 60000 });
  if (await scan.isChecked('#scanactivation')) throw new Error('scan to PC is active before the run activated it');
  await scan.check('#scanactivation');
  await scan.waitForFunction(() => document.body && document.body.dataset.activation, null, { timeout: 60000 });
  const activation = await scan.evaluate(() => document.body.dataset.activation);
  if (activation !== 'TRUE') throw new Error('the scan-to-PC activation answered ' + activation);
  await run.until(() => /dialog: Account Information for Scan/.test(run.output), 'the scan account dialog', 60);
  console.log('.ci/run-tabs: the alert, fax-to-PC and PC-scan settings of scripts/run saved');
} catch (e) {
  faults.push(e.message);
} finally {
  faults = faults.concat(await run.end());
}
if (faults.length) console.error('.ci/run-tabs: ' + faults.join('\n') + '\n--- scripts/run ---\n' + run.output);
process.exit(faults.length ? 1 : 0);
