// What the address-book list page tests share: the program's output, waiting for the list page
// an event leads to, and the names it lists.
export function listPage(t, page) {
  const output = () => t.program.output();
  return {
    output,
    // Waits for the list page after `mark()`, until the page source `src` holds on it.
    settled: (src) => page.waitForFunction((s) => !window.before && document.body &&
      document.body.dataset.ready === '1' && (!s || new Function('return ' + s)()), src || '', { timeout: 20000 }),
    // Marks the page shown, so that `settled` waits for the next one.
    mark: () => page.evaluate(() => { window.before = true; }),
    // Page source: the names of the listed entries, joined by "|".
    names: "Array.from(document.querySelectorAll('tr.entry .name')).map((e) => e.textContent).join('|')",
    // Waits until the program printed a line matching `re`.
    async waitOutput(re) {
      const end = Date.now() + 10000;
      while (!re.test(output()) && Date.now() < end) await t.sleep(50);
      t.assert.match(output(), re);
    },
  };
}
