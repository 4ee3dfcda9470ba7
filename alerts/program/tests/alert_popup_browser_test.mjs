// The alert program's page object and popup window in Chromium: method names, argument counts and
// types, routing to the alert list, the window's size and title from its page, the program calling
// the page, the page's key setting and EndDialog.
export default async function (t) {
  const { assert } = t;
  const page = await t.open('popup:AlertListLogicClass');
  await page.waitForSelector('#marker');
  // A call's text, or its failure code.
  const call = (method, ...args) => page.evaluate(([m, a]) =>
    window.external[m](...a).then((v) => ({ v }), (e) => ({ hr: e.hr >>> 0 })), [method, args]);

  assert.deepEqual(await call('onevent', 'alertlistlogicclass', 'e', 'd'), { v: 'alertlistlogicclass|e|d' });
  assert.deepEqual(await call('OnEvent', 'AlertListLogicClass.button', 'e', 'd'), { v: '' });
  assert.deepEqual(await call('AllowNavigation'), { hr: 0x80020006 });
  assert.deepEqual(await call('EvaluateReq', 'x'), { hr: 0x80020003 });
  assert.deepEqual(await call('OnEvent', 'AlertListLogicClass', 'e'), { hr: 0x8002000E });
  assert.deepEqual(await call('OnEvent', 'AlertListLogicClass', 'e', 5), { v: '' });
  assert.deepEqual(await call('OnShown', 'alertlistlogicclass', 'hi'), { v: 'shown:hi' });
  assert.deepEqual(await call('GetLocalizedString', 'Close'), { v: 'Close' });
  assert.deepEqual(await call('OnEvent', 'oemframework.getproperty', 'oem.properties.product_code', 'oem'),
    { v: 'CLDRWEX' });
  // The program calls the page.
  assert.deepEqual(await call('OnEvent', 'AlertListLogicClass', 'call', 'x'), { v: '1|page:x' });

  // The window took the page's 300 x 200 body and its OEM title.
  await page.waitForFunction(() => true);
  let state = '';
  for (let i = 0; i < 50 && !state.startsWith('300x200'); i++) {
    state = (await call('OnEvent', 'AlertListLogicClass', 'window', '')).v;
    if (!state.startsWith('300x200')) await t.sleep(100);
  }
  assert.equal(state, '300x200|Calder|true|');

  // F5 and every Ctrl with a letter are kept from this page; Ctrl+Left and plain keys reach it.
  await page.focus('body');
  for (const key of ['F5', 'Control+p', 'Control+c', 'Control+ArrowLeft', 'b'])
    await page.keyboard.press(key);
  await t.sleep(300);
  assert.deepEqual(await page.evaluate(() => window.seenKeys), ['Ctrl+ArrowLeft', 'b']);

  // EndDialog appends its text and ends the list (hidden, with no alert-list thread).
  assert.deepEqual(await call('EndDialog', 'AlertListLogicClass', 'bye', 0), { v: '' });
  assert.equal((await call('OnEvent', 'AlertListLogicClass', 'window', '')).v, '300x200|Calder|false|bye');
}
