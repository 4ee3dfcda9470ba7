// The alert window's page: asks the program for the device's status every 3 seconds and hands the
// buttons' clicks to it (OK, trouble-shooting, supplies and Close).
(function () {
  'use strict';
  const period = 3000;
  // One page event of the window.
  function send(event, data) {
    return window.external.OnEvent('AlertWindow', event, data || '').catch(() => '');
  }
  // The status check, again and again while the page is shown.
  function check() {
    send('UPDATE_STATUS').then((text) => {
      const status = document.getElementById('status');
      if (status && text) status.textContent = text;
      window.lastStatus = text;
    }).finally(() => setTimeout(check, period));
  }
  document.addEventListener('DOMContentLoaded', () => {
    const ok = document.getElementById('ButtonOK');
    if (ok) ok.addEventListener('click', () => send('ButtonOK'));
    document.getElementById('ButtonCancel').addEventListener('click', () => send('OnClose'));
    // Trouble-shooting shows only where the help guide has it for the device's model.
    const guide = document.getElementById('ButtonTroubleShoot');
    guide.hidden = true;
    guide.addEventListener('click', () => send('OnTroubleShoot'));
    send('isTroubleShootAvailable').then((answer) => { guide.hidden = answer !== 'true'; });
    // The supplies program of the suite, as the build names it.
    const order = document.getElementById('ButtonOrderSupply');
    if (order) order.addEventListener('click', async () => {
      const program = await window.external.OnEvent('oemframework.getproperty',
        'oem.paths.apppaths.properties.ordersupplies_exe_name', 'oem').catch(() => '');
      send('OnOrderSupply', program);
    });
    setTimeout(check, period);
  });
})();
