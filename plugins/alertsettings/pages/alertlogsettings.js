// The alert log settings popup: the size and clean-up saved through the program, the whole
// history cleared on request.
'use strict';

document.addEventListener('DOMContentLoaded', async () => {
  const $ = (id) => document.getElementById(id);
  $('enabled').checked = $('enabled').dataset.value === '1';
  $('deletemethod').value = $('deletemethod').dataset.value || '0';
  $('save').addEventListener('click', async () => {
    const data = xmlElement('filesize', $('filesize').value) + xmlElement('enabled', $('enabled').checked ? '1' : '0') +
      xmlElement('deletemethod', $('deletemethod').value);
    const answer = await window.external.OnEvent('alertlogsettings.logpref', 'save', data);
    document.body.dataset.saved = answer;
    if (answer === 'true') await endPopup('', 1);
  });
  $('clearlog').addEventListener('click', async () => {
    document.body.dataset.cleared = await window.external.OnEvent('alertlogsettings.clearlog', 'onclick', '');
  });
  $('close').addEventListener('click', () => endPopup('', 0));
  await translatePage();
  document.body.dataset.ready = '1';
});
