// A selected device that answers slowly: the detailed information's read waits behind the loading
// dialog, whose Stop ends the wait with the read still running; the page then offers to read
// again, and that read, once the device answers at once, shows the device's details.
import { loadingDialogUp } from '../../../../testing/browser/loadingdialog.mjs';

export default async function (t) {
  const { assert } = t;
  const dialogUp = (n) => loadingDialogUp(t, 'DETAIL_INFO_PROGRESS', n);
  const main = await t.open('main');
  await dialogUp(1);
  t.program.write('stop\n');
  await main.waitForFunction(() => document.body && document.body.dataset.stopped === '1' &&
    !document.getElementById('stopped').hidden, null, { timeout: 20000 });
  assert.equal(await main.textContent('#statustext'), 'Reading the device was stopped.');
  assert.equal(await main.$$eval('#supplies tbody tr', (rows) => rows.length), 0);
  await t.screenshot(main, 'stopped');

  t.program.write('fast\n');
  await main.click('#readagain');
  await dialogUp(2);
  await main.waitForFunction(() => document.body && document.body.dataset.loaded === '1', null, { timeout: 30000 });
  assert.ok(await main.isHidden('#stopped'));
  assert.ok((await main.$$eval('#supplies tbody tr', (rows) => rows.length)) > 0);
  assert.equal(await main.$$eval('#trays tbody tr', (rows) => rows.length), 3);
}
