// The scan-to-PC settings screen: the activation check box and the scanner status line.
'use strict';

// Sends an event of the screen and gives its answer.
function scanEvent(control, name, data) {
  return window.external.OnEvent('pcscansettings.' + control, name, data);
}

// Asks for the status until a worker has answered, a bounded number of times.
async function fillStatus(tries) {
  const status = document.getElementById('status');
  await scanEvent('status', 'refresh', '');
  for (let i = 0; i < tries; ++i) {
    const text = await scanEvent('status', 'get', '');
    if (text) {
      status.textContent = text;
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// The configuration document the program hands over when the screen is shown.
window.LoadFromXml = function (xml) {
  document.body.dataset.loaded = xml ? '1' : '0';
};

window.addEventListener('DOMContentLoaded', () => {
  const box = document.getElementById('scanactivation');
  box.addEventListener('change', async () => {
    box.disabled = true;
    const answer = await scanEvent('sm', 'activate', box.checked ? '1' : '0');
    if (answer !== 'TRUE')
      box.checked = !box.checked;
    document.body.dataset.activation = answer;
    box.disabled = false;
  });
  const list = document.getElementById('profiles');
  list.addEventListener('change', () => scanEvent('profile', 'onselect', list.value));
  document.getElementById('add').addEventListener('click', async () => {
    const answer = await scanEvent('add', 'onclick', '');
    document.body.dataset.added = answer;
    if (answer === 'TRUE') {
      await window.external.AllowNavigation();
      window.location.reload();
    }
  });
  document.getElementById('rename').addEventListener('click', async () => {
    const doc = document.implementation.createDocument(null, 'profile');
    doc.documentElement.setAttribute('currentname', list.value);
    doc.documentElement.setAttribute('newname', document.getElementById('newname').value);
    document.body.dataset.renamed = await scanEvent('rename', 'onclick', new XMLSerializer().serializeToString(doc));
  });
  document.getElementById('savelocation').addEventListener('click', async () => {
    document.body.dataset.savelocation = await scanEvent('search', 'onclick', list.value);
  });
  document.getElementById('watermark').addEventListener('click', async () => {
    document.body.dataset.watermark = await scanEvent('watermarkoption', 'onclick', list.value);
  });
  const app = document.getElementById('defaultapp');
  if (app && app.dataset.format) {
    scanEvent('basic.format', 'change', app.dataset.format).then((name) => {
      app.textContent = name;
      app.dataset.filled = '1';
    });
  }
  window.external.OnShown('pcscansettings', '').then(() => fillStatus(50));
});
