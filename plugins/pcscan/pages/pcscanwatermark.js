// The watermark dialog: its kind, texts added and deleted at once, font, size, style, shade, angle
// and first page only, the colour and picture chosen in the program's dialogs, the choices sent with OK.

// The stored colour as a number, red in the high byte: its decimal text, or a "#rrggbb" text;
// null for neither.
function colorNumber(text) {
  if (/^#[0-9a-f]{6}$/i.test(text || '')) return parseInt(text.slice(1), 16);
  const n = Number(text);
  return text !== '' && Number.isInteger(n) && n >= 0 && n <= 0xffffff ? n : null;
}

// The stored colour as a page colour; empty for none.
function cssColor(text) {
  const n = colorNumber(text);
  return n === null ? '' : '#' + n.toString(16).padStart(6, '0');
}
'use strict';

// Sends an event of the dialog.
function watermarkEvent(control, name, data) {
  return window.external.OnEvent('pcscanwatermark.' + control, name, data);
}

// The page's state document: the watermark element with the dialog's choices set in.
function stateDocument() {
  const text = document.getElementById('state').innerHTML;
  const doc = new DOMParser().parseFromString('<watermarkinfo>' + text + '</watermarkinfo>', 'text/xml');
  const kind = document.querySelector('input[name="kind"]:checked');
  const type = doc.querySelector('watermark > type');
  if (type && kind) type.textContent = kind.value;
  const info = doc.querySelector('watermark > info');
  if (info) {
    // The style and the angle go as their codes, which the program reads whatever the language.
    const style = info.querySelector(':scope > style');
    if (style && document.getElementById('style').value) style.textContent = document.getElementById('style').value;
    const angleType = info.querySelector(':scope > angle > type');
    if (angleType && document.getElementById('angletype').value)
      angleType.textContent = document.getElementById('angletype').value;
    const amount = document.getElementById('angleamount');
    const amountText = info.querySelector(':scope > angle > amount');
    if (amount && amountText) amountText.textContent = amount.value;
    const amountSetting = info.querySelector(':scope > angle > angleamount');
    if (amount && amountSetting) amountSetting.setAttribute('CURRENT', amount.value);
    const first = info.querySelector(':scope > firstpageonly');
    if (first) first.textContent = document.getElementById('firstpageonly').checked ? '1' : '0';
    for (const name of ['font', 'size', 'shade']) {
      const e = info.querySelector(':scope > ' + name);
      if (e) e.textContent = document.getElementById(name).value;
    }
    const color = info.querySelector(':scope > color');
    if (color && document.getElementById('color').dataset.color) color.textContent = document.getElementById('color').dataset.color;
    const image = info.querySelector(':scope > imagefile');
    if (image) image.textContent = document.getElementById('imagefile').value;
    const selected = info.querySelector('texts > selected');
    if (selected && document.getElementById('texts').value) selected.textContent = document.getElementById('texts').value;
  }
  return new XMLSerializer().serializeToString(doc);
}

window.LoadFromXml = function () {
  document.body.dataset.loaded = '1';
};

window.addEventListener('DOMContentLoaded', () => {
  document.getElementById('add').addEventListener('click', async () => {
    const text = document.getElementById('newtext').value;
    if (!text) return;
    await watermarkEvent('save', 'temp', stateDocument());
    const ok = await watermarkEvent('textadd', 'onclick', text);
    document.body.dataset.added = ok;
    if (ok === 'true') {
      const option = document.createElement('option');
      option.value = option.textContent = text;
      document.getElementById('texts').appendChild(option);
      document.getElementById('save').disabled = false;
    }
  });
  document.getElementById('delete').addEventListener('click', async () => {
    const list = document.getElementById('texts');
    const ok = await watermarkEvent('textdelete', 'onclick', list.value);
    if (ok === 'true' && list.selectedOptions[0]) {
      list.selectedOptions[0].remove();
      document.getElementById('save').disabled = false;
    }
  });
  const color = document.getElementById('color');
  const swatch = document.getElementById('swatch');
  swatch.style.background = cssColor(color.dataset.color);
  color.addEventListener('click', async () => {
    const chosen = await watermarkEvent('color', 'oncolor', String(colorNumber(color.dataset.color) ?? 0));
    if (chosen && cssColor(chosen)) {
      color.dataset.color = chosen;
      swatch.style.background = cssColor(chosen);
      document.getElementById('save').disabled = false;
    }
    document.body.dataset.color = chosen || '';
  });
  document.getElementById('image').addEventListener('click', async () => {
    const file = await watermarkEvent('image', 'onclick', 'Select Image');
    if (file) {
      document.getElementById('imagefile').value = file;
      // A chosen picture is the watermark's kind.
      document.getElementById('kind-image').checked = true;
      document.getElementById('save').disabled = false;
    }
    document.body.dataset.image = file || '';
  });
  // Any choice of the dialog can be saved.
  for (const id of ['kind-text', 'kind-image', 'style', 'angletype', 'angleamount', 'firstpageonly', 'font', 'size', 'shade']) {
    const control = document.getElementById(id);
    if (control) control.addEventListener('change', () => { document.getElementById('save').disabled = false; });
  }
  document.getElementById('save').addEventListener('click', async () => {
    const ok = await watermarkEvent('save', 'onclick', stateDocument());
    document.body.dataset.saved = ok;
    await window.external.EndDialog('pcscanwatermark', ok, 1);
  });
  document.getElementById('cancel').addEventListener('click', async () => {
    await watermarkEvent('cancel', 'onclick', '');
    await window.external.EndDialog('pcscanwatermark', '', 2);
  });
  window.external.OnShown('pcscanwatermark', '');
});
