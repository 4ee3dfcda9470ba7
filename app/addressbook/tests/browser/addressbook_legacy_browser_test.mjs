// A legacy network phone book in Chromium against the simulated device: load the device's CSV,
// add a speed dial through the popup, save (posted as the device's CSV form) and read it back.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const output = () => t.program.output();
  const settled = (src) => page.waitForFunction((s) => !window.before && document.body &&
    document.body.dataset.ready === '1' && (!s || new Function('return ' + s)()), src || '', { timeout: 20000 });
  const mark = () => page.evaluate(() => { window.before = true; });
  const names = "Array.from(document.querySelectorAll('tr.entry .name')).map((e) => e.textContent).join(',')";
  await settled();
  assert.equal(await page.getAttribute('body', 'data-kind'), 'legacy');
  await mark();
  await page.click('#load');
  await settled(names + " === 'Alice'");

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
  await settled(names + " === 'Alice,Carl'");

  await mark();
  await page.click('#save');
  await settled(names + " === 'Alice,Carl'");
  const end = Date.now() + 10000;
  while (!/posted: /.test(output()) && Date.now() < end) await t.sleep(50);
  assert.match(output(), /posted: QVR T100 Series,,\\r\\n\\r\\nIndex,Name,Tel Number\/Group Number\\r\\nS000,Alice,T0123\\r\\nS001,Carl,T0789\\r\\n/);
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  await t.screenshot(page, 'addressbook-legacy');
}
