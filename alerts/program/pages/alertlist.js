// The alert list's page: its device list fetched anew in place by Reload, which the program calls
// and which answers at once; Close ends the list.
(function () {
  'use strict';
  const screen = 'AlertListLogicClass';
  // The page fetched again; its device list replaces the shown one.
  window.Reload = function () {
    fetch(location.href, { cache: 'no-store' }).then((r) => r.text()).then((html) => {
      const fresh = new DOMParser().parseFromString(html, 'text/html').getElementById('devices');
      const shown = document.getElementById('devices');
      if (fresh && shown) shown.replaceWith(fresh);
    }).catch(() => {});
    return true;
  };
  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('close').addEventListener('click', () =>
      window.external.OnEvent(screen, 'ONCLOSE', ''));
  });
})();
