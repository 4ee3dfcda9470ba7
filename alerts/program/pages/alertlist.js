// The alert list's page: the saved devices read when it opens, its device list fetched anew in
// place by Reload, which the program calls and which answers at once; each device offers its
// trouble-shooting and supplies when it has them; the devices' states refreshed while it shows;
// Alert Settings and Close.
(function () {
  'use strict';
  const screen = 'AlertListLogicClass';
  const refreshPeriod = 5000;
  // One page event of the list.
  function send(event, data) {
    return window.external.OnEvent(screen, event, data || '').catch(() => '');
  }
  // The device a device element shows, as the program reads a selected item.
  function selectedItem(device) {
    const doc = document.implementation.createDocument(null, 'device');
    const item = doc.documentElement;
    item.setAttribute('name', device.dataset.name || '');
    item.setAttribute('model', device.dataset.model || '');
    item.setAttribute('isUSB', device.dataset.isusb || '0');
    item.setAttribute('portname', device.dataset.portname || '');
    return new XMLSerializer().serializeToString(doc);
  }
  // Each newly shown device's trouble-shooting and supplies buttons, when the program has them.
  async function offerActions() {
    for (const device of document.querySelectorAll('#devices .device')) {
      if (device.dataset.offered) continue;
      device.dataset.offered = '1';
      if (await send('isTroubleShootAvailable', device.dataset.model) === 'true')
        device.querySelector('.troubleshoot').hidden = false;
      if (await send('ShowHideOrderSupplies', selectedItem(device)) === 'true')
        device.querySelector('.order').hidden = false;
    }
    document.body.dataset.offered = String(document.querySelectorAll('#devices .device').length);
  }
  // The page fetched again; its device list replaces the shown one.
  window.Reload = function () {
    fetch(location.href, { cache: 'no-store' }).then((r) => r.text()).then((html) => {
      const fresh = new DOMParser().parseFromString(html, 'text/html').getElementById('devices');
      const shown = document.getElementById('devices');
      if (fresh && shown) shown.replaceWith(fresh);
      return offerActions();
    }).catch(() => {});
    return true;
  };
  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('close').addEventListener('click', () => send('ONCLOSE'));
    document.getElementById('alertsettings').addEventListener('click', async () => {
      const program = await window.external.OnEvent('oemframework.getproperty',
        'oem.paths.apppaths.properties.qvrapp_exe_name', 'oem').catch(() => '');
      send('OnAlertSettings', program);
    });
    // A device's buttons, on the list the program may have replaced since.
    document.addEventListener('click', (e) => {
      const button = e.target.closest('#devices .device button');
      if (!button) return;
      const device = button.closest('.device');
      if (button.classList.contains('troubleshoot')) send('OnTroubleShoot', selectedItem(device));
      else if (button.classList.contains('order')) send('OnOrderSupply', device.dataset.model);
    });
    offerActions();
    // The saved devices are read by the program, which reloads the list when they are; while the
    // list shows, their states are read again every few seconds, after each answer.
    send('PAGE_LOAD').finally(() => setTimeout(function refresh() {
      send('UPDATE_STATUS').finally(() => setTimeout(refresh, refreshPeriod));
    }, refreshPeriod));
  });
})();
