import re, time
def test_dbg(board_factory):
    board = board_factory("recovery", sources="local")
    board.expect_text(r"Restore from local", timeout=240)
    board.send_key("left"); board.send_key("enter")
    board.wait_debug(r"tables written", timeout=200)
    time.sleep(20)
    for i in range(4):
        out = board.qmp.command("human-monitor-command", **{"command-line": "info registers"})
        print("RIP", re.findall(r"RIP=([0-9a-f]+)", out))
        time.sleep(2)
    mods = re.findall(rb"Loading driver at 0x([0-9A-F]+) EntryPoint=0x[0-9A-F]+ (\S+)", board._debug)
    print("MODS", [(m[0].decode(), m[1].decode()) for m in mods if int(m[0],16) > 0x9C000000])
