// The supplies program in Chromium: the answering devices by name (each row with its address), the
// silent one after them as not answering, the
// levels of bytes 4 to 7, the pictures (the USB device's from the background fetch), the command
// line's model and port choosing the USB device,
// the emptiest toner first, a selection redrawing toners, picture and link (with the user's
// language; a script in the device's document is no link), the link opening in a new window, and the
// silent device chosen: no link, and the page says why.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('popup:OrderSupplies');
  await page.waitForSelector('#devicelist option');
  // Each row: the saved name, its address (the USB device's port), then whether it answers.
  const rows = () => page.$$eval('#devicelist option', (o) => o.map((e) => e.textContent));
  const names = async () => (await rows()).map((text) => text.replace(/ – \S+/, ''));
  const levels = () => page.$$eval('#toners .level', (c) => c.map((e) => e.textContent));
  assert.deepEqual(await names(), ['Lab', 'x200usb', 'Gone (not answering)']);
  const shown = await rows();
  assert.ok(/^Lab – 127\.0\.0\.\d+$/.test(shown[0]), shown[0]);
  assert.ok(/^x200usb – USB\d{3}$/.test(shown[1]), shown[1]);
  assert.ok(/^Gone – 127\.0\.0\.\d+ \(not answering\)$/.test(shown[2]), shown[2]);

  // "/m:" and "/p:" reach the page; the port chooses the USB device, whose levels then show.
  await page.waitForFunction(() => document.body && document.body.dataset.asked !== undefined);
  const asked = await page.evaluate(() => document.body.dataset.asked);
  assert.ok(/^X100\|USB\d{3}$/.test(asked), 'selectDevice was asked ' + asked);
  await page.waitForFunction(() => document.querySelector('#toners .level') &&
    document.querySelector('#toners .level').textContent === '5');
  assert.deepEqual(await levels(), ['5', '34', '56', '78']);
  assert.equal(await page.$eval('#devicelist', (l) => l.options[l.selectedIndex].dataset.savedname), 'x200usb');
  // Its document's link is a script: the page offers the OEM's web address in its place.
  assert.equal(await page.getAttribute('#order', 'href'), 'https://supplies.calder.example/order');
  // Its picture comes in the background and reaches the page.
  await page.waitForFunction(() => /\/IMG_DB\/USB\d{3}\.gif$/.test(document.body && document.body.dataset.updated || ''),
    null, { timeout: 20000 });
  // Whether the page redrew before or after the picture came, it shows the device's own picture.
  await page.waitForFunction(() => {
    const img = document.getElementById('picture');
    return img && img.dataset.path === document.body.dataset.updated && !img.dataset.fallback &&
      img.complete && img.naturalWidth > 0;
  }, null, { timeout: 10000 });

  // The network device by the model name: its levels, picture and link with the language filled in.
  const reloads = () => page.evaluate(() => Number(document.body.dataset.reloads || 0));
  let before = await reloads();
  assert.equal(await page.evaluate(() => selectDevice('X100', '')), true);
  await page.waitForFunction((n) => Number(document.body && document.body.dataset.reloads || 0) > n, before);
  assert.deepEqual(await levels(), ['10', '20', '30', '40']);
  assert.deepEqual(await page.$$eval('#toners th', (c) => c.map((e) => e.textContent)),
    ['Black', 'Cyan', 'Magenta', 'Yellow']);
  assert.equal(await page.getAttribute('#order', 'href'), 'https://shop.example/english/toner');
  assert.ok(await page.$eval('#picture', (img) => img.decode().then(() => img.naturalWidth > 0, () => false)),
    'the picture did not load: ' + await page.getAttribute('#picture', 'src'));
  await t.screenshot(page, 'ordersupplies', { clip: { x: 0, y: 0, width: 560, height: 380 } });

  // Emptiest toner first: the USB device's 5 before the network device's 10.
  before = await reloads();
  await page.click('#sorttoner');
  await page.waitForFunction((n) => Number(document.body && document.body.dataset.reloads || 0) > n, before);
  assert.deepEqual(await names(), ['x200usb', 'Lab', 'Gone (not answering)']);
  before = await reloads();
  await page.click('#sortname');
  await page.waitForFunction((n) => Number(document.body && document.body.dataset.reloads || 0) > n, before);
  assert.deepEqual(await names(), ['Lab', 'x200usb', 'Gone (not answering)']);

  // The order link opens in a new window.
  await t.context.route('https://shop.example/**', (route) => route.fulfill({ status: 200, body: 'shop' }));
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#order')]);
  await popup.waitForLoadState();
  assert.equal(popup.url(), 'https://shop.example/english/toner');
  await popup.close();

  // The silent device chosen after it: no toners and no link of the device before, and the reason.
  before = await reloads();
  await page.selectOption('#devicelist', { label: shown[2] });
  await page.waitForFunction((n) => Number(document.body && document.body.dataset.reloads || 0) > n, before, { timeout: 30000 });
  assert.deepEqual(await levels(), []);
  assert.equal(await page.getAttribute('#order', 'href'), null);
  assert.equal(await page.getAttribute('#order', 'aria-disabled'), 'true');
  assert.equal(await page.textContent('#unreadable'),
    'The supplies of this printer cannot be read now, so there is no order link for it.');
  await t.screenshot(page, 'ordersupplies-unreadable', { clip: { x: 0, y: 0, width: 560, height: 380 } });
}
