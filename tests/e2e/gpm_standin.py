#!/usr/bin/env python3
"""A stand-in gpm server for the tests: listens on a private socket, takes one
client's connection request (Gpm_Connect) and sends it the events written as
lines to a command FIFO: "move X Y", "down X Y left|right", "up X Y left|right",
"wheel X Y up|down" (1-based cells). Logs "connected" and each event sent to
LOG."""
import socket
import struct
import sys

GPM_MOVE, GPM_DRAG, GPM_DOWN, GPM_UP, GPM_SINGLE = 1, 2, 4, 8, 16
BUTTONS = {"left": 4, "right": 1}
CONNECT_SIZE = struct.calcsize("=HHHHii")


def event(kind, x, y, button):
    kinds = {"move": GPM_MOVE, "wheel": GPM_MOVE, "down": GPM_DOWN | GPM_SINGLE, "up": GPM_UP | GPM_SINGLE}
    buttons = BUTTONS.get(button, 0)
    wdy = {"up": 1, "down": -1}.get(button, 0) if kind == "wheel" else 0
    # buttons, modifiers, vc, dx, dy, x, y, type, clicks, margin, wdx, wdy
    return struct.pack("=BBHhhhhiiihh", buttons, 0, 0, 0, 0, x, y, kinds[kind], 0, 0, 0, wdy)


def main():
    path, commands, log_path = sys.argv[1:4]
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    with open(log_path, "a", buffering=1) as log:
        client, _ = server.accept()
        request = b""
        while len(request) < CONNECT_SIZE:
            chunk = client.recv(CONNECT_SIZE - len(request))
            if not chunk:
                return
            request += chunk
        log.write("connected\n")
        with open(commands) as lines:
            for line in lines:
                words = line.split()
                if not words:
                    continue
                kind, x, y = words[0], int(words[1]), int(words[2])
                client.sendall(event(kind, x, y, words[3] if len(words) > 3 else ""))
                log.write("sent " + line)


main()
