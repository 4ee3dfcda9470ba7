// Loads a page of 30 pictures from a server of the script's own while a link with an address comes up in
// the network the runner was started in (QVR_RUNNER_TEST_NETWORK, a namespace's path): the server holds
// the pictures until the link is up, so most of them wait for a connection when it comes, and none of
// the loads may fail for it.
import { execFileSync } from 'node:child_process';
import http from 'node:http';

const kPictures = 30;

// Adds a veth pair, one end addressed and both up, in the namespace at the path.
function addLink(network) {
  execFileSync('nsenter', ['--net=' + network, 'sh', '-c',
    'ip link add qvn0 type veth peer name qvn1 && ip addr add 10.201.0.1/30 dev qvn0 && ' +
    'ip link set qvn1 up && ip link set qvn0 up']);
}

export default async function (t) {
  const network = process.env.QVR_RUNNER_TEST_NETWORK;
  t.assert.ok(network, 'QVR_RUNNER_TEST_NETWORK names no namespace');
  let linked = null;
  const held = [];
  const server = http.createServer((req, res) => {
    if (req.url === '/') {
      res.setHeader('content-type', 'text/html');
      res.end([...Array(kPictures).keys()].map((i) => `<img src="/p${i}.png">`).join(''));
      return;
    }
    held.push(res);
    if (!linked)
      linked = new Promise((resolve) => setTimeout(() => { addLink(network); setTimeout(resolve, 1000); }, 200));
    linked.then(() => { for (const r of held.splice(0)) r.end(); });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const page = await t.context.newPage();
    const failed = [];
    page.on('requestfailed', (r) => failed.push(r.url() + ' ' + r.failure().errorText));
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load', timeout: 30000 });
    t.assert.ok(linked, 'no picture was asked for');
    t.assert.deepEqual(failed, []);
  } finally {
    server.close();
  }
}
