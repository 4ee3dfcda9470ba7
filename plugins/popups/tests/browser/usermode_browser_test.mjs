// A user mode of "2" saved in the preferences opens the advanced frame at the next start, though
// the mode last shown was the home frame.
import fs from 'node:fs';
import path from 'node:path';

// The preferences a save of the advanced mode leaves, with the home frame as the last one shown.
export function setup(home) {
  const folder = path.join(home, 'data', 'Calder', 'Wexley');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'preferences.xml'),
    '<?xml version="1.0"?><preferences><usermode>2</usermode><last_saved value="2"/></preferences>');
}

export default async function (t) {
  const { assert } = t;
  const header = await t.context.newPage();
  await header.goto(await t.waitForView('header', () => true, 30));
  await header.waitForSelector('#tabs');
  const main = await t.waitForView('main', () => true, 30);
  assert.ok(!main.endsWith('/wexhomeui.htm'), main);
}
