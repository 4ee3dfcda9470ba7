// What the popups plug-in's pages share: translated texts, XML text escaping and the popup's end.
'use strict';

// Replaces the text of every element marked data-text with its translation.
async function translatePage() {
  for (const e of document.querySelectorAll('[data-text]')) {
    const text = await window.external.GetLocalizedString(e.dataset.text);
    if (text) e.textContent = text;
  }
}

// A value as XML element text.
function escapeXml(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// One element "<name>text</name>", the text escaped.
function xmlElement(name, text) {
  return '<' + name + '>' + escapeXml(text) + '</' + name + '>';
}

// Ends the popup with the text it hands back.
function endPopup(text, code) {
  return window.external.EndDialog(document.body.dataset.popup, text, code);
}
