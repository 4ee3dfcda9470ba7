// The redirect page the help guide writes sends Chromium to the guide page at its bookmark, though
// the guide's folder name holds a quote, markup and an accent.
import fs from 'node:fs';
import path from 'node:path';

// The recording opener first on the program's PATH.
export function setup(home) {
  fs.mkdirSync(path.join(home, 'bin'));
  fs.copyFileSync(process.env.QVR_RECORDER, path.join(home, 'bin', 'xdg-open'));
  fs.chmodSync(path.join(home, 'bin', 'xdg-open'), 0o755);
}

export default async function (t) {
  const { assert } = t;
  const page = await t.context.newPage();
  await page.goto(t.views.redirect);
  await page.waitForURL(/\/trouble\/jam\.html#tray1$/, { timeout: 15000 });
  const url = decodeURIComponent(page.url());
  assert.ok(url.includes('/user "guide" <é>/trouble/jam.html#tray1'), url);
  assert.equal(await page.title(), 'Paper jam');
  // The bookmark's heading is scrolled to the top of the view.
  await page.waitForFunction(() => window.scrollY > 0, null, { timeout: 5000 });
  const top = await page.$eval('#tray1', (h) => h.getBoundingClientRect().top);
  assert.ok(Math.abs(top) < 5, 'the bookmark is at the top, not at ' + top);
  await t.screenshot(page, 'guide-page');
}
