// The runner's own test drives no page: the program's test file is all it checks.
export default async function (t) {
  t.assert.equal(t.base, 'http://127.0.0.1:9/');
}
