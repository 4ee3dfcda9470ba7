// The application-parameter page: the typed command line is the dialog's answer.
'use strict';
// Ends the dialog with the typed parameters as its answer.
async function done(ok) {
  const text = ok ? document.getElementById('param').value : '';
  await window.external.EndDialog('pcscanappcmdline', text, ok ? 1 : 2);
}

window.addEventListener('DOMContentLoaded', () => {
  document.getElementById('ok').addEventListener('click', () => done(true));
  document.getElementById('cancel').addEventListener('click', () => done(false));
});
