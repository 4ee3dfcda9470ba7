// The eco page's custom popup against the simulated device of the README, whose eco simulator
// carries its values as attributes: the popup shows them, Reset shows the device's values again,
// Escape and Cancel close it with nothing kept, OK with no change keeps nothing, OK closes it and
// the page's save sends the changed value in the device's own form. The popup is a view of its own:
// Reset reloads it by the popup's own permission.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 20000 });
  await page.click('li[data-tab="EcoSettings"]');
  await page.waitForFunction(() => document.body && document.body.dataset.page === 'EcoSettings' &&
    document.body.dataset.ready === '1', null, { timeout: 20000 });

  // Opens the popup by its button; the page's status then tells how it was closed.
  const open = async () => {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.click('#custom');
    const end = Date.now() + 20000;
    for (;;) {
      const url = await t.waitForView('popup:EcoCustomSettings');
      const p = await t.context.newPage();
      try {
        await p.goto(url);
        await p.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 5000 });
        return p;
      } catch (e) {
        await p.close();
        if (Date.now() > end) throw e;
      }
    }
  };
  const closedAs = async (answer) => {
    await page.waitForFunction((a) => document.getElementById('status').textContent === a, answer, { timeout: 20000 });
  };

  // The device's values, each a setting of its own.
  let popup = await open();
  assert.equal(await popup.inputValue('#s-TonerSave'), 'OFF');
  assert.equal(await popup.inputValue('#s-Duplex'), 'OFF');
  await t.screenshot(popup, 'eco-custom');

  // Reset: the popup shown anew with the device's values.
  await popup.selectOption('#s-TonerSave', 'ON');
  await popup.evaluate(() => { window.beforeReset = 1; });
  await popup.click('#reset');
  await popup.waitForFunction(() => window.beforeReset === undefined && document.body &&
    document.body.dataset.ready === '1', null, { timeout: 20000 });
  assert.equal(await popup.inputValue('#s-TonerSave'), 'OFF');

  // Escape closes it as Cancel does.
  await popup.selectOption('#s-TonerSave', 'ON');
  await popup.keyboard.press('Escape');
  await closedAs('FALSE');
  await popup.close();

  popup = await open();
  assert.equal(await popup.inputValue('#s-TonerSave'), 'OFF');
  await popup.click('#cancel');
  await closedAs('FALSE');
  await popup.close();

  // OK with nothing changed keeps nothing, and the page's Save then sends nothing.
  popup = await open();
  await popup.click('#ok');
  await closedAs('FALSE');
  await popup.close();
  await page.click('#save');
  await closedAs('No setting was changed.');
  assert.doesNotMatch(t.program.output(), /saved: /);

  // OK keeps the value; the page's save sends it, and only it, as the device carries it.
  popup = await open();
  await popup.selectOption('#s-TonerSave', 'ON');
  await popup.click('#ok');
  await closedAs('TRUE');
  await popup.close();
  await page.click('#save');
  const end = Date.now() + 15000;
  while (Date.now() < end && !/saved: /.test(t.program.output()))
    await t.sleep(100);
  assert.match(t.program.output(),
    /saved: .*<Eco><EcoSimulator><Toner><TonerSave CURRENT="ON"\/><\/Toner><\/EcoSimulator><\/Eco>/);
  // Told saved, the device holds the value: the popup shows it after the page is read again.
  const told = Date.now() + 15000;
  while (Date.now() < told && !/message: Changed settings are saved to device successfully/.test(t.program.output()))
    await t.sleep(100);
  assert.match(t.program.output(), /message: Changed settings are saved to device successfully/);
  await page.waitForFunction(() => document.body && document.body.dataset.page === 'EcoSettings' &&
    document.body.dataset.ready === '1', null, { timeout: 20000 });
  popup = await open();
  assert.equal(await popup.inputValue('#s-TonerSave'), 'ON');
  await popup.click('#cancel');
  await popup.close();
}
