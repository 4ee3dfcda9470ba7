// The program's side of every page: window.external calls the program over a WebSocket, the program
// calls page functions and navigates; keys and menus a browser adds are kept from the user.
(function () {
  'use strict';
  const parts = location.pathname.split('/');
  const base = '/' + parts[1] + '/' + parts[2] + '/';
  // The page's address tells the program which page connected.
  const socket = new WebSocket('ws://' + location.host + base + 'socket?page=' + encodeURIComponent(location.href));
  const outbox = [];
  const calls = [];
  let current = null;
  let nextId = 1;

  // Sends a message now, or when the socket opens.
  function send(message) {
    const text = JSON.stringify(message);
    if (socket.readyState === WebSocket.OPEN) socket.send(text);
    else outbox.push(text);
  }

  // Sends the next queued call when none is outstanding.
  function pump() {
    if (current || calls.length === 0) return;
    current = calls.shift();
    send({ id: current.id, method: current.method, args: current.args });
  }

  // A program method: resolves to its text, rejects with its hr.
  function call(method, args) {
    return new Promise(function (resolve, reject) {
      calls.push({ id: nextId++, method: method, args: args.map(argument), resolve: resolve, reject: reject });
      pump();
    });
  }

  // Texts and numbers pass as they are; anything else goes as null, a type no method takes.
  function argument(value) {
    if (typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean') return value;
    return null;
  }

  // Runs a page function the program asked for and answers with its value.
  function answer(message) {
    const fn = window[message.call];
    if (typeof fn !== 'function') {
      send({ id: message.id, ok: false, missing: true });
      return;
    }
    try {
      Promise.resolve(fn.apply(window, message.args || [])).then(
        function (value) { send({ id: message.id, ok: true, value: value === undefined ? null : value }); },
        function () { send({ id: message.id, ok: false }); });
    } catch (e) {
      send({ id: message.id, ok: false });
    }
  }

  // Tells the program the page's size.
  function sendSize() {
    send({ width: window.innerWidth, height: window.innerHeight });
  }

  socket.addEventListener('open', function () {
    while (outbox.length) socket.send(outbox.shift());
    sendSize();
  });
  socket.addEventListener('message', function (event) {
    let message;
    try { message = JSON.parse(event.data); } catch (e) { return; }
    if (typeof message.navigate === 'string') {
      location.href = message.navigate;
    } else if (typeof message.call === 'string') {
      answer(message);
    } else if (current && message.id === current.id) {
      const done = current;
      current = null;
      if (message.hr === 0) done.resolve(message.result);
      else done.reject(Object.assign(new Error('call failed: ' + done.method), { hr: message.hr }));
      pump();
    }
  });
  window.addEventListener('resize', sendSize);

  const external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string' || name === 'then') return undefined;
      return function () { return call(name, Array.prototype.slice.call(arguments)); };
    }
  });
  Object.defineProperty(window, 'external', { value: external, configurable: true });

  // The page's title and its size in pixels (0 when not given), for a popup's window; asked before
  // the page has loaded, it answers once it has. The size is the one <meta name="qvr-window-size"
  // content="WIDTHxHEIGHT"> gives, else the body's inline size, its style attribute read as written
  // (the pages' policy keeps it from being applied).
  function documentInfo() {
    const meta = document.querySelector('meta[name="qvr-window-size"]');
    const declared = /^\s*(\d+)\s*x\s*(\d+)\s*$/i.exec(meta ? meta.getAttribute('content') || '' : '');
    if (declared)
      return JSON.stringify({ title: document.title, width: parseInt(declared[1], 10), height: parseInt(declared[2], 10) });
    const style = document.body ? document.body.style : {};
    const written = document.body ? document.body.getAttribute('style') || '' : '';
    const px = function (v, name) {
      if (/^\d+px$/.test(v || '')) return parseInt(v, 10);
      const m = new RegExp('(?:^|;)\\s*' + name + '\\s*:\\s*(\\d+)px\\s*(?:;|$)', 'i').exec(written);
      return m ? parseInt(m[1], 10) : 0;
    };
    return JSON.stringify({ title: document.title, width: px(style.width, 'width'), height: px(style.height, 'height') });
  }
  Object.defineProperty(window, 'qvrDocumentInfo', {
    value: function () {
      if (document.readyState !== 'loading') return documentInfo();
      return new Promise(function (resolve) {
        document.addEventListener('DOMContentLoaded', function () { resolve(documentInfo()); });
      });
    }
  });

  // A script error of the page goes to the program's error log: the failing file's address as the
  // event, the message and line as tag text.
  function tagText(value) {
    return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  window.addEventListener('error', function (event) {
    const data = '<error_message>' + tagText(event.message || '') + '</error_message>' +
      '<line_number>' + tagText(event.lineno || 0) + '</line_number>';
    call('OnEvent', ['log_script_error', event.filename || location.href, data]).catch(function () {});
  });

  // F5 does nothing, nor do Ctrl with a letter key (65 to 122) but A, C, V and X (and the key codes
  // 97, 99, 118, 120); other keys pass. A page whose <meta name="qvr-ctrl-keys"> says "none" lets no
  // Ctrl key from 65 to 122 pass. Neither does the context menu.
  const passing = [65, 67, 86, 88, 97, 99, 118, 120];
  // The Ctrl keys the page lets pass.
  function passingKeys() {
    const meta = document.querySelector('meta[name="qvr-ctrl-keys"]');
    return meta && meta.getAttribute('content') === 'none' ? [] : passing;
  }
  document.addEventListener('keydown', function (event) {
    const code = event.keyCode;
    const passes = code < 65 || code >= 123 || passingKeys().indexOf(code) >= 0;
    if (code === 116 || (event.ctrlKey && !passes)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }, true);
  document.addEventListener('contextmenu', function (event) { event.preventDefault(); }, true);

  // "app:" links go to the program's view.
  document.addEventListener('click', function (event) {
    const link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
    if (link && link.protocol === 'app:') {
      event.preventDefault();
      send({ appcmd: link.getAttribute('href').slice(4) });
    }
  }, true);
})();
