// The preferences popup: the program hands the preferences to LoadFromXml when the page is shown;
// "Save" sends the whole set back, validated by the program, which shows any message itself.
'use strict';

const kTrayEntries = ['Wex', 'toner_order', 'alert_settings', 'alert_list', 'smartprnt_screen'];
const kLogins = ['advanced', 'accounting'];
// The stored passwords as the program handed them (protected): sent back unless a new one is typed.
const storedPasswords = { advanced: '', accounting: '' };

// The text of the first element at a path below the document, or null when it is missing.
function textAt(doc, path) {
  const node = doc.evaluate(path, doc, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
  return node ? node.textContent : null;
}

// Fills the form from the preferences text; called by the program.
function LoadFromXml(text) {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length) return '0';
  const mode = textAt(doc, '/preferences/usermode');
  for (const radio of document.querySelectorAll('input[name=usermode]')) radio.checked = radio.value === mode;
  document.getElementById('showpopup').checked = textAt(doc, '/preferences/showusermodepopup') !== '0';
  for (const entry of kTrayEntries)
    document.getElementById('tray-' + entry).checked = textAt(doc, '/preferences/trayicon/' + entry) === '1';
  for (const login of kLogins) {
    document.getElementById(login + '-use').checked = textAt(doc, '/preferences/' + login + '/use') === '1';
    document.getElementById(login + '-userid').value = textAt(doc, '/preferences/' + login + '/userid') || '';
    storedPasswords[login] = textAt(doc, '/preferences/' + login + '/password') || '';
    const field = document.getElementById(login + '-password');
    field.value = '';
    field.placeholder = storedPasswords[login] ? '\u25cf\u25cf\u25cf\u25cf\u25cf\u25cf' : '';
  }
  document.body.dataset.loaded = '1';
  return '1';
}

// The form as the preferences text of the file.
function preferencesText() {
  const checked = (id) => (document.getElementById(id).checked ? '1' : '0');
  let text = '<preferences>';
  for (const login of kLogins) {
    const typed = document.getElementById(login + '-password').value;
    text += '<' + login + '>' + xmlElement('use', checked(login + '-use')) +
      xmlElement('userid', document.getElementById(login + '-userid').value) +
      xmlElement('password', typed !== '' ? typed : storedPasswords[login]) + '</' + login + '>';
  }
  const mode = document.querySelector('input[name=usermode]:checked');
  text += xmlElement('usermode', mode ? mode.value : '0') + xmlElement('showusermodepopup', checked('showpopup'));
  text += '<trayicon>' + xmlElement('default', '0');
  for (const entry of kTrayEntries) text += xmlElement(entry, checked('tray-' + entry));
  return text + '</trayicon></preferences>';
}

// Validates by the sections in use and saves; the popup ends once the program saved.
async function save() {
  const advanced = document.getElementById('advanced-use').checked;
  const accounting = document.getElementById('accounting-use').checked;
  if (advanced)
    await window.external.OnEvent('userpreferences.validate', 'onclick', accounting ? 'BOTH' : 'advanced.section');
  const answer = await window.external.OnEvent('userpreferences.save', 'onclick', preferencesText());
  document.body.dataset.saved = answer;
  if (answer === 'NOERROR') await endPopup('NOERROR', 1);
}

document.addEventListener('DOMContentLoaded', async () => {
  document.getElementById('save').addEventListener('click', save);
  document.getElementById('cancel').addEventListener('click', () => endPopup('', 0));
  await translatePage();
  await window.external.OnShown('userpreferences', '');
  document.getElementById('ostype').textContent = await window.external.OnEvent('userpreferences.systeminfo', 'getostype', '');
  document.body.dataset.ready = '1';
});
