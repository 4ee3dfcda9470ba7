// The main program's views in Chromium: the header page built from the configured tabs, the tab
// the command line asks for selected once the page has loaded, the screen pane's start page, and a
// picture of the frame with its header; Help from the header and from the home frame, opened by
// the desktop's opener (a recording stand-in first on PATH); the switch to the home frame.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tabs = `<mastertabs>
      <tab id="1" name="Scan &amp; Fax" screenid="scanfax"/>
      <tab id="2" name="Alerts &lt;new&gt;" screenid="alerts"/>
      <tab id="3" name="Never shown" screenid="never">
        <reqmnts><reqmnt type="ModuleAvailable" param="nosuchclass"/></reqmnts>
      </tab>
    </mastertabs>`;

// The shared configuration with fixture tabs in place of the program's; the recording opener.
export function setup(home) {
  fs.mkdirSync(path.join(home, 'bin'));
  fs.symlinkSync(process.env.QVR_LAUNCHPROBE, path.join(home, 'bin', 'xdg-open'));
  const config = fs.readFileSync(path.join(here, '..', '..', 'Config.xml'), 'utf8')
    .replace(/<mastertabs>[\s\S]*?<\/mastertabs>/, tabs);
  for (const base of ['data', 'machine-data']) {
    const folder = path.join(home, base, 'Calder', 'Wexley');
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'Config.xml'), config);
  }
}

export default async function (t) {
  const { assert } = t;
  const header = await t.open('header');
  await header.waitForSelector('#tabs');
  const names = await header.$$eval('#tabs .tab', (els) => els.map((e) => [e.dataset.tab, e.textContent.trim()]));
  assert.deepEqual(names, [['1', 'Scan & Fax'], ['2', 'Alerts <new>']]);
  // The header's left part names the product, above the tabs and clear of the links.
  assert.equal(await header.textContent('#product'), 'Calder Wexley');
  const box = (sel) => header.$eval(sel, (e) => { const r = e.getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom }; });
  const product = await box('#product'), tabRow = await box('#tabs'), links = await box('#links');
  assert.ok(product.l < 40 && product.b <= tabRow.t && product.r < links.l, JSON.stringify({ product, tabRow, links }));
  // "/T=2" asked for tab 2 before the page had loaded: selected once it reported its load.
  await header.waitForSelector('#tab2.selected', { timeout: 10000 });
  assert.equal(await header.$$eval('#tabs .tab.selected', (els) => els.length), 1);
  // A click selects a tab; the program's tab object answers it.
  await header.click('#tab1');
  await header.waitForSelector('#tab1.selected');
  const shot = await t.screenshot(header, 'header', { clip: { x: 0, y: 0, width: 1250, height: 100 } });

  const main = await t.open('main');
  await main.waitForSelector('body#start');
  assert.equal(await main.evaluate(() => window.external.OnShown('nosuchscreen', '')), '');

  // The frame as the program drew it (offscreen), with the header page laid over its header row.
  const grab = path.join(t.home, 'shots', 'Calder.Application.png');
  for (let i = 0; i < 200 && !fs.existsSync(grab); ++i) await t.sleep(50);
  assert.ok(fs.existsSync(grab), 'the program saved no picture of its frame');
  const frame = await t.context.newPage();
  await frame.setViewportSize({ width: 1250, height: 1250 });
  const data = (file) => 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
  await frame.setContent(`<body style="margin:0;position:relative">
    <img src="${data(grab)}" style="display:block">
    <img src="${data(shot)}" style="position:absolute;left:0;top:0"></body>`);
  await frame.waitForFunction(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));
  await t.screenshot(frame, 'frame-with-header', { fullPage: true });

  // Help opens the program's help page with the desktop's opener.
  const launches = path.join(t.home, 'launches.log');
  const opened = async (count) => {
    let lines = [];
    for (let i = 0; i < 200 && lines.length < count; ++i) {
      lines = fs.existsSync(launches) ? fs.readFileSync(launches, 'utf8').split('\n').filter(Boolean) : [];
      if (lines.length < count) await t.sleep(50);
    }
    assert.equal(lines.length, count, lines.join(' | '));
    const [program, target, ...rest] = lines[count - 1].split('\t');
    assert.deepEqual([program, rest], ['xdg-open', []]);
    return target;
  };
  await header.click('#links a[data-link="help"]');
  const helpPage = await opened(1);
  assert.equal(path.basename(path.dirname(helpPage)), 'Help');
  assert.equal(path.basename(helpPage), 'wex_en.html');
  const help = await t.context.newPage();
  await help.goto('file://' + helpPage);
  assert.equal(await help.title(), 'Calder Wexley Help');
  await t.screenshot(help, 'help', { fullPage: true });
  assert.doesNotMatch(t.program.output(), /Unable to launch application/);

  // "Home View" switches to the home frame, whose screen pane takes the main view to the home page.
  await header.click('#links a[data-link="switch"]');
  const homeUrl = await t.waitForView('main', (url) => url.endsWith('/wexhomeui.htm'));
  const home = await t.context.newPage();
  await home.goto(homeUrl);
  await home.waitForSelector('body#wexhome');
  await t.screenshot(home, 'home');
  // Its Help opens the same page.
  await home.click('#help');
  assert.equal(await opened(2), helpPage);
  assert.doesNotMatch(t.program.output(), /Unable to launch application/);
}
