// The scan-to-PC settings screen: the activation check box, the scanner status line and the
// profiles: the chosen one's settings on a basic and an image tab changed, kept while another is
// shown, saved, reset to the default settings, deleted and moved up or down.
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

// The profiles' stored forms the program hands over, parsed; null before it has.
let settings = null;

// The configuration document the program hands over when the screen is shown.
window.LoadFromXml = function (xml) {
  const doc = xml ? new DOMParser().parseFromString(xml, 'text/xml') : null;
  settings = doc && !doc.querySelector('parsererror') ? doc : null;
  document.body.dataset.loaded = settings ? '1' : '0';
  // A folder a dialog chose shows.
  const saveto = document.getElementById('saveto');
  const list = document.getElementById('profiles');
  const stored = settings && list ? [...settings.querySelectorAll('profiles > profile')]
    .find((p) => p.getAttribute('name') === list.value) : null;
  const folder = stored ? stored.querySelector('basic > saveto') : null;
  if (saveto && folder) saveto.value = folder.textContent;
};

// The element at the path below `parent`, made when it is missing.
function childAt(parent, path) {
  let node = parent;
  for (const name of path.split('/')) {
    let next = [...node.children].find((c) => c.tagName === name);
    if (!next) {
      next = node.ownerDocument.createElement(name);
      node.appendChild(next);
    }
    node = next;
  }
  return node;
}

// The shown profile's stored form with the page's values set in; empty before the program handed
// the profiles over or when it holds none of that name.
function profileDocument(name) {
  if (!settings) return '';
  const stored = [...settings.querySelectorAll('profiles > profile')].find((p) => p.getAttribute('name') === name);
  if (!stored) return '';
  const profile = stored.cloneNode(true);
  const fields = [['imagetype', 'basic/imagetype'], ['resolution', 'basic/resolution'],
    ['scansize', 'basic/scansize/type'], ['saveto', 'basic/saveto'], ['format', 'basic/format/selectedtype'],
    ['application', 'basic/actionaftersaving/application']];
  for (const [id, path] of fields) {
    const control = document.getElementById(id);
    if (control && (control.tagName !== 'SELECT' || control.value)) childAt(profile, path).textContent = control.value;
  }
  for (const box of document.querySelectorAll('#details input[type=checkbox][data-path]'))
    childAt(profile, box.dataset.path).textContent = box.checked ? '1' : '0';
  return new XMLSerializer().serializeToString(profile);
}

// Shows one tab of the profile's settings.
function showTab(name) {
  const tabs = [...document.querySelectorAll('#details .tab')];
  const shown = tabs.some((t) => t.id === name) ? name : 'basic';
  for (const t of tabs) t.hidden = t.id !== shown;
  for (const b of document.querySelectorAll('#tabs button')) b.classList.toggle('current', b.dataset.tab === shown);
  document.body.dataset.tab = shown;
}

// Whether the profiles hold changes not saved yet, kept while the page is shown again, and told.
function markUnsaved(on) {
  if (on !== undefined) sessionStorage.setItem('pcscansettings.unsaved', on ? '1' : '');
  const note = document.getElementById('unsaved');
  if (note) note.hidden = sessionStorage.getItem('pcscansettings.unsaved') !== '1';
}

// The program asks before the page is left: the profiles hold changes not saved yet.
window.IsDirtyUI = () => (sessionStorage.getItem('pcscansettings.unsaved') === '1' ? '1' : '0');

// The page shown again as the program rebuilt it.
async function reloadPage() {
  await window.external.AllowNavigation();
  window.location.reload();
}

// The applications that take the format, the profile's one chosen.
async function fillApplications(format) {
  const select = document.getElementById('application');
  if (!select) return;
  const answer = await scanEvent('applist', 'getsupportedapplist', format);
  const doc = new DOMParser().parseFromString(answer || '<applicationlist/>', 'text/xml');
  const current = select.value || select.dataset.current;
  select.replaceChildren();
  for (const app of doc.querySelectorAll('application')) {
    const option = document.createElement('option');
    option.value = app.getAttribute('id') || '';
    const name = app.querySelector('name');
    option.textContent = (name ? name.textContent : app.textContent).trim();
    select.appendChild(option);
  }
  if ([...select.options].some((o) => o.value === current)) select.value = current;
}

// What follows a file format chosen: its program, whether it is an OCR format, its applications.
async function formatChosen(format) {
  document.getElementById('ocrformat').hidden = (await scanEvent('ocr', 'isocrformat', format)) !== 'true';
  await scanEvent('basic.formatoption', 'selectedformat', format);
  await fillApplications(format);
}

// Runs a profile button's event with the shown profile's name; the page is shown again when it took.
function profileButton(id, control, name) {
  const button = document.getElementById(id);
  if (!button) return;
  button.addEventListener('click', async () => {
    const list = document.getElementById('profiles');
    const profile = list.value;
    if (!profile) return;
    const edited = profileDocument(profile);
    if (edited) await scanEvent('profile', 'tempsave', edited);
    const answer = await scanEvent(control, name, profile);
    document.body.dataset[id] = answer;
    if (answer === 'TRUE') {
      // The default settings are saved at once; the other changes wait for Save.
      markUnsaved(id !== 'default');
      await reloadPage();
    }
  });
}

