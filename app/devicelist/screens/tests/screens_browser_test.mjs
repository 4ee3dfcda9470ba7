// The no-information, link-to-program and job accounting pages in Chromium: their documents as
// the stylesheets show them, the link button reaching the program, and a job accounting log-in.
import fs from 'node:fs';

export default async function (t) {
  const { assert } = t;
  const boxes = t.env.QVR_TEST_BOXES;
  const shown = () => (fs.existsSync(boxes) ? fs.readFileSync(boxes, 'utf8') : '');
  const main = await t.open('main');
  await main.waitForSelector('#quota');
  const call = (...args) => main.evaluate((a) => window.external.OnEvent(...a), args);

  // Job accounting: the first page has every cell "Not Available".
  const cells = () => main.$$eval('#quota tr.row', (rows) => rows.map((r) =>
    [...r.querySelectorAll('td')].map((c) => c.textContent).join('|')));
  assert.deepEqual(await cells(), ['Print (Color)|Not Available|Not Available',
    'Print (Mono)|Not Available|Not Available', 'Copy (Color)|Not Available|Not Available',
    'Copy (Mono)|Not Available|Not Available', 'Scan|Not Available|Not Available', 'Fax|Not Available|Not Available']);
  await t.screenshot(main, 'jobaccounting-first');
  await main.fill('#userid', 'ann');
  await main.fill('#password', 'abc');
  await main.click('#getquota');
  for (let i = 0; i < 50 && !shown().includes('Password'); ++i) await t.sleep(100);
  assert.equal(shown(), '48 Password should be more than 3 characters\n');
  await main.fill('#password', 'pass-word-9');
  await main.click('#getquota');
  await main.waitForFunction(() => document.querySelector('#quota tr.row td.aquota').textContent === '100',
    null, { timeout: 15000 });
  assert.deepEqual((await cells()).slice(0, 4), ['Print (Color)|100|70', 'Print (Mono)|Unlimited|    -    ',
    'Copy (Color)|Unlimited|    -    ', 'Copy (Mono)|50|45']);
  assert.equal(await main.inputValue('#password'), '');
  const document = await call('screenstest.file', 'jobaccounting.xml', '');
  assert.match(document, /CURRENT="ann"/);
  assert.ok(!document.includes('pass-word-9'), 'the password reached the page document');
  await t.screenshot(main, 'jobaccounting-quota');

  // No information: the title, markup characters kept as text.
  await call('screenstest.open', 'noinfo', '<navigateparams><title>Device &lt;Settings&gt;</title></navigateparams>');
  const noinfo = await t.open('popup:screen');
  await noinfo.waitForSelector('#title');
  assert.equal(await noinfo.textContent('#title'), 'Device <Settings>');
  await t.screenshot(noinfo, 'noinformation');
  await noinfo.close();

  // Link to program: the button runs the actions through the program.
  const actions = '<actions><actioninfo><action type="NoSuchAction"/></actioninfo></actions>';
  await call('screenstest.open', 'linktoprogram',
    '<navigateparams><title>Tool</title><content>Start the tool.</content>' + actions + '</navigateparams>');
  const link = await t.open('popup:screen');
  await link.waitForSelector('#linkbtn');
  assert.equal(await link.textContent('#linkbtn'), 'Link To Program');
  assert.equal(await link.textContent('#content'), 'Start the tool.');
  assert.equal(await link.evaluate(() => linkButtonClick()), '');
  await t.screenshot(link, 'linktoprogram');
}
