"""One burst of TLS clients on brightlake-server: N connections at once, from loopback source
addresses 127.0.x.y (200 to an address, under the server's cap per address), each sending
GET /health and holding its connection until all N are open, then all closing together.
Prints how many got their 200.  usage: burst.py PORT CA_FILE N"""
import asyncio
import ssl
import sys


async def one(i, port, ctx, gate, opened):
    source = f"127.0.{1 + i // 200}.{2 + i % 200}"
    try:
        reader, writer = await asyncio.open_connection(
            "127.0.0.1", port, ssl=ctx, server_hostname="localhost", local_addr=(source, 0))
        writer.write(b"GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n")
        await writer.drain()
        line = await reader.readline()
        opened.append(True)
        await gate.wait()
        writer.close()
        return line.startswith(b"HTTP/1.1 200")
    except (OSError, ssl.SSLError, asyncio.IncompleteReadError):
        opened.append(False)
        return False


async def main():
    port, ca_file, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    ctx = ssl.create_default_context(cafile=ca_file)
    gate, opened = asyncio.Event(), []
    tasks = [asyncio.create_task(one(i, port, ctx, gate, opened)) for i in range(count)]
    while len(opened) < count:
        await asyncio.sleep(0.05)
    gate.set()
    print(sum(await asyncio.gather(*tasks)))


asyncio.run(main())
