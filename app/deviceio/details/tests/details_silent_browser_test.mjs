// A selected device that does not answer: the detailed-information screen gives way to the
// no-information screen as soon as the first group finds no answer, not after every group has
// waited out the device.
export default async function (t) {
  const { assert } = t;
  const main = await t.open('main');
  const started = Date.now();
  await main.waitForSelector('body#noinformation', { timeout: 30000 });
  console.log(`no-information screen after ${((Date.now() - started) / 1000).toFixed(1)} s`);
  assert.equal(await main.$eval('#title', (h) => h.textContent), 'Detailed Information');
  assert.equal(await main.$eval('#message', (p) => p.textContent), 'No information is available.');
  await t.screenshot(main, 'no-information', { fullPage: true });
}
