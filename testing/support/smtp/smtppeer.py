#!/usr/bin/env python3
"""A real SMTP server for tests: aiosmtpd on one loopback address and port, AUTH LOGIN and PLAIN
over plain loopback for one login, every message kept as <n>.eml with its envelope in <n>.env.
Prints "ready" once it listens; ends when it is stopped or after --lifetime seconds."""
import argparse
import os
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Keeper:
    """Keeps each message in the folder."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            n = self.count
        base = os.path.join(self.folder, str(n))
        with open(base + '.eml.part', 'wb') as f:
            f.write(envelope.original_content or envelope.content)
        lines = ['from ' + (envelope.mail_from or ''),
                 'auth ' + ('1' if session.authenticated else '0')]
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
    a = p.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and a.user != '' and
              auth_data.login == a.user.encode() and auth_data.password == a.password.encode())
        return AuthResult(success=ok, handled=False)

    controller = Controller(Keeper(a.folder), hostname=a.host, port=a.port,
                            authenticator=authenticator if a.user else None,
                            auth_require_tls=False, auth_required=False)
    controller.start()
    print('ready', flush=True)
    threading.Event().wait(a.lifetime)
    controller.stop()


if __name__ == '__main__':
    main()
