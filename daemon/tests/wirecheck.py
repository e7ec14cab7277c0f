#!/usr/bin/env python3
"""Checks okumend's wire formats with a client written from the formats alone: packets
of an 8-byte big-endian header (code, parameter, packet number, length), string
packets ending in 10 zero bytes, the NR_FORK request, the handshake, the session, the
transaction start and argument vectors. It reaches OKU_PLUGINLIST in the daemon and
ECHO in the test service.  Usage: wirecheck.py <okumend> <okutestsvc>"""
import grp, os, pwd, shutil, signal, socket, struct, subprocess, sys, tempfile, time

NR_CLOSE, NR_FORK, NR_OK, NR_SSTARTED, NR_SESSION, NR_START_TRANS = 5, 65, 67, 96, 97, 98
NR_DCX_ARGV, NR_ASCIIZ, NR_INT4, NR_XML, NR_KEEPALIVE = 99, 100, 104, 120, 63


def packet(code, param, payload=b""):
    return struct.pack(">HHHH", code, param, 0, len(payload)) + payload


def strings(*texts):
    return b"".join(t.encode() + b"\0" for t in texts) + bytes(10)


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise AssertionError("connection closed after %r" % data)
        data += chunk
    return data


def read_packet(sock):
    while True:
        code, param, _number, length = struct.unpack(">HHHH", read_exact(sock, 8))
        if code == NR_KEEPALIVE:
            continue
        return code, param, read_exact(sock, length if code >= 64 else 0)


def expect(sock, code, param=None):
    got = read_packet(sock)
    if got[0] != code or (param is not None and got[1] != param):
        raise AssertionError("expected code %d param %s, got %r" % (code, param, got))
    return got[2]


def texts(payload):
    return [t.decode() for t in payload.split(b"\0")]


def open_service(port, service):
    """NR_FORK, then the handshake (no recovery asked) and a session."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    user = pwd.getpwuid(os.getuid()).pw_name
    group = grp.getgrgid(os.getgid()).gr_name
    sock.sendall(packet(NR_FORK, 0, bytes(76) + strings(service, user, group, "", "", "4.3.0-1")))
    started = texts(expect(sock, NR_SSTARTED, 4))
    assert started[0] == "10", started
    sock.sendall(packet(NR_OK, 0))
    sock.sendall(packet(NR_SESSION, 4, strings("", "", "1", "EN")))
    expect(sock, NR_OK)
    return sock


def transaction(sock, name, number, values):
    """Starts a transaction and sends its request vector of (code, bytes, type)."""
    sock.sendall(packet(NR_START_TRANS, 1, strings(name, str(number))))
    expect(sock, NR_OK)
    typemap = "".join("%d:%d," % (i, v[2]) for i, v in enumerate(values))
    sock.sendall(packet(NR_DCX_ARGV, 4, strings(str(len(values)), "1", str(number), typemap)))
    for code, payload, _type in values:
        sock.sendall(packet(code, 4, payload))
    head = texts(expect(sock, NR_DCX_ARGV, 4))
    assert head[1] == "1" and head[2] == str(number), head
    return head


def main(okumend, testsvc):
    root = tempfile.mkdtemp(prefix="wirecheck.")
    daemon = None
    try:
        for d in ("etc/plugin/wire", "bin", "log", "home", "okuboot", "tmp"):
            os.makedirs(os.path.join(root, d))
        probe = socket.socket()
        probe.bind(("", 0))
        port = probe.getsockname()[1]
        probe.close()
        files = {
            "etc/okumend.cfg": 'PORT_NUMBER "%d"\nNLP_NODAEMON "1"\nDONT_USE_PS "1"\nADMINSERVER "127.0.0.2"\n' % port,
            "etc/services": "TESTSVC okutestsvc okutestsvc\n",
            "etc/auth.cfg": "* x ALLOW * *\n",
            "etc/proxy.cfg": "*, * *\n",
            "etc/plugin/wire/plugin.cfg": '<?xml version="1.0"?>\n'
                                          '<okuml:plugin SERVER="WIRESVC" BIN="/bin/true" NAME="wire" TYPE="t"/>\n',
        }
        for rel, text in files.items():
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        os.symlink(testsvc, os.path.join(root, "bin/okutestsvc"))
        env = dict(os.environ, OKUMEN_DIR=root, OKUMEND_DIR=root + "/etc", HOME=root + "/home",
                   NLHOME=root + "/home", TMPDIR=root + "/tmp")
        daemon = subprocess.Popen([okumend, "start"], env=env, stderr=subprocess.DEVNULL)
        for _ in range(200):  # until the daemon holds the port
            probe = socket.socket()
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind(("", port))
                time.sleep(0.1)
            except OSError:
                break
            finally:
                probe.close()

        sock = open_service(port, "OKUMEND")
        head = transaction(sock, "OKU_PLUGINLIST", 1, [])
        assert head[0] == "1" and head[3] == "0:10,", head
        xml = expect(sock, NR_XML, 4)
        assert xml.endswith(b"\0") and b'<okuml:plugin SERVER="WIRESVC" BIN="/bin/true"' in xml, xml
        expect(sock, NR_CLOSE)
        sock.close()

        sock = open_service(port, "TESTSVC")
        values = [(NR_ASCIIZ, b"wire\0", 1), (NR_INT4, struct.pack(">i", 42), 5)]
        head = transaction(sock, "ECHO", 7, values)
        assert head[0] == "2" and head[3] == "0:1,1:5,", head
        assert expect(sock, NR_ASCIIZ, 4) == b"wire\0"
        assert expect(sock, NR_INT4, 4) == b"\0\0\0\x2a"
        sock.sendall(packet(NR_CLOSE, 0))
        sock.close()
        print("wire formats OK")
        return 0
    finally:
        if daemon:
            daemon.send_signal(signal.SIGTERM)
            try:
                daemon.wait(10)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
