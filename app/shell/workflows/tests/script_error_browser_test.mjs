// Page script errors in Chromium reach the script error log: a snapshot of the page folder, a
// record in Errors.xml and the box naming the log folder; the special-character question.
import fs from 'node:fs';
import path from 'node:path';

// The first folder named `name` below `root`.
function findFolder(root, name) {
  for (const entry of fs.readdirSync(root, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const p = path.join(root, entry.name);
    if (entry.name === name) return p;
    const below = findFolder(p, name);
    if (below) return below;
  }
  return null;
}

export default async function (t) {
  const { assert } = t;
  const boxes = t.env.QVR_TEST_BOXES;
  const page = await t.open('main');
  await page.waitForSelector('#marker');
  await t.screenshot(page, 'script-error-page');
  await page.click('#fail');
  // The program's hook makes the file before it writes the box's line: the line is whole at its end.
  const shownBoxes = () => (fs.existsSync(boxes) ? fs.readFileSync(boxes, 'utf8') : '');
  for (let i = 0; i < 100 && !shownBoxes().endsWith('\n'); ++i) await t.sleep(100);
  const shown = shownBoxes();
  assert.ok(shown.endsWith('\n'), 'no message box was shown');

  const log = findFolder(t.env.XDG_DATA_HOME, 'scriptLog');
  assert.ok(log, 'no scriptLog folder');
  assert.equal(shown, '16 A error has occured. Wex may or may not work as intended.A log has been taken at ' +
    'the following location:\n ' + log + '\n');
  const errors = fs.readFileSync(path.join(log, 'Errors.xml'), 'utf8');
  const records = errors.match(/<error>[\s\S]*?<\/error>/g) || [];
  assert.equal(records.length, 1, errors);
  const field = (name) => (records[0].match(new RegExp('<' + name + '>([^<]*)</' + name + '>')) || [])[1];
  assert.match(path.basename(field('error_folder')), /^UIScripts(_\d\d){6}$/);
  assert.equal(path.dirname(field('error_folder')), log);
  assert.ok(fs.existsSync(path.join(field('error_folder'), 'index.html')), 'no snapshot of the pages');
  assert.ok(!fs.existsSync(path.join(field('error_folder'), 'cred.xml')), 'the credentials were copied');
  assert.match(field('error_description'), /notDefinedAnywhere is not defined/);
  assert.equal(field('error_line_num'), '4');
  assert.equal(field('error_file'), 'broken.js');

  const ask = (text) => page.evaluate((d) => window.external.OnEvent('log_script_error', 'is_special_char', d), text);
  assert.equal(await ask('price 5\u20ac'), 'TRUE');
  assert.equal(await ask('plain text, 5 items!'), 'FALSE');
}
