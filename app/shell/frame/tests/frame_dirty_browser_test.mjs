// Unsaved edits on the Device Settings screen of the main program are not left without a word:
// a tab of the screen or of the header, clicked over them, asks first; No stays with the edits,
// Yes leaves them; the same for an address book changed and not saved, whose entry Yes drops. The
// program answers its questions No, Yes in turn (QVR_BRIDGE_TEST_QUESTIONS).
export { setup } from './frame_settings_browser_test.mjs';

const question = 'messagebox: You will loose any modification. Do you want to continue ?';

export default async function (t) {
  const { assert } = t;
  const asked = () => t.program.output().split(question).length - 1;
  const header = await t.open('header');
  await header.waitForSelector('#tabs');
  await header.locator('#tabs .tab', { hasText: 'Device Settings' }).click();
  const url = await t.waitForView('main', (u) => u.endsWith('/DeviceSettings.htm'));
  const page = await t.context.newPage();
  await page.goto(url);
  const ready = (name) => page.waitForFunction((n) => document.body && document.body.dataset.page === n &&
    document.body.dataset.ready === '1', name, { timeout: 30000 });
  const askedOnce = async (before) => {
    const end = Date.now() + 10000;
    while (Date.now() < end && asked() === before) await t.sleep(50);
    assert.equal(asked(), before + 1, 'asked once:\n' + t.program.output());
  };
  await ready('MachineSettings');
  assert.equal(asked(), 0, 'nothing to ask without edits');

  // The screen's own tab: No keeps the page and the typed value, Yes leaves it.
  await page.fill('#s-SleepTimer', '20');
  await page.click('#tabs li[data-tab="CopySettings"]');
  await askedOnce(0);
  await t.sleep(500);
  assert.equal(await page.getAttribute('body', 'data-page'), 'MachineSettings');
  assert.equal(await page.inputValue('#s-SleepTimer'), '20');
  await t.screenshot(page, 'kept');
  await page.click('#tabs li[data-tab="CopySettings"]');
  await askedOnce(1);
  await ready('CopySettings');
  await page.click('#tabs li[data-tab="MachineSettings"]');
  await ready('MachineSettings');
  assert.equal(await page.inputValue('#s-SleepTimer'), '15');
  assert.equal(asked(), 2, 'nothing to ask without edits');

  // The address book: an entry added and not saved is asked about as well.
  await page.click('#tabs li[data-tab="AddressBook"]');
  const book = (test) => page.waitForFunction(test, null, { timeout: 30000 });
  await book(() => document.body && document.body.dataset.screen === 'AddressBook' && document.body.dataset.ready === '1');
  await page.evaluate(() => { window.before = true; });
  await page.click('#load');
  await book(() => !window.before && document.body && document.body.dataset.ready === '1' && document.querySelector('tr.empty'));
  await page.evaluate(() => { window.before = true; });
  await page.click('#add');
  const popup = await t.context.newPage();
  await popup.goto(await t.waitForView('popup:addressbook_popup_add_individual'));
  await popup.waitForFunction(() => document.body && document.body.dataset.ready === '1');
  await popup.fill('#name', 'Anne');
  await popup.fill('#number', '0123');
  await popup.click('#ok');
  await book(() => !window.before && document.body && document.body.dataset.ready === '1' &&
    document.querySelector('tr.entry .name') && document.querySelector('tr.entry .name').textContent === 'Anne');
  assert.equal(asked(), 2);
  await page.click('#tabs li[data-tab="CopySettings"]');
  await askedOnce(2);
  await t.sleep(500);
  assert.equal(await page.getAttribute('body', 'data-screen'), 'AddressBook');
  await page.click('#tabs li[data-tab="MachineSettings"]');
  await askedOnce(3);
  await ready('MachineSettings');
  // Yes left the entry: back on the address book it is gone, and leaving asks nothing.
  await page.click('#tabs li[data-tab="AddressBook"]');
  await book(() => document.body && document.body.dataset.screen === 'AddressBook' && document.body.dataset.ready === '1');
  assert.equal(await page.$('tr.entry'), null);
  await page.click('#tabs li[data-tab="MachineSettings"]');
  await ready('MachineSettings');
  assert.equal(asked(), 4);

  // The header's tab: the same question through the screen's answer.
  await page.fill('#s-SleepTimer', '20');
  const settings = t.readViews().main;
  await header.locator('#tabs .tab', { hasText: 'Detailed Information' }).click();
  await askedOnce(4);
  await t.sleep(500);
  assert.equal(t.readViews().main, settings);
  assert.equal(await page.inputValue('#s-SleepTimer'), '20');
  assert.equal(await header.getAttribute('#tabs .tab.selected', 'data-tab'), '2');
  await header.locator('#tabs .tab', { hasText: 'Detailed Information' }).click();
  await askedOnce(5);
  await t.waitForView('main', (u) => u !== settings);
}
