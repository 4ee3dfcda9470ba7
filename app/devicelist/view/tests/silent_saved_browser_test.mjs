// The main program with a saved list of devices that take a connection and never answer (a device
// switched off behind a router looks the same): its window comes within its usual time and
// answers, the silent devices greyed. One device's wait holds no other's request.
import net from 'node:net';
import fs from 'node:fs';
import path from 'node:path';
import { reserveLoopback, startDevsim } from '../../../../testing/browser/devsim.mjs';
import { openWindow } from './main_window.mjs';

const COUNT = 20;
const MODEL = 'QVR M5521cdn';
let ready = 0;

// A listener on port 80 of each address that takes connections and never answers.
function silentDevice(ip) {
  return new Promise((resolve, reject) => {
    const server = net.createServer((socket) => { socket.on('error', () => {}); });
    server.on('error', reject);
    server.listen(80, ip, () => resolve(server));
  });
}

// The record of a saved device at the address.
function record(ip, serial, name, position) {
  return `<printerinfo serialnumber="${serial}" ipaddress="${ip}" portname="IP_${ip}"
      printername="${name}" modelname="${MODEL}" fullmodelname="${MODEL}" manufacturer="QVR" status="2"
      extdevid="MFG:QVR;MDL:${MODEL};" isqvrsupported="1" isinfoavailable="1" position="${position}"/>`;
}

export async function setup(home) {
  // A live device, selected, whose documents the window reads, beside the silent ones.
  const live = await startDevsim(home, `<device model="${MODEL}"><snmp><firmware>V1_2.34</firmware>
      <status>02 00 00 05 00 00 00 00</status>
      <value oid="1.3.6.1.2.1.25.3.2.1.3.1" type="string" value="${MODEL}"/></snmp></device>`);
  const selected = record(live, 'SIM0001', 'Simulated device', 1);
  const records = [selected];
  for (let i = 0; i < COUNT; ++i) {
    const ip = reserveLoopback();
    const server = await silentDevice(ip);
    server.unref();
    records.push(record(ip, `SIL${String(i).padStart(4, '0')}`, `Silent ${i}`, i + 2));
  }
  const folder = path.join(home, 'data', 'Calder', 'Wexley');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'Config.xml'), `<?xml version="1.0" encoding="utf-8"?>
<QVRConfig><section id="UI"><devicelist>${records.join('')}</devicelist><selectedprinter>${selected}</selectedprinter></section></QVRConfig>`);
  ready = Date.now();
}

export default async function (t) {
  const { assert } = t;
  const { main, seconds } = await openWindow(t, ready);
  // Before, each silent device held every other's request for its whole time-out: 4 s a device, one
  // after another. The bounds leave room for a loaded machine and stay below that.
  const serial = COUNT * 4;
  assert.ok(seconds < serial * 0.75, `the window took ${seconds} s with ${COUNT} silent devices`);
  // It answers its page throughout: each call comes back at once (a call the page's navigation cut
  // is made again).
  const until = Date.now() + 30000;
  for (let answered = 0; answered < 5 && Date.now() < until;) {
    const started = Date.now();
    try {
      assert.equal(await main.evaluate(() => window.external.OnShown('nosuchscreen', '')), '');
    } catch (e) {
      if (!/context was destroyed|navigation/.test(String(e))) throw e;
      await t.sleep(100);
      continue;
    }
    const ms = Date.now() - started;
    // A page call held behind one silent device's fetch would take its 4 s time-out.
    assert.ok(ms < 3500, `the program took ${ms} ms to answer its page`);
    ++answered;
    await t.sleep(500);
  }
  const total = (Date.now() - ready) / 1000;
  assert.ok(total < serial * 0.75, `the program answered its page ${total} s after it was started`);
  await t.screenshot(main, 'silent-saved');
}
