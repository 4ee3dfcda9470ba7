// A legacy network phone book in Chromium against the simulated device: load the device's CSV,
// add a speed dial through the popup, save (posted as the device's CSV form) and read it back.
import { listPage } from './list_page.mjs';

export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const { output, settled, mark, names, waitOutput } = listPage(t, page);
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
  await settled(names + " === 'Alice|Carl'");

  await mark();
  await page.click('#save');
  await settled(names + " === 'Alice|Carl'");
  await waitOutput(/posted: /);
  assert.match(output(), /posted: QVR T100 Series,,\\r\\n\\r\\nIndex,Name,Tel Number\/Group Number\\r\\nS000,Alice,T0123\\r\\nS001,Carl,T0789\\r\\n/);
  assert.match(output(), /message: Changed settings are saved to device successfully/);
  await t.screenshot(page, 'addressbook-legacy');
}
