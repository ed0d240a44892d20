// services/net: the network transport of the network versus mode.
//
// One hosting program and up to three joining ones: a TCP connection to each peer for
// reliable, ordered messages and one UDP socket per program for fast, unreliable ones.
// Every message travels as a NetFrame {i16 length, i16 type, payload} (little-endian), back
// to back in the TCP stream and in a datagram. A hello exchange checks that a peer runs the
// same program before anything it sends reaches the game; game messages go to the one
// NetMessageHandler given to NetInit, on the transport's receive threads.
//
// Threads: an accept thread, one TCP receive thread per peer and one UDP receive thread.
// None is joined: each polls a state value (1 run, 2 stop requested, 0 stopped). The
// peer-list lock (LockPeers) guards the list, every peer's fields and the send queue.
//
// Every received byte is outside input. A frame with a negative length, a payload longer
// than a receive buffer, a string without its zero or longer than its field, a control frame
// from a peer that has not finished the hello, a second hello, a game frame before the hello
// and a flood of frames close that peer's connection (a bad datagram is only dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/net.h"

// The port every program of the game listens and sends datagrams on.
constexpr uint16_t kNetPort = 14500;
// The game's identity in the hello: the window title, so only copies of this program meet.
constexpr char kNetIdentity[] = "Vorn -Quillmoot- ";

// Transport control frame types; every other type is a game message.
enum NetControlType : int16_t {
  NetCtlUdpLost = 0x7FFB,
  NetCtlConnectPeers = 0x7FFC,
  NetCtlPeerList = 0x7FFD,
  NetCtlHelloReply = 0x7FFE,
  NetCtlHello = 0x7FFF,
};

// The header of every frame; `length` payload bytes follow it.
struct NetFrame {
  int16_t length;
  int16_t type;
};
static_assert(sizeof(NetFrame) == 4, "the frame header is four bytes on the wire");

constexpr int kNetFrameHeader = 4;
// A TCP frame must fit the 4096-byte receive buffer; a datagram is received into 1024.
constexpr int kNetTcpReceive = 4096;
constexpr int kNetUdpReceive = 1024;
constexpr int kNetMaxPayload = kNetTcpReceive - kNetFrameHeader;
// Broadcast frames collect in the send queue until NetFlush; it holds less than this.
constexpr int kNetQueueLimit = 4000;
// Received names and keys hold at most 128 bytes with their zero, peer-list texts 64.
constexpr int kNetMaxHelloText = 128;
constexpr int kNetMaxListText = 64;
// A peer sending more frames than this within one second on one channel is cut off: the
// game sends a few hundred at most.
constexpr int kNetFloodFrames = 4000;
// A connect to an address nobody answers must not stall the game for minutes.
constexpr uint32_t kNetConnectTimeoutMs = 3000;
// A connection that has not finished the hello by then is closed, so that idle connections
// cannot fill the peer list.
constexpr uint32_t kNetHelloTimeoutMs = 3000;
// Bytes for a peer that its connection does not take at once wait in the peer's outbox. A
// peer whose outbox makes no progress for kNetSendStallMs, or would grow past
// kNetOutboxLimit, is dropped like a lost connection: the game never waits on one peer.
constexpr uint32_t kNetSendStallMs = 5000;
constexpr size_t kNetOutboxLimit = 256 * 1024;

class CPeer;
// Called on the receive threads without the peer lock: type 0 with no payload when a peer
// completes the hello (on both sides), else once per game frame. Returning 0 closes the
// channel the frame came on (the peer's connection, or for a datagram the UDP thread). It
// must not call NetShutdown or NetStopListening, which wait for the thread it runs on.
typedef int32_t (*NetMessageHandler)(CPeer* sender, const void* payload, uint32_t type,
                                     int32_t length);

// One known program, the own one included. Game code reads it through the readers while
// holding LockPeers; the fields belong to the transport.
class CPeer {
 public:
  int32_t GetState() const { return state; }
  const char* GetName() const { return name; }
  const char* GetAddress() const { return address; }
  bool IsHost() const { return isHost != 0; }
  bool IsLocal() const { return isLocal != 0; }
  bool IsUdpUsable() const { return udpUsable != 0; }
  plat::Socket GetTcpSocket() const { return tcpSocket; }
  int32_t GetId() const { return id; }
  int32_t GetThreadState() const { return threadState; }
  // The following peer in the list, null after the last.
  CPeer* GetNext() const;

  // Sends a whole buffer on the TCP connection without waiting: what the connection does
  // not take now waits in the peer's outbox, whole, for the receive thread to send. The
  // byte count, or -1 on an error, a closed connection or a dropped peer. Call with the
  // peer lock held.
  int Send(const void* data, int length);
  // Sends what waits in the outbox as far as the connection takes it; drops the peer when
  // it has made no progress for kNetSendStallMs. False once the peer is dropped.
  bool PushOutbox();
  // One datagram to the peer's address at the transport port; an error clears the UDP-usable
  // flag. The send result. Call with the peer lock held.
  int SendUdp(const void* data, int length);

