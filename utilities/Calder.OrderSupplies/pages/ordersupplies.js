// The supplies screen's page: the chosen device goes to the program, which writes the screen
// document anew and asks the page to reload it ("Reload"); the program may choose a device
// ("selectDevice") and hand in a device's picture once it has come ("UpdateImage").
(function () {
  'use strict';
  const screen = 'OrderSupplies';
  const parts = location.pathname.split('/');
  const viewBase = '/' + parts[1] + '/' + parts[2] + '/';

  // One page event of the screen.
  function send(event, data) {
    return window.external.OnEvent(screen, event, data || '').catch(() => '');
  }

  // The bridge address of a local file.
  function fileUrl(path) {
    return viewBase + 'file' + path.split('/').map(encodeURIComponent).join('/');
  }

  // Attribute text with its markup characters escaped.
  function escaped(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  // The chosen device as the program reads it: an item with its listed attributes.
  function deviceText(option) {
    let attributes = '';
    for (const a of option.attributes)
      if (a.name.startsWith('data-')) attributes += ' ' + a.name.slice(5) + '="' + escaped(a.value) + '"';
    return '<DevInfo><item' + attributes + '/></DevInfo>';
  }

  // Only web addresses are opened as the order link.
  function isWebLink(link) {
    return /^https?:\/\/./i.test(link || '');
  }

  // Fills in what the document's text does not say directly: the picture, the gauges, the link and
  // the translated texts.
  function dress() {
    const picture = document.getElementById('picture');
    if (picture) {
      // A picture that is not there yet (a USB device's comes later) shows the default one.
      picture.addEventListener('error', () => {
        if (!picture.dataset.fallback) {
          picture.dataset.fallback = '1';
          picture.src = 'IMG_DB/default.gif';
        }
      });
      if (picture.dataset.path) picture.src = fileUrl(picture.dataset.path);
    }
    for (const bar of document.querySelectorAll('.bar')) {
      const level = parseInt(bar.dataset.level, 10);
      bar.style.width = (isNaN(level) || level > 100 ? 0 : level) + '%';
    }
    const order = document.getElementById('order');
    if (order) {
      const usable = isWebLink(order.dataset.link);
      if (usable) order.href = order.dataset.link;
      else order.removeAttribute('href');
      order.setAttribute('aria-disabled', usable ? 'false' : 'true');
      order.classList.toggle('disabled', !usable);
    }
    for (const e of document.querySelectorAll('[data-loc]')) {
      window.external.GetLocalizedString(e.dataset.loc).then((text) => { if (text) e.textContent = text; }, () => {});
    }
  }

  // The device chosen in the list goes to the program.
  function chosen() {
    const list = document.getElementById('devicelist');
    const option = list && list.selectedIndex >= 0 ? list.options[list.selectedIndex] : null;
    if (option) send('SELECT_CHANGE', deviceText(option));
  }

  // The screen document as the program last wrote it, in place of the shown one.
  window.Reload = function () {
    const list = document.getElementById('devicelist');
    const keep = list && list.selectedIndex >= 0 ? list.options[list.selectedIndex].dataset.portname : null;
    fetch(location.href, { cache: 'no-store' }).then((r) => r.text()).then((html) => {
      const fresh = new DOMParser().parseFromString(html, 'text/html').getElementById('content');
      const content = document.getElementById('content');
      if (!fresh || !content) return;
      content.innerHTML = fresh.innerHTML;
      const again = document.getElementById('devicelist');
      if (again && keep !== null)
        for (let i = 0; i < again.options.length; ++i)
          if (again.options[i].dataset.portname === keep) again.selectedIndex = i;
      dress();
      document.body.dataset.reloads = String((parseInt(document.body.dataset.reloads || '0', 10) || 0) + 1);
    }, () => {});
    return true;
  };

  // The device of the port, else the first whose model holds the model name, is chosen.
  window.selectDevice = function (model, port) {
    document.body.dataset.asked = (model || '') + '|' + (port || '');
    const list = document.getElementById('devicelist');
    if (!list) return false;
    const options = Array.from(list.options);
    const lower = (s) => String(s || '').toLowerCase();
    let found = port ? options.find((o) => lower(o.dataset.portname) === lower(port)) : undefined;
    if (!found && model)
      found = options.find((o) => lower(o.dataset.modelname).includes(lower(model)) ||
        lower(o.dataset.fullmodelname).includes(lower(model)));
    if (!found) return false;
    list.selectedIndex = found.index;
    chosen();
    return true;
  };

  // The device's picture has come: shown when it is the one of the chosen device.
  window.UpdateImage = function (path) {
    document.body.dataset.updated = path;
    const picture = document.getElementById('picture');
    if (picture && picture.dataset.path === path) {
      delete picture.dataset.fallback;
      picture.src = fileUrl(path) + '?t=' + Date.now();
    }
    return true;
  };

  document.addEventListener('DOMContentLoaded', () => {
    dress();
    document.addEventListener('change', (e) => { if (e.target && e.target.id === 'devicelist') chosen(); });
    document.addEventListener('click', (e) => {
      const id = e.target && e.target.id;
      if (id === 'sortname') send('SORT_BYNAME');
      else if (id === 'sorttoner') send('SORT_BYEMPTY_TONER');
    });
  });
})();
