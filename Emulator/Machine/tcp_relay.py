"""Relays one guest connection of QEMU's user network (this process's stdin
and stdout, as guestfwd's cmd: hands them over) to a server on 127.0.0.1.
QEMU spawns one relay per connection, so every connection of the guest is a
connection of its own at the server, and each side's close reaches the other."""
import os
import selectors
import socket
import sys


def main() -> int:
    port = int(sys.argv[1])
    server = socket.create_connection(("127.0.0.1", port))
    selector = selectors.DefaultSelector()
    selector.register(0, selectors.EVENT_READ, "guest")
    selector.register(server, selectors.EVENT_READ, "server")
    open_sides = 2
    while open_sides:
        for key, _ in selector.select():
            if key.data == "guest":
                data = os.read(0, 65536)
                if data:
                    server.sendall(data)
                else:
                    selector.unregister(0)
                    server.shutdown(socket.SHUT_WR)
                    open_sides -= 1
            else:
                data = server.recv(65536)
                if data:
                    os.write(1, data)
                else:
                    # The server closed: the guest sees the connection end.
                    return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
