// The about popup's figures, asked of the program once the page is there.
'use strict';

document.addEventListener('DOMContentLoaded', async () => {
  document.getElementById('ok').addEventListener('click', () => endPopup('', 1));
  await translatePage();
  await window.external.OnShown('qvrabout', '');
  const title = await window.external.OnEvent('oemframework.getproperty', 'oem.properties.product_title', 'oem');
  document.getElementById('product').textContent = title;
  document.getElementById('version').textContent = await window.external.OnEvent('qvrabout', 'getappversion', '');
  const ocr = await window.external.OnEvent('qvrabout', 'getKeshenOCRSupport', '');
  const shown = ocr === 'TRUE' ? 'Available' : 'Not installed';
  document.getElementById('ocr').textContent = (await window.external.GetLocalizedString(shown)) || shown;
  document.getElementById('ocr').dataset.answer = ocr;
  document.body.dataset.ready = '1';
});
