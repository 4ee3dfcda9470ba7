// The user-based address book in Chromium against the simulated device: load the book, add an
// individual and a group through the popups, save; the device holds them and a reload shows them.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const ready = (test) => page.waitForFunction(test || (() => document.body && document.body.dataset.ready === '1'),
    null, { timeout: 20000 });
  const output = () => t.program.output();
  // Clicks and waits for the list page the event leads to, until `test` holds on it.
  const clickAndWait = async (selector, test) => {
    await page.evaluate(() => { window.before = true; });
    await page.click(selector);
    await page.waitForFunction((src) => !window.before && document.body && document.body.dataset.ready === '1' &&
      (!src || new Function('return ' + src)()), test || '', { timeout: 20000 });
  };
  await ready();
  assert.equal(await page.getAttribute('body', 'data-view'), 'userindividual');

  // Load: the empty book shows the empty-list row.
  await clickAndWait('#load', "document.querySelector('tr.empty')");

  // Add an individual through its popup.
  await page.evaluate(() => { window.before = true; });
  await page.click('#add');
  const popupUrl = await t.waitForView('popup:addressbook_popup_add_individual');
  const popup = await t.context.newPage();
  await popup.goto(popupUrl);
  await popup.waitForFunction(() => document.body && document.body.dataset.ready === '1');
  // The fields hold what the device holds: a longer name is not taken by the field.
  assert.deepEqual(await popup.$$eval('input', (l) => l.map((e) => e.id + '=' + e.maxLength)),
    ['name=20', 'number=40', 'email=64']);
  await popup.fill('#name', 'Anne');
  await popup.type('#name', 'x'.repeat(20));
  assert.equal((await popup.inputValue('#name')).length, 20);
  await popup.fill('#name', 'Anne');
  await popup.fill('#number', '0123');
  // An address whose domain holds a hyphen and a sub-domain is a valid one.
  await popup.fill('#email', 'anne@mail.my-firm.com');
  await t.screenshot(popup, 'addressbook-add-individual');
  await popup.click('#ok');
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1' && document.querySelector('tr.entry .name') &&
    document.querySelector('tr.entry .name').textContent === 'Anne');

  // Add a fax group with Anne through the group popup.
  await page.selectOption('#view', 'userfaxgroups');
  await ready(() => document.body && document.body.dataset.ready === '1' && document.body.dataset.view === 'faxgroups');
  await page.evaluate(() => { window.before = true; });
  await page.click('#add');
  const groupUrl = await t.waitForView('popup:addressbook_popup_add_group', (u) => u !== popupUrl);
  const group = await t.context.newPage();
  await group.goto(groupUrl);
  await group.waitForFunction(() => document.body && document.body.dataset.ready === '1');
  await group.fill('#name', 'Team');
  await group.check('.member[value="1"]');
  await group.click('#ok');
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1' && document.querySelector('tr.entry .name') &&
    document.querySelector('tr.entry .name').textContent === 'Team');

  // Save: the device holds both; the message tells so.
  await clickAndWait('#save');
  const end = Date.now() + 10000;
  while (!/stored: Anne\|/.test(output()) && Date.now() < end) await t.sleep(50);
  assert.match(output(), /stored: Anne\|(\|){7}Team\|/);
  assert.match(output(), /message: Changed settings are saved to device successfully/);

  // A reload reads the book back from the device.
  await ready(() => document.body && document.body.dataset.ready === '1');
  await clickAndWait('#reload', "document.querySelector('tr.entry .name') && " +
    "document.querySelector('tr.entry .name').textContent === 'Team'");
  await page.selectOption('#view', 'userindividual');
  await ready(() => document.body && document.body.dataset.ready === '1' && document.body.dataset.view === 'userindividual' &&
    document.querySelector('tr.entry .email') &&
    document.querySelector('tr.entry .email').textContent === 'anne@mail.my-firm.com');
  await t.screenshot(page, 'addressbook');
}
