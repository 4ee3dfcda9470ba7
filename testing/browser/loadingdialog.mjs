// The loading dialogs a browser test's program names on its output ("loading: <id> stop", see
// qvrtest/loadingstop.h): waits until the n-th of that id offering Stop is up.
export async function loadingDialogUp(t, id, n) {
  const shown = `loading: ${id} stop`;
  const count = () => t.program.output().split(shown).length - 1;
  const end = Date.now() + 20000;
  while (Date.now() < end && count() < n) await t.sleep(20);
  t.assert.equal(count(), n, `no loading dialog ${id} with Stop:\n` + t.program.output());
}
