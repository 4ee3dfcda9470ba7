// The format-option dialog: the JPEG and PDF quality of the current profile.
'use strict';
let loaded = null;
// Sends an event of the dialog.
function formatEvent(name, data) {
  return window.external.OnEvent('pcscansettings.basic.formatoption', name, data);
}
// The document of the current profile: labels and qualities.
window.LoadFromXml = function (xml) {
  loaded = new DOMParser().parseFromString(xml, 'text/xml');
  const text = (path) => { const e = loaded.querySelector(path); return e ? e.textContent : ''; };
  document.title = text('displaystrings > title');
  document.getElementById('jpeglabel').textContent = text('jpegTablabel');
  document.getElementById('pdflabel').textContent = text('pdfTablabel');
  document.getElementById('jpeg').value = text('format > quality > jpeg');
  document.getElementById('pdf').value = text('format > quality > pdf');
  document.body.dataset.loaded = '1';
};
window.addEventListener('DOMContentLoaded', async () => {
  document.getElementById('ok').addEventListener('click', async () => {
    if (loaded) {
      loaded.querySelector('format > quality > jpeg').textContent = document.getElementById('jpeg').value;
      const pdf = loaded.querySelector('format > quality > pdf');
      if (pdf) pdf.textContent = document.getElementById('pdf').value;
      await formatEvent('save', new XMLSerializer().serializeToString(loaded));
    }
    await window.external.EndDialog('pcscansettings.basic.formatoption', 'ok', 1);
  });
  document.getElementById('cancel').addEventListener('click',
    () => window.external.EndDialog('pcscansettings.basic.formatoption', '', 2));
  await window.external.OnEvent('pcscansettings.basic.formatoption.body', 'onload', '');
});
