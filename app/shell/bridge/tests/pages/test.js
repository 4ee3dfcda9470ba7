// Page functions the test program calls: each gives back one of its arguments as it came.
function pageFirst(text, number) { return text; }
function pageSecond(text, number) { return number; }

// The keys that reach the page past the bridge's filter, and when the page was loaded.
window.seenKeys = [];
window.loadedAt = Date.now();
window.addEventListener('DOMContentLoaded', function () {
  document.body.addEventListener('keydown', function (event) {
    if (event.key !== 'Control') window.seenKeys.push((event.ctrlKey ? 'Ctrl+' : '') + event.key);
  });
});
