// The "Fax to PC" screen: the choices sent back as the page document on save, the folder dialog,
// the application dialog, the default application of the image type and the status line.
'use strict';

const $ = (id) => document.getElementById(id);

// A value between the quotes of an attribute.
function escapeAttribute(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// One element with its CURRENT value.
function current(name, value) {
  return '<' + name + ' CURRENT="' + escapeAttribute(value) + '"/>';
}

// The checked radio button's value of a group, empty when none.
function checked(name) {
  const r = document.querySelector('input[name="' + name + '"]:checked');
  return r ? r.value : '';
}

// The page document of the choices shown.
function settingsDocument() {
  return '<RaDorSettings>' + current('ReceivingInfo', checked('ReceivingInfo')) +
    current('ImageType', $('imagetype').value) + current('SaveLocation', $('savelocation').value) +
    current('Prefix', $('prefix').value) + current('FileNameFormat', $('nameformat').value) +
    current('PrintReceivedFax', checked('PrintReceivedFax')) +
    current('ActionAfterFaxReceive', checked('ActionAfterFaxReceive')) +
    current('OpenWith_Option', $('openwith').value) + '</RaDorSettings>';
}

// Reloads the page file the program rebuilt.
async function reload(answer) {
  if (answer !== 'true') return;
  await window.external.AllowNavigation();
  location.reload();
}

// The image type's default application, its name beside the list.
async function showDefaultApplication() {
  const format = $('imagetype').value.replace(/^ImageType_/, '');
  $('defaultapp').textContent = await window.external.OnEvent('pcfaxsettings.format', 'change', format);
}

// The status text once the request has an answer.
async function showStatus() {
  for (let i = 0; i < 50; i++) {
    const text = await window.external.OnEvent('pcfaxsettings.status', 'get', '');
    if (text) {
      $('status').textContent = text;
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Replaces the text of every element marked data-text with its translation.
async function translatePage() {
  for (const e of document.querySelectorAll('[data-text]')) {
    const text = await window.external.GetLocalizedString(e.dataset.text);
    if (text) e.textContent = text;
  }
}

const on = (id, handler) => $(id).addEventListener('click', handler);

// The choices as the page showed them, for the program's question whether it holds unsaved edits.
let shownDocument = null;
window.IsDirtyUI = () => (shownDocument !== null && settingsDocument() !== shownDocument ? '1' : '0');

document.addEventListener('DOMContentLoaded', async () => {
  shownDocument = settingsDocument();
  on('save', async () => {
    document.body.dataset.saved = '';
    const answer = await window.external.OnEvent('pcfaxsettings.save', 'onclick', settingsDocument());
    document.body.dataset.saved = answer;
    await reload(answer);
  });
  // The default choices shown; they are kept when saved.
  on('default', async () => reload(await window.external.OnEvent('pcfaxsettings.default', 'onclick', '')));
  on('browse', async () => {
    const folder = await window.external.OnEvent('pcfaxsettings.savelocation_button', 'onclick',
      $('browse').dataset.title);
    if (folder) $('savelocation').value = folder;
  });
  on('applications', async () => reload(await window.external.OnEvent('pcfaxsettings.appdetail', 'onclick', '')));
  on('refresh', async () => {
    $('status').textContent = '';
    await window.external.OnEvent('pcfaxsettings.status', 'refresh', '');
    await showStatus();
  });
  $('imagetype').addEventListener('change', showDefaultApplication);
  await translatePage();
  await window.external.OnShown('pcfaxsettings', '');
  await showDefaultApplication();
  document.body.dataset.ready = '1';
  await showStatus();
});
