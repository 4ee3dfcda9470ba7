// The user-based address book in Chromium against the simulated device: load the book, add an
// individual and a group through the popups, save; the device holds them and a reload shows them.
// Then an entry and a group are changed in place and the group's members in its popup, the list is
// sorted by name and by index, and the saved changes come back with a reload.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  const ready = (test) => page.waitForFunction(test || (() => document.body && document.body.dataset.ready === '1'),
    null, { timeout: 20000 });
  const output = () => t.program.output();
  // Clicks and waits for the list page the event leads to, until it shows `want` when given: the
  // empty-list row ({ empty: true }), or a first entry of that name (and number). The page's policy
  // allows no code from strings, so the wait is a function, never a text evaluated there.
  const clickAndWait = async (selector, want) => {
    await page.evaluate(() => { window.before = true; });
    await page.click(selector);
    await page.waitForFunction((w) => {
      if (window.before || !document.body || document.body.dataset.ready !== '1') return false;
      if (!w) return true;
      if (w.empty) return !!document.querySelector('tr.empty');
      const name = document.querySelector('tr.entry .name');
      const number = document.querySelector('tr.entry .number');
      return !!name && name.textContent === w.name && (w.number === undefined || (!!number && number.textContent === w.number));
    }, want || null, { timeout: 20000 });
  };
  await ready();
  assert.equal(await page.getAttribute('body', 'data-view'), 'userindividual');
  // Before Load the list says the book has not been read, not that it is empty.
  assert.match(await page.textContent('tr.empty'), /has not been read from the device yet/);

  // Load: the empty book shows the empty-list row.
  await clickAndWait('#load', { empty: true });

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
  // The device counts bytes: 30 accented letters and "@x.com" are 36 characters but 66 bytes.
  await popup.fill('#email', '\u00e9'.repeat(30) + '@x.com');
  await popup.click('#ok');
  await popup.waitForFunction(() => /^E-mail: the device holds 64 bytes, this text has 66/.test(
    document.getElementById('status').textContent), null, { timeout: 10000 });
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
  assert.equal(await group.getAttribute('#name', 'maxlength'), '20');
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
  await clickAndWait('#reload', { name: 'Team' });
  await page.selectOption('#view', 'userindividual');
  await ready(() => document.body && document.body.dataset.ready === '1' && document.body.dataset.view === 'userindividual' &&
    document.querySelector('tr.entry .email') &&
    document.querySelector('tr.entry .email').textContent === 'anne@mail.my-firm.com');
  await t.screenshot(page, 'addressbook');

  // A second individual through the popup.
  await page.evaluate(() => { window.before = true; });
  await page.click('#add');
  const secondUrl = await t.waitForView('popup:addressbook_popup_add_individual');
  const second = await t.context.newPage();
  await second.goto(secondUrl);
  await second.waitForFunction(() => document.body && document.body.dataset.ready === '1' &&
    document.querySelector('#index').value === '2');
  await second.fill('#name', 'Aaron');
  await second.fill('#number', '0456');
  await second.click('#ok');
  const rows = () => page.$$eval('tr.entry', (l) => l.map((r) => r.querySelector('.index').textContent + ':' +
    r.querySelector('.name').textContent));
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1' &&
    document.querySelectorAll('tr.entry').length === 2);

  // Anne changed in place: the row shows what the book took.
  const anne = 'tr.entry[data-index="1"]';
  await page.click(anne + ' .edit');
  await page.fill(anne + ' .field-name', 'Anna');
  await page.fill(anne + ' .field-number', '0999');
  await page.click(anne + ' .edit');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'true', null, { timeout: 10000 });
  assert.equal(await page.textContent(anne + ' .name'), 'Anna');
  assert.equal(await page.textContent(anne + ' .number'), '0999');

  // Sorted by name, then by index again.
  await page.evaluate(() => { window.before = true; });
  await page.selectOption('#sort', 'Name');
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1');
  assert.deepEqual(await rows(), ['2:Aaron', '1:Anna']);
  assert.equal(await page.inputValue('#sort'), 'Name');
  await page.evaluate(() => { window.before = true; });
  await page.selectOption('#sort', 'Index');
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1');
  assert.deepEqual(await rows(), ['1:Anna', '2:Aaron']);

  // The group renamed in place, and Aaron made a member in its popup.
  await page.evaluate(() => { window.before = true; });
  await page.selectOption('#view', 'userfaxgroups');
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.view === 'faxgroups');
  const team = 'tr.entry[data-index="1"]';
  await page.click(team + ' .edit');
  await page.fill(team + ' .field-name', 'Crew');
  await page.click(team + ' .edit');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'true', null, { timeout: 10000 });
  assert.equal(await page.textContent(team + ' .name'), 'Crew');
  await page.evaluate(() => { window.before = true; });
  await page.click(team + ' .members');
  const membersUrl = await t.waitForView('popup:addressbook_popup_add_group');
  const members = await t.context.newPage();
  await members.goto(membersUrl);
  await members.waitForFunction(() => document.body && document.body.dataset.ready === '1' &&
    document.querySelector('#name').value === 'Crew');
  assert.equal(await members.isChecked('.member[value="1"]'), true);
  await members.check('.member[value="2"]');
  await members.click('#ok');
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1' &&
    document.querySelector('tr.entry .number') && document.querySelector('tr.entry .number').textContent === '2');

  // Saved and read back.
  await clickAndWait('#save');
  const saved = Date.now() + 10000;
  while (!/stored: Anna\|Aaron\|/.test(output()) && Date.now() < saved) await t.sleep(50);
  assert.match(output(), /stored: Anna\|Aaron\|(\|){6}Crew\|/);
  await clickAndWait('#reload', { name: 'Crew', number: '2' });
  await page.evaluate(() => { window.before = true; });
  await page.selectOption('#view', 'userindividual');
  await ready(() => !window.before && document.body && document.body.dataset.ready === '1' &&
    document.body.dataset.view === 'userindividual');
  assert.deepEqual(await rows(), ['1:Anna', '2:Aaron']);
  assert.equal(await page.textContent(anne + ' .number'), '0999');
  await t.screenshot(page, 'addressbook-edited');
}
