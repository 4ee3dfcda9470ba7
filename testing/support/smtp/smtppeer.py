#!/usr/bin/env python3
"""A real SMTP server for tests: aiosmtpd on one loopback address and port, AUTH LOGIN and PLAIN
over plain loopback for one login (or, with --tls-cert, STARTTLS required before any command and
the login only over TLS), every message kept as <n>.eml with its envelope in <n>.env; a recipient
listed in the folder's "refused" file is refused at RCPT.
Prints "ready" once it listens; ends when it is stopped or after --lifetime seconds."""
import argparse
import os
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Keeper:
    """Keeps each message in the folder."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        try:
            with open(os.path.join(self.folder, 'refused')) as f:
                refused = {line.strip() for line in f}
        except OSError:
            refused = set()
        if address in refused:
            return '550 5.1.1 No such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            n = self.count
        base = os.path.join(self.folder, str(n))
        with open(base + '.eml.part', 'wb') as f:
            f.write(envelope.original_content or envelope.content)
        lines = ['from ' + (envelope.mail_from or ''),
                 'auth ' + ('1' if session.authenticated else '0'),
                 'authtls ' + ('1' if getattr(session, 'auth_over_tls', False) else '0')]
        lines += ['rcpt ' + r for r in envelope.rcpt_tos]
        with open(base + '.env', 'w') as f:
            f.write('\n'.join(lines) + '\n')
        os.rename(base + '.eml.part', base + '.eml')
        return '250 Message accepted for delivery'


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--host', required=True)
    p.add_argument('--port', type=int, required=True)
    p.add_argument('--folder', required=True)
    p.add_argument('--user', default='')
    p.add_argument('--password', default='')
    p.add_argument('--lifetime', type=float, default=300)
    p.add_argument('--tls-cert', default='')
    p.add_argument('--tls-key', default='')
    a = p.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and a.user != '' and
              auth_data.login == a.user.encode() and auth_data.password == a.password.encode())
        session.auth_over_tls = ok and session.ssl is not None
        return AuthResult(success=ok, handled=False)

    tls = {}
    if a.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.tls_cert, a.tls_key)
        tls = {'tls_context': context, 'require_starttls': True}
    controller = Controller(Keeper(a.folder), hostname=a.host, port=a.port,
                            authenticator=authenticator if a.user else None,
                            auth_require_tls=bool(a.tls_cert), auth_required=False, **tls)
    controller.start()
    print('ready', flush=True)
    threading.Event().wait(a.lifetime)
    controller.stop()


if __name__ == '__main__':
    main()
