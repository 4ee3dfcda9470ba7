// The main program with a selected device whose HTTP replies stop part-way into their body (the
// headers and 300 bytes of the announced length, then nothing, the connection kept open): its
// window comes within its usual time, answers its page throughout while the device's documents
// are still awaited, and the program ends when asked.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { saveSelectedDevice, startDevsim } from '../../../../testing/browser/devsim.mjs';
import { openWindow } from './main_window.mjs';

const MODEL = 'QVR M5521cdn';
const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../testing/devsim/fixtures');
let ready = 0;

export async function setup(home) {
  // Every HTTP path stalls, the listed documents after their first 300 bytes; SNMP answers.
  const ip = await startDevsim(home, `<device model="${MODEL}"><http serve="stall" stall-bytes="300">
      <path name="/QVR/CAP.XML" file="${FIXTURES}/CAP.XML" type="text/xml"/>
      <path name="/QVR/QVR.XML" file="${FIXTURES}/QVR.XML" type="text/xml"/>
      <path name="/Glintpad/sm.xml" file="${FIXTURES}/sm.xml" type="text/xml"/></http>
      <snmp><firmware>V1_2.34</firmware><status>02 00 00 05 00 00 00 00</status>
      <value oid="1.3.6.1.2.1.25.3.2.1.3.1" type="string" value="${MODEL}"/></snmp></device>`);
  saveSelectedDevice(home, ip, MODEL);
  ready = Date.now();
}

export default async function (t) {
  const { assert } = t;
  const { main, seconds } = await openWindow(t, ready);
  assert.ok(seconds < 20, `the window took ${seconds} s with a selected device that stalls`);
  // The bridge answers throughout the device's stalled replies: each request comes back at once.
  // (The main page's own calls wait behind the details screen's progress dialog while that screen
  // loads.)
  const until = Date.now() + 15000;
  const script = new URL(t.url('header', 'bridge.js')).pathname;
  let answered = 0;
  while (Date.now() < until) {
    const started = Date.now();
    const r = await t.request({ path: script });
    const ms = Date.now() - started;
    assert.equal(r.status, 200);
    assert.ok(ms < 2000, `the program took ${ms} ms to answer ${((started - ready) / 1000).toFixed(1)} s after it was started`);
    ++answered;
    await t.sleep(300);
  }
  assert.ok(answered >= 10, `the page was answered ${answered} times in 15 s`);
  await t.screenshot(main, 'stalled-selected');
}
