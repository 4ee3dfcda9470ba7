// A simulated device for browser tests: a loopback address no other test process holds (the lock
// files of the C++ tests' helper) and devsim started on it, stopped by its pid when the test ends.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// Whether a TCP socket listens or a UDP socket is bound on 127.0.0.N: a process that outlived the
// test holding the address (as the C++ helper checks too).
function inUse(n) {
  const local = n.toString(16).toUpperCase().padStart(2, '0') + '00007F:';
  for (const table of ['/proc/net/tcp', '/proc/net/udp']) {
    const lines = fs.readFileSync(table, 'utf8').split('\n').slice(1);
    for (const line of lines) {
      const f = line.trim().split(/\s+/);
      if (f.length > 3 && f[1].startsWith(local) && (table.endsWith('udp') || f[3] === '0A')) return true;
    }
  }
  return false;
}

// Holds a loopback address no other test process holds; the lock lasts while the lock file stays
// open, here and in the children it is handed to. Gives the address and the file's descriptor.
// The locks lie in a folder of this user's alone, opened without following a link, as the C++
// helper keeps them (qvrtest/loopbacklocks.h); a folder another user made there is refused.
function lockLoopback() {
  const dir = '/tmp/qvr-loopback-locks-' + process.geteuid();
  try { fs.mkdirSync(dir, { mode: 0o700 }); } catch (e) { if (e.code !== 'EEXIST') throw e; }
  const st = fs.lstatSync(dir);
  if (!st.isDirectory() || st.uid !== process.geteuid() || (st.mode & 0o077) !== 0)
    throw new Error(dir + " is not this user's own private folder (remove it)");
  const start = Math.floor(Math.random() * 253);
  for (let i = 0; i < 253; ++i) {
    const n = 2 + ((start + i) % 253);
    if (n === 50) continue; // scripts/run's address, as the C++ helper leaves it
    let fd;
    try {
      fd = fs.openSync(path.join(dir, String(n)),
        fs.constants.O_RDONLY | fs.constants.O_CREAT | fs.constants.O_NOFOLLOW, 0o600);
    } catch (e) {
      continue;
    }
    const r = spawnSync('flock', ['-n', '3'], { stdio: ['ignore', 'ignore', 'ignore', fd] });
    if (r.status === 0 && !inUse(n)) return { ip: '127.0.0.' + n, fd };
    fs.closeSync(fd);
  }
  throw new Error('no free loopback address');
}

// Holds a loopback address no other test process holds while this process lives; gives it.
export function reserveLoopback() {
  return lockLoopback().ip;
}

// Whether the process has ended (gone, or a zombie not yet reaped), read from /proc.
function hasEnded(pid) {
  let stat;
  try { stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch (e) { return true; }
  return stat.slice(stat.lastIndexOf(')') + 2)[0] === 'Z';
}

// Ends a helper this process started when this process ends, and waits (at most five seconds) for it,
// so what it cleans up on its way out (its buses and what they started) is cleaned up: its input is
// closed (a helper that ends when its input ends) or it is sent the signal; SIGKILL after the wait.
export function endWithThisProcess(child, { closeInput = true, signal = 'SIGTERM' } = {}) {
  process.on('exit', () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    if (closeInput) child.stdin.destroy(); else child.kill(signal);
    const pause = new Int32Array(new SharedArrayBuffer(4));
    for (let waited = 0; waited < 5000 && !hasEnded(child.pid); waited += 20) Atomics.wait(pause, 0, 0, 20);
    if (!hasEnded(child.pid)) child.kill('SIGKILL');
  });
}

// The devsim programs this process started, by address.
const started = new Map();

// Starts devsim (QVR_DEVSIM) with the description text on a reserved address in the home and waits
// until it is ready; gives the address.
export async function startDevsim(home, description) {
  const program = process.env.QVR_DEVSIM;
  if (!program) throw new Error('QVR_DEVSIM names no devsim program');
  const { ip, fd } = lockLoopback();
  const file = path.join(home, 'device.xml');
  fs.writeFileSync(file, description);
  const device = spawn(program, ['--config', file, '--ip', ip, '--usb-socket', path.join(home, 'tmp', 'devsim.usb')],
    // devsim keeps the lock as its descriptor 3: should this runner be killed, the address stays
    // held until devsim is gone too.
    { stdio: ['ignore', 'pipe', 'pipe', fd] });
  process.on('exit', () => {
    if (device.exitCode === null && device.signalCode === null) device.kill('SIGTERM');
  });
  let output = '';
  device.stdout.on('data', (d) => { output += d; });
  device.stderr.on('data', (d) => { output += d; });
  for (let i = 0; i < 200 && !output.includes('devsim: ready'); ++i) {
    if (device.exitCode !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (!output.includes('devsim: ready')) throw new Error('the simulated device did not start: ' + output);
  started.set(ip, device);
  return ip;
}

// Stops the devsim started on the address (SIGTERM to its pid) and waits until it has ended; the
// address stays reserved, and answers nothing from then on.
export async function stopDevsim(ip) {
  const device = started.get(ip);
  if (!device) throw new Error('no simulated device was started on ' + ip);
  started.delete(ip);
  if (device.exitCode !== null || device.signalCode !== null) return;
  const ended = new Promise((resolve) => device.on('exit', resolve));
  device.kill('SIGTERM');
  await ended;
}

// Saves a device list in the home's configuration whose one entry, also the selected device, is the
// simulated device of the model at the address, with its serial number (the one of
// testing/devsim/fixtures/default.xml unless given: a saved serial another than the device's is
// another device at its address); the list takes configuration-document support from the record's
// extended device id.
export function saveSelectedDevice(home, ip, model, serial = 'VQX7000123') {
  const record = `<printerinfo serialnumber="${serial}" ipaddress="${ip}" portname="IP_${ip}"
    printername="Simulated device" modelname="${model}" fullmodelname="${model}" manufacturer="QVR" status="2"
    extdevid="MFG:QVR;MDL:${model};" isqvrsupported="1" isinfoavailable="1" position="1"/>`;
  const folder = path.join(home, 'data', 'Calder', 'Wexley');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'Config.xml'), `<?xml version="1.0" encoding="utf-8"?>
<QVRConfig><section id="UI"><devicelist>${record}</devicelist><selectedprinter>${record}</selectedprinter></section></QVRConfig>`);
}
