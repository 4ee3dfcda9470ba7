// The file-browser popup: "Browse..." asks the program for the system file dialog; the main button
// hands the path back, with the default extension added to a saved file name that has none.
'use strict';

// The dialog's fields for the system file dialog.
function dialogFields() {
  const b = document.body.dataset;
  return xmlElement('title', document.getElementById('title').textContent) + xmlElement('filter', b.filter || '') +
    xmlElement('issaveas', b.issaveas || '0') + xmlElement('filename', document.getElementById('path').value) +
    xmlElement('defaultext', b.defaultext || '');
}

// The typed path, with the default extension when saving to a name without one.
function chosenPath() {
  let path = document.getElementById('path').value.trim();
  const ext = document.body.dataset.defaultext || '';
  const name = path.slice(path.lastIndexOf('/') + 1);
  if (path && document.body.dataset.issaveas === '1' && ext && !name.includes('.')) path += ext;
  return path;
}

document.addEventListener('DOMContentLoaded', async () => {
  document.getElementById('browse').addEventListener('click', async () => {
    const path = await window.external.OnEvent('qvrfilebrowser.browse', 'onclick', dialogFields());
    if (path) document.getElementById('path').value = path;
  });
  document.getElementById('open').addEventListener('click', async () => {
    const path = chosenPath();
    if (path) await endPopup(path, 1);
  });
  document.getElementById('cancel').addEventListener('click', () => endPopup('', 0));
  await translatePage();
  document.body.dataset.ready = '1';
});
