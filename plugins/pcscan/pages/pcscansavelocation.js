// The save-location page: the folder checked before the profile keeps it.
'use strict';
// Sends an event of the page.
function pageEvent(control, name, data) {
  return window.external.OnEvent('pcscansavelocation.' + control, name, data);
}
// The text of an element of the document.
function textOf(doc, name) {
  const e = doc.getElementsByTagName(name)[0];
  return e ? e.textContent : '';
}
// The document of the current profile.
window.LoadFromXml = function (xml) {
  const doc = new DOMParser().parseFromString(xml, 'text/xml');
  document.getElementById('saveto').value = textOf(doc, 'saveto');
  document.getElementById('prefix').value = textOf(doc, 'prefix');
  document.getElementById('decoration').value = textOf(doc, 'decoration');
  document.getElementById('fileformat').textContent = textOf(doc, 'fileformat');
  document.body.dataset.loaded = '1';
};
// The fields as a savelocation document.
function savelocation() {
  const doc = document.implementation.createDocument(null, 'savelocation');
  for (const name of ['saveto', 'prefix', 'decoration']) {
    const e = doc.createElement(name);
    e.textContent = document.getElementById(name).value;
    doc.documentElement.appendChild(e);
  }
  return new XMLSerializer().serializeToString(doc);
}
window.addEventListener('DOMContentLoaded', async () => {
  document.getElementById('browse').addEventListener('click', async () => {
    const folder = await pageEvent('search', 'onclick', 'Select Folder');
    if (folder) document.getElementById('saveto').value = folder;
  });
  document.getElementById('ok').addEventListener('click', async () => {
    const ok = await pageEvent('path', 'set', document.getElementById('saveto').value);
    document.body.dataset.pathok = ok;
    if (ok !== 'true') return;
    await pageEvent('save', 'onclick', savelocation());
    document.body.dataset.saved = '1';
    await window.external.EndDialog('pcscansavelocation', 'true', 1);
  });
  document.getElementById('cancel').addEventListener('click',
    () => window.external.EndDialog('pcscansavelocation', '', 2));
  await pageEvent('body', 'onload', '');
});
