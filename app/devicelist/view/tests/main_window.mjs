// The main window's pages as a browser test meets them: the main page and the header, once the
// header shows its tabs; how long after `since` (a Date.now()) they came, printed.
export async function openWindow(t, since) {
  const main = await t.open('main');
  const header = await t.open('header');
  await header.waitForSelector('#tabs', { timeout: 60000 });
  const seconds = (Date.now() - since) / 1000;
  console.log(`the window's pages ${seconds.toFixed(1)} s after the program was started`);
  return { main, header, seconds };
}