  int32_t state = 0;             // 0 not yet accepted, 1 connected (hello done)
  char* name = nullptr;          // new memory
  char* address = nullptr;       // dotted IPv4 text, new memory
  uint8_t isHost = 0, isLocal = 0, udpUsable = 0;
  plat::Socket tcpSocket = plat::kNoSocket;
  plat::Socket udpSocket = plat::kNoSocket;
  uint32_t sockAddress = 0;      // network order, for datagrams
  uint16_t sockPort = 0;         // host order
  int32_t threadState = 0;       // 0 none, 1 receive thread running, 2 stop requested
  int32_t id = 0;
  CPeer* next = nullptr;
  CPeer* prev = nullptr;

  // Transport bookkeeping, not on the wire.
  int32_t users = 0;             // threads using the peer outside the lock
  bool removed = false;          // unlinked; freed when the last user lets go
  bool connecting = false;       // a connect is under way for it
  bool helloPending = false;     // its receive thread opens with our hello
  uint32_t floodStart[2] = {0, 0};  // per channel (0 TCP, 1 UDP): window start, frames in it
  int32_t floodCount[2] = {0, 0};
  uint32_t since = 0;            // when its connection was made, for the hello time-out
  std::vector<uint8_t> outbox;   // whole frames its connection has not taken yet
  uint32_t outboxMoved = 0;      // when the outbox last made progress (or began)
  bool dropped = false;          // its connection was shut for a stalled send

 private:
  void Drop();
};

// The list of peers between two sentinels. Callers hold the peer lock.
class CPeerList {
 public:
  CPeerList();
  CPeer* First() const;
  CPeer* FindByName(const char* text) const;
  CPeer* FindByAddress(const char* text) const;
  CPeer* FindById(int32_t id) const;
  CPeer* FindHost() const;
  CPeer* FindLocal() const;
  uint8_t GetCount() const { return count; }

  // Appends a peer (state 0, new id); null when the list is full (255 peers).
  CPeer* Add(const char* name, const char* address, bool host);
  // Unlinks the peer and closes its sockets; frees it now or when its last user lets go.
  void Remove(CPeer* peer);
  void Clear();

  CPeer head, tail;
  uint8_t count = 0;
  int32_t nextId = 0;
  uint8_t liveThreads = 0;
};

// Starts the transport with the identity text (at most 127 bytes) and the handler. False
// when already started or the key is null or too long.
bool NetInit(const char* helloKey, NetMessageHandler handler);
// Hosts on `port`: listening socket and accept thread, UDP receive thread, the own peer
// marked host and local. False when not started, listening fails or the own peer cannot be
// added.
bool NetHost(const char* ownName, uint16_t port);
// Connects to the host or a listed peer at `address` (dotted text) and starts the receive
// thread, which answers the other side's hello. With `host` also the UDP receive thread and
// the own peer. False when the connection cannot be made (the peer is removed again).
bool NetConnect(const char* ownName, const char* address, uint16_t port, bool host);
// With a name: sends the frame to that peer now (-1 no such peer, 0 not connected, else the
// send result). Without: appends it to the send queue (0), or -1 when the queue would reach
// kNetQueueLimit. -1 when not started or the length is not 0..kNetMaxPayload.
int NetSend(const char* peerName, const void* payload, int16_t length, int16_t type);
// As NetSend, by datagram: to the named connected peer, or to every connected peer. The
// result of the last send (0 when none).
int NetSendUdp(const char* peerName, const void* payload, int16_t length, int16_t type);
// Sends the queued frames to every connected peer and empties the queue; -1 when not
// started or 3 bytes or fewer are queued, else the result of the last send.
int NetFlush();
bool NetListen();
void NetStopListening();
// Stops every transport thread, waits for them, closes every socket and frees the peers.
void NetShutdown();

CPeerList* GetPeerList();
void LockPeers();
void UnlockPeers();

// A frame in new memory (release with FreeNetFrame or free); adds the header to *length.
// Null when the length is not 0..kNetMaxPayload.
NetFrame* MakeNetFrame(const void* payload, int16_t* length, int16_t type);
void FreeNetFrame(NetFrame* frame);

// Result of DispatchNetFrame besides 0 (all consumed) and 1..4095 (bytes missing for a
// partial frame): the handler asked to close the channel, or the bytes were bad.
constexpr int kNetDispatchClose = -1;
constexpr int kNetDispatchBad = -2;
// Delivers every whole frame of `bytes` from `peer`; `consumed` (when given) grows by each
// frame's size. `datagram` marks bytes that came by UDP, where hellos do not belong.
int DispatchNetFrame(CPeer* peer, const void* bytes, int length, int* consumed,
                     bool datagram = false);
// True while the calling thread runs the handler for a frame that came by datagram. A
// datagram's sender address proves nothing, so the game takes by datagram only the types
// it sends that way.
bool NetReceivingDatagram();
