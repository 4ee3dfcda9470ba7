// What the address-book list page tests share: the program's output, waiting for the list page
// an event leads to, and the names it lists.
export function listPage(t, page) {
  const output = () => t.program.output();
  return {
    output,
    // Waits for the list page after `mark()`, until it lists the names `want` (joined by "|") when given.
    // The page's policy allows no code from strings, so the test is a function, never a text evaluated there.
    settled: (want) => page.waitForFunction((w) => !window.before && document.body &&
      document.body.dataset.ready === '1' && (w === null ||
        Array.from(document.querySelectorAll('tr.entry .name')).map((e) => e.textContent).join('|') === w),
      want === undefined ? null : want, { timeout: 20000 }),
    // Marks the page shown, so that `settled` waits for the next one.
    mark: () => page.evaluate(() => { window.before = true; }),
    // The names the page lists, joined by "|".
    listed: () => page.$$eval('tr.entry .name', (l) => l.map((e) => e.textContent).join('|')),
    // Waits until the program printed a line matching `re`.
    async waitOutput(re) {
      const end = Date.now() + 10000;
      while (!re.test(output()) && Date.now() < end) await t.sleep(50);
      t.assert.match(output(), re);
    },
  };
}
