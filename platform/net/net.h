// platform/net: the sockets the network transport needs, under our own names.
//
// Does: IPv4 TCP and UDP sockets bound on every local address at a given port; a listening
// socket whose blocking accept can be woken from another thread; connects with a bounded
// time-out; TCP sends cut into chunks of at most 1400 bytes that never wait on a full
// socket; datagrams; readiness waits with a time-out; the machine's own IPv4 address as
// dotted text, taken from the interfaces.
// Does not: IPv6, name lookup, or any framing (that is the transport's). Sends never raise
// SIGPIPE. Every socket is non-blocking except for the accept, which waits. Each call is
// thread-safe; one socket must not be sent on by two threads at once (callers serialise).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

using Socket = int;
constexpr Socket kNoSocket = -1;

// Largest chunk handed to the system in one TCP send.
constexpr int kTcpSendChunk = 1400;
// Longest dotted IPv4 text including its zero.
constexpr size_t kAddressTextSize = 16;

// Stand-ins for the socket library's start-up and clean-up; nothing to do on POSIX.
bool NetStartup();
void NetCleanup();

// A TCP socket listening on `port` on every local address (backlog SOMAXCONN); the address
// can be reused at once after an earlier session. kNoSocket on failure.
Socket OpenTcpListener(uint16_t port);
// Waits for a connection; the accepted socket is non-blocking. kNoSocket on failure and
// once WakeListener was called on the socket.
Socket AcceptConnection(Socket listener);
// Ends a blocked AcceptConnection on another thread, and every later one. Close the socket
// only after the accepting thread has left.
void WakeListener(Socket listener);

// Connects to `address` (dotted IPv4 text) at `port`, waiting at most `timeoutMs`.
// kNoSocket when the text is not an address, the connection is refused, or time runs out.
Socket ConnectTcp(const char* address, uint16_t port, uint32_t timeoutMs);

// A UDP socket; bound on every local address at `port`, or not bound when port is 0 (for
// sending only). kNoSocket on failure.
Socket OpenUdpSocket(uint16_t port);

void CloseSocket(Socket s);

// Sends as many bytes as the socket takes now, in chunks, without waiting: the count sent
// (0 when the socket is full), or -1 on an error or a closed connection.
int SendSome(Socket s, const void* data, int length);
// Ends both directions of a connection without closing the socket: a thread waiting on it
// wakes and reads the end.
void ShutdownSocket(Socket s);
// Receives what is waiting, at most `capacity` bytes. >0 bytes, 0 the connection was
// closed, -1 an error; kWouldBlock when nothing was waiting after all.
constexpr int kWouldBlock = -2;
int Receive(Socket s, void* buffer, int capacity);

// One datagram to `address` (network byte order) at `port`. The send result: bytes or -1.
int SendDatagram(Socket s, const void* data, int length, uint32_t address, uint16_t port);
// One datagram, at most `capacity` bytes (the rest of a longer one is lost); the sender's
// address in network byte order. Bytes, -1 on error, kWouldBlock when none was waiting.
int ReceiveDatagram(Socket s, void* buffer, int capacity, uint32_t* fromAddress);

enum WaitResult : int { kWaitTimeout = 0, kWaitReady = 1, kWaitFailed = -1 };
// Waits until the socket has data, a close or an error to report, or the time-out passes;
// with `orWritable`, also until it takes more bytes to send.
WaitResult WaitReadable(Socket s, uint32_t timeoutMs, bool orWritable = false);

// Dotted text <-> address in network byte order.
bool ParseAddress(const char* text, uint32_t* address);
void FormatAddress(uint32_t address, char out[kAddressTextSize]);
// The remote address of a connected socket, as dotted text.
bool GetRemoteAddress(Socket s, char out[kAddressTextSize]);
// The first IPv4 address of an interface that is up and not loopback; "127.0.0.1" when
// there is none.
void GetLocalAddress(char out[kAddressTextSize]);

// Tests only, for several copies of the game on one machine without network namespaces: from
// now on every socket binds `address` (dotted IPv4, such as a loopback address of its own)
// and GetLocalAddress reports it; null restores every local address. False when the text is
// not an address. Only a test launcher calls it; the game itself never does.
bool SetTestBindAddress(const char* address);

}  // namespace plat
