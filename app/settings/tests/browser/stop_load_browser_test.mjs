// The device settings screen in Chromium against a device that never answers its document: the
// read waits behind the loading dialog, whose Stop ends the wait with the read still running; the
// screen then offers to read again, that read waits behind the dialog anew, and the stopped reads
// say nothing once the device's time-out ends them.
import { loadingDialogUp } from '../../../../testing/browser/loadingdialog.mjs';

export default async function (t) {
  const { assert } = t;
  const dialogUp = (n) => loadingDialogUp(t, 'DEVICESETTING_INFO_PROGRESS', n);
  const stopped = (n) => page.waitForFunction((n) => document.body && document.body.dataset.stopped === String(n) &&
    !document.getElementById('stopped').hidden && document.getElementById('loading').hidden, n, { timeout: 20000 });

  const page = await t.open('main');
  await dialogUp(1);
  const first = Date.now();
  t.program.write('stop\n');
  await stopped(1);
  await t.screenshot(page, 'stopped');

  await page.click('#readagain');
  await dialogUp(2);
  assert.equal(await page.evaluate(() => document.getElementById('loading').hidden), false);
  t.program.write('stop\n');
  await stopped(2);

  // The first read ends by the device's time-out (five seconds at most): nothing is told of it.
  await t.sleep(Math.max(0, first + 6000 - Date.now()));
  assert.doesNotMatch(t.program.output(), /message: /);
  assert.equal(await page.evaluate(() => document.body.dataset.stopped), '2');
}
