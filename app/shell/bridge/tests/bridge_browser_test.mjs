// The bridge in Chromium: page calls and their answers, program calls into the page, the navigation
// gate, "app:" links, the key filter, and the requests the bridge refuses.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('main');
  await page.waitForSelector('#marker');
  assert.equal(await page.textContent('#marker'), 'first page');
  const call = (method, ...args) => page.evaluate(([m, a]) => window.external[m](...a), [method, args]);

  // Page to program and back again, with the program calling page functions in between.
  assert.equal(await call('OnShown', 'testscreen', 'hello'), 'shown:hello');
  assert.equal(await call('onevent', 'testscreen.roundtrip', 'click', 'data'), 'click|data|1text:1|1int:1|0');
  // Calls made together run one after the other, each answered with its own result.
  const both = await page.evaluate(() => Promise.all([
    window.external.OnShown('testscreen', 'one'),
    window.external.onevent('testscreen.roundtrip', 'ev', 'two'),
    window.external.OnShown('testscreen', 'three'),
  ]));
  assert.deepEqual(both, ['shown:one', 'ev|two|1text:1|1int:1|0', 'shown:three']);
  // An unknown method and a wrong argument type are refused.
  await assert.rejects(call('NoSuchMethod'), /call failed/);
  assert.equal(await call('OnShown', 'testscreen', {}), '');

  // "app:" links reach the view; the command name is matched exactly.
  await page.click('#beep');
  assert.equal(await call('onevent', 'testscreen.appcmd', '', ''), 'beep');
  await page.click('#lower');
  assert.equal(await call('onevent', 'testscreen.appcmd', '', ''), 'Unexpected Command:beep');
  assert.equal(await page.textContent('#marker'), 'first page', 'app: links do not navigate');

  // F5 and Ctrl with letters other than A, C, V and X never reach the page; F5 does not reload it.
  const loadedAt = await page.evaluate(() => window.loadedAt);
  await page.focus('body');
  for (const key of ['Control+a', 'Control+p', 'F5', 'Control+c', 'Control+r', 'Control+v', 'Control+s',
    'Control+x', 'Control+1', 'Control+F12', 'b'])
    await page.keyboard.press(key);
  await t.sleep(300);
  assert.deepEqual(await page.evaluate(() => window.seenKeys),
    ['Ctrl+a', 'Ctrl+c', 'Ctrl+v', 'Ctrl+x', 'Ctrl+1', 'Ctrl+F12', 'b']);
  assert.equal(await page.evaluate(() => window.loadedAt), loadedAt, 'F5 reloaded the page');

  // A link is refused (204, the page stays) until the page allows one navigation.
  const refused = page.waitForResponse((r) => r.url().endsWith('/other.html'));
  await page.click('#other');
  assert.equal((await refused).status(), 204);
  await t.sleep(200);
  assert.equal(await page.textContent('#marker'), 'first page');
  assert.equal(await page.evaluate(() => window.loadedAt), loadedAt);
  await call('AllowNavigation');
  await Promise.all([page.waitForURL(/\/other\.html$/), page.click('#other')]);
  assert.equal(await page.textContent('#marker'), 'other page');
  // The permission was used up.
  const again = await t.request({ path: new URL(t.url('main', 'index.html')).pathname,
    headers: { 'Sec-Fetch-Mode': 'navigate' } });
  assert.equal(again.status, 204);
  await t.screenshot(page, 'other-page');

  // A popup runs modally on its own view while the calling page waits; its page ends it with the
  // text the caller gets, and navigates only where the program sends it.
  const answered = call('onevent', 'testscreen.popup', '', '');
  const popup = await t.open('popup:testpopup');
  await popup.waitForSelector('#marker');
  // The window read the page's title and size, then handed the page the caller's data.
  await popup.waitForFunction(() => window.popupData === 'from the caller');
  const away = popup.waitForResponse((r) => r.url().endsWith('/other.html'));
  await popup.click('#away');
  assert.equal((await away).status(), 204);
  assert.equal(await popup.textContent('#marker'), 'popup page');
  await t.screenshot(popup, 'popup');
  await popup.evaluate(() => window.external.EndDialog('testpopup', 'picked', 1));
  assert.equal(await answered, 'picked');
  assert.equal(t.readViews()['popup:testpopup'], undefined, 'the popup view outlived its dialog');

  // Requests the bridge refuses.
  const base = new URL(t.base);
  const token = base.pathname;
  const pages = t.env.QVR_BRIDGE_PAGES;
  const ok = await t.request({ path: token + 'main/index.html' });
  assert.equal(ok.status, 200);
  assert.match(ok.headers['content-security-policy'], /default-src 'self'/);
  assert.equal(ok.headers['access-control-allow-origin'], undefined);
  assert.match(ok.body, /bridge\.js/);
  assert.equal((await t.request({ path: token + 'main/file' + encodeURI(pages) + '/other.html' })).status, 200);
  const cases = [
    ['no token', { path: '/main/index.html' }, 404],
    ['wrong token', { path: '/' + '0'.repeat(32) + '/main/index.html' }, 404],
    ['unknown view', { path: token + 'popup:none/index.html' }, 404],
    ['another Host', { path: token + 'main/index.html', headers: { Host: 'localhost:' + base.port } }, 403],
    ['another port', { path: token + 'main/index.html', headers: { Host: '127.0.0.1:1' } }, 403],
    ['cred.xml', { path: token + 'main/cred.xml' }, 404],
    ['cred.xml by path', { path: token + 'main/file' + encodeURI(pages) + '/CRED.XML' }, 404],
    ['path outside', { path: token + 'main/file/etc/passwd' }, 404],
    ['dot-dot', { path: token + 'main/file' + encodeURI(pages) + '/../../../../etc/passwd' }, 404],
    ['encoded dot-dot', { path: token + 'main/..%2F..%2F..%2F..%2Fetc%2Fpasswd' }, 404],
    ['not GET', { path: token + 'main/index.html', method: 'POST' }, 405],
  ];
  for (const [what, request, status] of cases)
    assert.equal((await t.request(request)).status, status, what);

  // A page socket needs our Host, our Origin and the token; the page's own one works (above).
  const socket = token + 'main/socket';
  const own = 'http://' + base.host;
  for (const [what, request] of [
    ['foreign Origin', { path: socket, origin: 'http://evil.example' }],
    ['no Origin', { path: socket }],
    ['null Origin', { path: socket, origin: 'null' }],
    ['another Host', { path: socket, origin: own, host: 'localhost:' + base.port }],
    ['no token', { path: '/main/socket', origin: own }],
  ])
    assert.notEqual(await t.upgradeStatus(request), 101, what);
  // The page is still connected after the refused sockets.
  assert.equal(await call('OnShown', 'testscreen', 'still'), 'shown:still');
}
