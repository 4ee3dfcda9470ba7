// The keys that reach the page, and a function the program calls.
window.seenKeys = [];
window.addEventListener('keydown', function (event) {
  if (event.key !== 'Control') window.seenKeys.push((event.ctrlKey ? 'Ctrl+' : '') + event.key);
});
function pageEcho(text) { return 'page:' + text; }
