// A program under test for the runner's own test: writes the bridge's test file, then acts as its
// argument says once stdin closes: "ends" ends with 0, "fails" ends with 3, "lingers" goes on
// running until SIGTERM (then ends with 0).
import fs from 'node:fs';

const mode = process.argv[2];
fs.writeFileSync(process.env.QVR_BRIDGE_TEST_FILE, JSON.stringify({ base: 'http://127.0.0.1:9/', views: {} }),
  { mode: 0o600 });
process.on('SIGTERM', () => process.exit(0));
process.stdin.on('data', () => {});
process.stdin.on('end', () => {
  if (mode === 'ends') process.exit(0);
  if (mode === 'fails') process.exit(3);
  setInterval(() => {}, 1000);
});