window.addEventListener('DOMContentLoaded', () => {
  markUnsaved();
  const box = document.getElementById('scanactivation');
  box.addEventListener('change', async () => {
    box.disabled = true;
    const answer = await scanEvent('sm', 'activate', box.checked ? '1' : '0');
    if (answer !== 'TRUE')
      box.checked = !box.checked;
    document.body.dataset.activation = answer;
    box.disabled = false;
  });
  // The device's user for this PC, changed in the program's Scan ID dialog; the one kept is shown.
  const change = document.getElementById('changeuser');
  if (change) {
    change.addEventListener('click', async () => {
      change.disabled = true;
      const user = await scanEvent('actcred', 'change', '');
      if (user) document.getElementById('userid').textContent = user;
      document.body.dataset.userchanged = user;
      change.disabled = false;
    });
  }
  const list = document.getElementById('profiles');
  let shown = list.value;
  list.addEventListener('change', async () => {
    // The shown profile's edits stay in the program while another is shown.
    const edited = profileDocument(shown);
    if (edited) await scanEvent('profile', 'tempsave', edited);
    shown = list.value;
    if ((await scanEvent('profile', 'onselect', list.value)) === 'TRUE') await reloadPage();
  });
  for (const control of document.querySelectorAll('#details select, #details input')) {
    control.addEventListener('change', async () => {
      const edited = profileDocument(list.value);
      if (edited) await scanEvent('profile', 'tempsave', edited);
      await scanEvent('profile', 'modified', '');
      markUnsaved(true);
      if (control.id === 'format') {
        const app = document.getElementById('defaultapp');
        app.textContent = await scanEvent('basic.format', 'change', control.value);
        await formatChosen(control.value);
      }
      document.body.dataset.modified = control.id;
    });
  }
  const details = document.getElementById('details');
  showTab(details.dataset.tab);
  for (const button of document.querySelectorAll('#tabs button')) {
    button.addEventListener('click', async () => {
      await scanEvent('tab', 'onselect', button.dataset.tab);
      showTab(button.dataset.tab);
    });
  }
  const save = document.getElementById('save');
  save.addEventListener('click', async () => {
    save.disabled = true;
    document.body.dataset.saved = await scanEvent('save', 'onclick', profileDocument(list.value));
    if (document.body.dataset.saved === 'TRUE') markUnsaved(false);
    save.disabled = false;
  });
  profileButton('default', 'default', 'onclick');
  profileButton('delete', 'delete', 'onclick');
  profileButton('moveup', 'profile', 'moveup');
  profileButton('movedown', 'profile', 'movedown');
  document.getElementById('add').addEventListener('click', async () => {
    const answer = await scanEvent('add', 'onclick', '');
    document.body.dataset.added = answer;
    if (answer === 'TRUE') {
      markUnsaved(true);
      await reloadPage();
    }
  });
  document.getElementById('rename').addEventListener('click', async () => {
    const doc = document.implementation.createDocument(null, 'profile');
    doc.documentElement.setAttribute('currentname', list.value);
    doc.documentElement.setAttribute('newname', document.getElementById('newname').value);
    document.body.dataset.renamed = await scanEvent('rename', 'onclick', new XMLSerializer().serializeToString(doc));
    if (document.body.dataset.renamed === 'TRUE') {
      markUnsaved(true);
      await reloadPage();
    }
  });
  // A name typed in a script the device cannot take from this keyboard's language is told at once.
  const newname = document.getElementById('newname');
  newname.addEventListener('input', async () => {
    const hint = document.getElementById('langhint');
    if (!/[^\x00-\x7f]/.test(newname.value)) {
      hint.hidden = true;
      return;
    }
    const lang = new DOMParser().parseFromString(await scanEvent('inputlang', 'supportedlanguage', '') || '<a/>', 'text/xml');
    const result = lang.querySelector('result');
    hint.hidden = !result || result.textContent !== '0';
  });
  // The popups of the shown profile take its edits first.
  const keepEdits = async () => {
    const edited = profileDocument(list.value);
    if (edited) await scanEvent('save', 'temponclick', edited);
  };
  const browse = document.getElementById('browse');
  if (browse) {
    browse.addEventListener('click', async () => {
      const folder = await scanEvent('folderdlg', 'onclick', list.value);
      if (folder) {
        const saveto = document.getElementById('saveto');
        saveto.value = folder;
        saveto.dispatchEvent(new Event('change'));
      }
      document.body.dataset.browsed = folder || '';
    });
  }
  const formatoption = document.getElementById('formatoption');
  if (formatoption) {
    formatoption.addEventListener('click', async () => {
      await keepEdits();
      document.body.dataset.formatoption = await scanEvent('basic.formatoption', 'onclick', list.value);
    });
  }
  const appdetail = document.getElementById('appdetail');
  if (appdetail) {
    appdetail.addEventListener('click', async () => {
      await keepEdits();
      const answer = await scanEvent('appdetail', 'onclick', '');
      document.body.dataset.appdetail = answer;
      if (answer === 'true') await reloadPage();
    });
  }
  document.getElementById('savelocation').addEventListener('click', async () => {
    await keepEdits();
    document.body.dataset.savelocation = await scanEvent('search', 'onclick', list.value);
  });
  document.getElementById('watermark').addEventListener('click', async () => {
    await keepEdits();
    document.body.dataset.watermark = await scanEvent('watermarkoption', 'onclick', list.value);
  });
  const app = document.getElementById('defaultapp');
  if (app && app.dataset.format) {
    scanEvent('basic.format', 'change', app.dataset.format).then((name) => {
      app.textContent = name;
      app.dataset.filled = '1';
    });
  }
  const format = document.getElementById('format');
  if (format) formatChosen(format.value);
  window.external.OnShown('pcscansettings', '').then(() => fillStatus(50));
});
