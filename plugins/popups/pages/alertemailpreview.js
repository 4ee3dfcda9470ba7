// The preview's three texts, each asked of the alert settings; shown as text, never as markup.
'use strict';

document.addEventListener('DOMContentLoaded', async () => {
  document.getElementById('close').addEventListener('click', () => endPopup('', 1));
  await translatePage();
  for (const part of ['title', 'introduction', 'conclusion'])
    document.getElementById(part).textContent =
      await window.external.OnEvent('alertsettings.editemailcontent', 'getcontent', part);
  document.body.dataset.ready = '1';
});
