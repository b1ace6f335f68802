#!/usr/bin/python3
"""A local SMTP server for the mail tests: prints "READY <port>", then stores each received
message, parsed by Python's email module, as <n>.json in the output folder. Stops when its
standard input closes."""
import argparse, base64, email, email.policy, json, os, socket, ssl, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

parser = argparse.ArgumentParser()
parser.add_argument("--out", required=True)
parser.add_argument("--user", default="mario")
parser.add_argument("--password", default="segreto")
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--discard", action="store_true", help="accept messages without storing them")
parser.add_argument("--no-smtputf8", action="store_true", help="do not offer the SMTPUTF8 extension")
args = parser.parse_args()


class Store:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        if args.discard:
            return "250 OK"
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        attachments = [{"name": part.get_filename(), "encoding": part.get("Content-Transfer-Encoding", ""),
                        "data": base64.b64encode(part.get_payload(decode=True)).decode()}
                       for part in message.iter_attachments()]
        body = message.get_body(preferencelist=("plain",))
        record = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                  "smtputf8": "SMTPUTF8" in envelope.mail_options, "raw_headers": raw_headers(envelope.content),
                  "subject": str(message["Subject"]), "from": str(message["From"]), "to": str(message["To"]), "cc": str(message["Cc"] or ""),
                  "reply_to": str(message["Reply-To"] or ""), "has_bcc": "Bcc" in message,
                  "has_date": message["Date"] is not None, "has_message_id": message["Message-ID"] is not None,
                  "body": body.get_content() if body else "", "attachments": attachments,
                  "authenticated": session.authenticated, "tls": session.ssl is not None}
        Store.count += 1
        with open(os.path.join(args.out, "%d.json" % Store.count), "w") as out:
            json.dump(record, out)
        return "250 OK"


def raw_headers(content):
    """The header block as it arrived, so that a test can tell raw UTF-8 from encoded words."""
    return content.split(b"\r\n\r\n", 1)[0].decode("utf-8", "replace")


def authenticate(server, session, envelope, mechanism, data):
    ok = data.login.decode() == args.user and data.password.decode() == args.password
    with open(os.path.join(args.out, "auth.log"), "a") as log:
        log.write("%s tls=%s ok=%s\n" % (mechanism, session.ssl is not None, ok))
    return AuthResult(success=ok, handled=False)


with socket.socket() as probe:
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
options = {"authenticator": authenticate, "auth_require_tls": False, "enable_SMTPUTF8": not args.no_smtputf8}
if args.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    options = {"authenticator": authenticate, "auth_require_tls": True, "tls_context": context, "require_starttls": True,
               "enable_SMTPUTF8": not args.no_smtputf8}
controller = Controller(Store(), hostname="127.0.0.1", port=port, data_size_limit=256 << 20, **options)
controller.start()
print("READY %d" % port, flush=True)
sys.stdin.read()
controller.stop()
