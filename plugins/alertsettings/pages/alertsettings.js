// The alert settings screen: the fields filled from the program's document (LoadFromXml), the
// page's document for the save, the test mail, the history's filters and export, and the tabs.
// The SMTP password never comes from the program: the field stays empty, and a save or test that
// leaves it empty sends no password, so the stored one is kept.
'use strict';

let current = null;

// A value as XML element text.
function escapeXml(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// One element "<name>text</name>".
function tag(name, text) {
  return '<' + name + '>' + escapeXml(text) + '</' + name + '>';
}

// The text of the first node of a path, empty when none.
function textAt(doc, path) {
  const r = doc.evaluate(path, doc, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
  return r ? r.textContent : '';
}

const $ = (id) => document.getElementById(id);
const flag = (id) => ($(id).checked ? '1' : '0');

// Shows a tab.
function showTab(name) {
  for (const b of document.querySelectorAll('.tab')) b.classList.toggle('active', b.dataset.tab === name);
  for (const p of document.querySelectorAll('.panel')) p.classList.toggle('active', p.id === name);
  document.body.dataset.tab = name;
}

// The "Custom" entry of each interval list and the box of its own number, which only that entry
// takes: with a preset chosen the box is greyed.
const customIntervals = { 'printer-interval': ['5', 'printer-custom'], 'email-interval': ['6', 'email-custom'] };
function enableCustomIntervals() {
  for (const [list, [custom, box]] of Object.entries(customIntervals)) $(box).disabled = $(list).value !== custom;
}

// The fields from the program's document.
function LoadFromXml(text) {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length) return '0';
  current = doc;
  const p = '/alertsettings/printeralert/';
  const e = '/alertsettings/emailalert/';
  $('alerts-on').checked = textAt(doc, p + 'howoften') !== '0' && textAt(doc, p + 'howoften') !== '';
  $('when-printing').checked = textAt(doc, p + 'when/printing') === '1';
  $('when-warning').checked = textAt(doc, p + 'when/errorcancontinue') === '1';
  $('when-error').checked = textAt(doc, p + 'when/onerror/enabled') === '1';
  $('printer-interval').value = textAt(doc, p + 'when/interval/predefined');
  $('printer-custom').value = textAt(doc, p + 'when/interval/custom');
  $('email-on').checked = textAt(doc, e + 'statussetup') === '1';
  $('email-interval').value = textAt(doc, e + 'interval/predefined');
  $('email-custom').value = textAt(doc, e + 'interval/custom');
  $('server').value = textAt(doc, e + 'smtpconfig/server');
  $('auth').checked = textAt(doc, e + 'smtpconfig/smtpauthrequired') === '1';
  $('userid').value = textAt(doc, e + 'smtpconfig/userid');
  $('password').value = '';
  $('email1').value = textAt(doc, e + 'smtpconfig/email1/id');
  $('email1-on').checked = textAt(doc, e + 'smtpconfig/email1/enabled') === '1';
  $('email2').value = textAt(doc, e + 'smtpconfig/email2/id');
  $('email2-on').checked = textAt(doc, e + 'smtpconfig/email2/enabled') === '1';
  enableCustomIntervals();
  $('when').disabled = !$('alerts-on').checked;
  loadedDocument = settingsDocument();
  document.body.dataset.loaded = '1';
  return '1';
}

// The page's document as the program's last load filled it, for the program's question whether the
// page holds unsaved edits.
let loadedDocument = null;
window.IsDirtyUI = () => (loadedDocument !== null && settingsDocument() !== loadedDocument ? '1' : '0');

// The printer alerts switched at once: switched off, the program turns every alert and the e-mail
// alert off, and the page shows what it answers; the choices are greyed while alerts are off.
// Switched on again, the choices put aside come back (the program's, warnings and errors, when the
// page put none aside).
const choiceBoxes = [ 'when-printing', 'when-warning', 'when-error', 'email-on' ];
let putAside = null;
async function switchPrinterAlerts() {
  const on = $('alerts-on').checked;
  document.body.dataset.alerts = '';
  if (!on && choiceBoxes.some((id) => $(id).checked))
      putAside = Object.fromEntries(choiceBoxes.map((id) => [id, $(id).checked]));
  await window.external.OnEvent('alertsettings.howoften', 'set', on ? '2' : '0');
  const often = Number(await window.external.OnEvent('alertsettings.howoften', 'get', ''));
  const when = Number(await window.external.OnEvent('alertsettings.when', 'get', ''));
  if (!on) {
    if ((often & 1) === 0) $('email-on').checked = false;
    if (when === 1) for (const id of ['when-printing', 'when-warning', 'when-error']) $(id).checked = false;
  } else if (!['when-printing', 'when-warning', 'when-error'].some((id) => $(id).checked)) {
      const back = putAside || {
          'when-printing' : false,
          'when-warning' : (when & 2) !== 0,
          'when-error' : (when & 4) !== 0,
          'email-on' : (often & 1) !== 0
      };
      for (const id of choiceBoxes)
          $(id).checked = back[id];
      putAside = null;
  }
  $('when').disabled = !$('alerts-on').checked;
  document.body.dataset.alerts = String(often);
}

// The password element only when one was typed.
function passwordTag() {
  return $('password').value ? tag('password', $('password').value) : '';
}

// The page's settings document.
function settingsDocument() {
  const doc = current;
  const content = doc ? ['title', 'introduction', 'conclusion', 'hostname', 'ipaddr', 'username']
    .map((n) => tag(n, textAt(doc, '/alertsettings/emailalert/content/' + n))).join('') : '';
  const log = doc ? ['enabled', 'filesize', 'deletemethod']
    .map((n) => tag(n, textAt(doc, '/alertsettings/alertlogsetting/' + n))).join('') : '';
  return '<alertsettings>' +
    '<printeralert>' + tag('howoften', $('alerts-on').checked ? '2' : '0') + '<when>' +
    tag('printing', flag('when-printing')) + tag('errorcancontinue', flag('when-warning')) +
    '<onerror>' + tag('enabled', flag('when-error')) + '</onerror>' +
    '<interval>' + tag('predefined', $('printer-interval').value) + tag('custom', $('printer-custom').value) +
    '</interval></when></printeralert>' +
    '<emailalert>' + tag('statussetup', flag('email-on')) +
    '<interval>' + tag('predefined', $('email-interval').value) + tag('custom', $('email-custom').value) +
    '</interval><smtpconfig>' + tag('server', $('server').value) + tag('smtpauthrequired', flag('auth')) +
    tag('userid', $('userid').value) + passwordTag() +
    '<email1>' + tag('id', $('email1').value) + tag('enabled', flag('email1-on')) + '</email1>' +
    '<email2>' + tag('id', $('email2').value) + tag('enabled', flag('email2-on')) + '</email2>' +
    '</smtpconfig><content>' + content + '</content></emailalert>' +
    '<alertlogsetting>' + log + '</alertlogsetting></alertsettings>';
}

// The test request of the e-mail tab.
function testRequest() {
  return tag('server', $('server').value) + tag('email1', $('email1').value) + tag('email2', $('email2').value) +
    tag('userid', $('userid').value) + passwordTag() + tag('authentication', flag('auth')) +
    tag('email1enabled', flag('email1-on')) + tag('email2enabled', flag('email2-on'));
}

// The rows of the shown history: fields split by tabs, rows by line breaks.
function getCSVData() {
  let rows = '';
  for (const tr of document.querySelectorAll('#historylist tr.log'))
    rows += Array.from(tr.cells, (c) => c.textContent.replace(/[\t\r\n]/g, ' ')).join('\t') + '\r\n';
  return rows;
}

// Reloads the page file the program rebuilt.
async function reload(answer) {
  if (answer !== 'true' && answer !== 'REFRESH') return;
  await window.external.AllowNavigation();
  location.reload();
}

// Replaces the text of every element marked data-text with its translation.
async function translatePage() {
  for (const e of document.querySelectorAll('[data-text]')) {
    const text = await window.external.GetLocalizedString(e.dataset.text);
    if (text) e.textContent = text;
  }
}

const on = (id, handler) => $(id).addEventListener('click', handler);

document.addEventListener('DOMContentLoaded', async () => {
  for (const b of document.querySelectorAll('.tab')) {
    b.addEventListener('click', async () => {
      showTab(b.dataset.tab);
      await window.external.OnEvent('alertsettings.setheader', 'header', b.dataset.tab);
    });
  }
  for (const list of Object.keys(customIntervals)) $(list).addEventListener('change', enableCustomIntervals);
  enableCustomIntervals();
  $('alerts-on').addEventListener('change', switchPrinterAlerts);
  on('save', async () => {
    document.body.dataset.saved = '';
    const answer = await window.external.OnEvent('alertsettings.save', 'onclick', settingsDocument());
    $('password').value = '';
    // Saved ("FALSE": nothing left for Save): what the page shows is what the program holds.
    if (answer === 'FALSE') loadedDocument = settingsDocument();
    document.body.dataset.saved = answer;
  });
  on('testemail', async () => {
    document.body.dataset.tested = '';
    await window.external.OnEvent('alertsettings.testemail', 'onclick', testRequest());
    document.body.dataset.tested = '1';
  });
  on('editcontent', () => window.external.OnEvent('alertsettings.editemailcontent', 'onclick', ''));
  on('refresh', async () => reload(await window.external.OnEvent('alertsettings.history', 'refresh', '')));
  on('deleteall', async () => {
    const answer = await window.external.OnEvent('alertsettings.deleteall', 'onclick', '');
    if (answer === 'TRUE') await reload('true');
  });
  on('export', async () => {
    document.body.dataset.exported = '';
    document.body.dataset.exported = await window.external.OnEvent('alertsettings.excelexport', 'export', '');
  });
  on('logpref', async () => reload(await window.external.OnEvent('alertsettings.logpref', 'onclick', '')));
  $('history-type').addEventListener('change', async (ev) =>
    reload(await window.external.OnEvent('alertsettings.history', 'changefilter', ev.target.value)));
  $('history-device').addEventListener('change', async (ev) =>
    reload(await window.external.OnEvent('alertsettings.history', 'changedevicefilter', ev.target.value)));
  $('history-type').selectedIndex = Number($('history-type').dataset.current || 0);
  $('history-device').selectedIndex = Number($('history-device').dataset.current || 0);
  showTab(document.body.dataset.tab || 'printer');
  await translatePage();
  await window.external.OnShown('alertsettings', '');
  document.body.dataset.ready = '1';
});
