// The alert window's page: asks the program for the device's status every 3 seconds and hands the
// buttons' clicks to it.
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
    setTimeout(check, period);
  });
})();
