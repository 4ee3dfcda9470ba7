// The popups plug-in in the main program: the preferences popup refuses a short advanced password
// and keeps the file, then saves a valid one protected and restarts the tray program with "/show";
// the about popup shows the build date converted; the e-mail preview shows the alert settings'
// texts as text; the address book's import opens the file browser, whose path reaches the import.
import fs from 'node:fs';
import path from 'node:path';

// A file's text, or null when it is missing.
function read(file) {
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
}

// Waits until the test holds, at most `seconds`.
async function until(t, test, what, seconds = 30) {
  for (let end = Date.now() + seconds * 1000; Date.now() < end; await t.sleep(50))
    if (test()) return;
  throw new Error('timed out waiting for ' + what);
}

// A new tab on the view's page once the program names it (a loaded machine may take a while).
async function open(t, view) {
  const page = await t.context.newPage();
  await page.goto(await t.waitForView(view, () => true, 30));
  return page;
}

// Opens a popup's page once the program names it, and waits for the page to be ready.
async function popup(t, id) {
  const page = await open(t, 'popup:' + id);
  await page.waitForFunction(() => document.body && document.body.dataset.ready === '1', null, { timeout: 20000 });
  return page;
}

export default async function (t) {
  const { assert } = t;
  const data = path.join(t.home, 'data', 'Calder', 'Wexley');
  const preferences = path.join(data, 'preferences.xml');
  const launches = path.join(t.home, 'launches.log');
  const header = await open(t, 'header');
  await header.waitForSelector('#links a[data-link="pref"]');

  // Preferences: a password of three characters is refused with the program's message.
  await header.click('#links a[data-link="pref"]');
  let prefs = await popup(t, 'userpreferences');
  assert.equal(await prefs.getAttribute('body', 'data-loaded'), '1');
  assert.ok((await prefs.textContent('#ostype')).length > 0);
  // The tray entries choose the menu's items only, as the page says.
  assert.equal(await prefs.textContent('#tray-note'),
    "The entries the tray icon's menu offers. A device's screen-print button prints whether or not its entry is shown.");
  const before = read(preferences);
  await prefs.check('#advanced-use');
  await prefs.fill('#advanced-userid', 'admin');
  await prefs.fill('#advanced-password', 'Q&<');
  await prefs.click('#save');
  await prefs.waitForFunction(() => document.body && document.body.dataset.saved === 'ERROR');
  assert.match(t.program.output(), /messagebox: Advanced Log-In Password should be atleast 4 characters long !/);
  assert.equal(read(preferences), before, 'a refused save leaves the file as it was');

  // A valid password and the advanced mode are saved, the password protected.
  await prefs.fill('#advanced-password', 'Qx&<9"z');
  await prefs.check('#usermode-advanced');
  await prefs.uncheck('#tray-alert_list');
  await t.screenshot(prefs, 'preferences');
  const started = (read(launches) || '').split('\n').length;
  await prefs.click('#save');
  await until(t, () => (read(preferences) || '').includes('<usermode>2</usermode>'), 'the saved preferences');
  const saved = read(preferences);
  assert.ok(!saved.includes('Qx&') && !saved.includes('Qx&amp;'), saved);
  assert.match(saved, /<advanced><use>1<\/use><userid>admin<\/userid><password>qvrenc1:[A-Za-z0-9+/=]+<\/password>/);
  await until(t, () => (read(launches) || '').split('\n').length > started, 'the tray program started again');
  assert.ok(read(launches).endsWith('Pennant.exe\t/show\n'), read(launches));

  // Shown again, the page gets the stored password only protected.
  await header.click('#links a[data-link="pref"]');
  prefs = await popup(t, 'userpreferences');
  assert.equal(await prefs.inputValue('#advanced-password'), '');
  assert.equal(await prefs.inputValue('#advanced-userid'), 'admin');
  assert.ok(await prefs.isChecked('#usermode-advanced'));
  const protectedText = await prefs.evaluate(() => window.external.OnEvent('userpreferences.advancedcredential', 'get', ''));
  assert.match(protectedText, /^<userid>admin<\/userid><password>qvrenc1:/);
  await prefs.click('#cancel');

  // About: the configured build date in the user's date format.
  await header.click('#links a[data-link="about"]');
  const about = await popup(t, 'qvrabout');
  assert.equal(await about.textContent('#version'), '0.1.0.0 (12/19/26)');
  assert.equal(await about.textContent('#product'), 'Calder Wexley');
  await t.screenshot(about, 'about');
  await about.click('#ok');

  // The e-mail preview, opened as the content dialog opens it.
  const main = await open(t, 'main');
  // The main view's screen settles first: the device details, or the no-information screen when
  // no device answers; page calls made while it navigates would lose their page.
  await main.waitForSelector('body#noinformation, body#detailedinfo[data-loaded="1"]', { timeout: 30000 });
  const previewShown = main.evaluate(() => window.external.OnEvent('alertsettings.preview', 'show', ''));
  const preview = await popup(t, 'AlertEmailPreview');
  assert.equal(await preview.textContent('#title'), 'Printer <alert> & more');
  assert.equal(await preview.textContent('#introduction'), 'First line\nSecond <b>line</b>');
  assert.equal(await preview.textContent('#conclusion'), 'Regards, the printer');
  await t.screenshot(preview, 'alertemailpreview');
  await preview.click('#close');
  assert.equal(await previewShown, 'closed');

  // The address book's import: its file browser page; the typed path goes back to the import, whose
  // path check names it.
  const imported = main.evaluate(() => window.external.OnEvent('DeviceSettingsMgr', 'AddressBook.ON_IMPORT_EXPORT', 'Import'));
  const browser = await popup(t, 'qvrfilebrowser');
  assert.equal(await browser.textContent('#title'), 'Import from file (CSV)');
  assert.equal(await browser.textContent('#open'), 'Import');
  assert.equal(await browser.textContent('#ctrl1txt'), '(.csv)');
  assert.ok(fs.existsSync(path.join(data, 'UIScripts', 'addressbookimport.xml')));
  const typed = path.join(t.home, 'home', 'book|1.csv');
  await browser.fill('#path', typed);
  await t.screenshot(browser, 'filebrowser');
  await browser.click('#open');
  await imported;
  assert.ok(t.program.output().includes('messagebox: ' + typed + ', The Path contains invalid character'),
    t.program.output());
}
