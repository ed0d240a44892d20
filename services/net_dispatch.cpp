// Frames: building them, and taking received bytes apart into game messages and the
// transport's own control frames (hello, hello reply, peer list, connect request, UDP lost).
#include <cstdlib>
#include <cstring>

#include "services/net_internal.h"

using namespace netimpl;

namespace {

int16_t Read16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

void Write16(uint8_t* p, int16_t v) {
  p[0] = uint8_t(uint16_t(v));
  p[1] = uint8_t(uint16_t(v) >> 8);
}

// Walks a payload; every read is checked against its end.
struct PayloadReader {
  const uint8_t* p;
  int left;

  bool U8(uint8_t* out) {
    if (left < 1) return false;
    *out = *p++;
    --left;
    return true;
  }
  bool U32(uint32_t* out) {
    if (left < 4) return false;
    *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    left -= 4;
    return true;
  }
  // A length byte (text + zero), then the text and its zero: the zero must be the last
  // byte and the only one, and the whole must fit `maxBytes` and the payload.
  bool String(const char** out, int maxBytes) {
    uint8_t n;
    if (!U8(&n) || n < 1 || n > maxBytes || n > left) return false;
    if (p[n - 1] != 0 || memchr(p, 0, size_t(n - 1)) != nullptr) return false;
    *out = reinterpret_cast<const char*>(p);
    p += n;
    left -= n;
    return true;
  }
};

// Appends a length-prefixed text cut to `maxText` bytes; returns the bytes written.
int PutString(uint8_t* out, const char* text, int maxText) {
  size_t n = text ? strlen(text) : 0;
  if (n > size_t(maxText)) n = size_t(maxText);
  out[0] = uint8_t(n + 1);
  if (n) memcpy(out + 1, text, n);
  out[1 + n] = 0;
  return int(n) + 2;
}

void ReplaceText(char** field, const char* text) {
  char* copy = strdup(text);
  if (!copy) return;
  free(*field);
  *field = copy;
}

const char* LocalName() {
  CPeer* own = g_PeerList.FindLocal();
  return own && own->name ? own->name : "";
}

// Cuts off a peer that sends more frames in one second than the game ever would.
bool CountFrame(CPeer* peer, int channel) {
  uint32_t now = plat::TimeGetTime();
  if (peer->floodCount[channel] == 0 || now - peer->floodStart[channel] >= 1000) {
    peer->floodStart[channel] = now;
    peer->floodCount[channel] = 0;
  }
  return ++peer->floodCount[channel] <= kNetFloodFrames;
}

// 1 accepted, 0 refused, -1 malformed.
int HandleNetHello(CPeer* peer, const uint8_t* payload, int length) {
  PayloadReader r{payload, length};
  const char* name;
  const char* key;
  if (!r.String(&name, kNetMaxHelloText) || !r.String(&key, kNetMaxHelloText)) return -1;
  g_PeerLock.Enter();
  ReplaceText(&peer->name, name);
  bool match = g_NetHelloKey && strcmp(key, g_NetHelloKey) == 0;
  uint8_t frame[kNetFrameHeader + 1 + 2 + kNetMaxHelloText];
  int n = kNetFrameHeader;
  frame[n++] = match ? 0 : 1;
  n += PutString(frame + n, LocalName(), kNetMaxHelloText - 1);
  Write16(frame, int16_t(n - kNetFrameHeader));
  Write16(frame + 2, NetCtlHelloReply);
  // The answer goes back on the connection the hello came on: another peer may carry the
  // same name.
  peer->Send(frame, n);
  if (match) peer->state = 1;
  g_PeerLock.Leave();
  return match ? 1 : 0;
}

int HandleNetHelloReply(CPeer* peer, const uint8_t* payload, int length) {
  PayloadReader r{payload, length};
  uint8_t result;
  const char* name;
  if (!r.U8(&result) || !r.String(&name, kNetMaxHelloText)) return -1;
  g_PeerLock.Enter();
  ReplaceText(&peer->name, name);
  if (result == 0) peer->state = 1;
  g_PeerLock.Leave();
  return result == 0 ? 1 : 0;
}

// The whole list is checked before any entry is applied.
bool ApplyPeerList(const uint8_t* payload, int length) {
  struct Entry {
    const char* name;
    const char* address;
    uint32_t id;
  };
  PayloadReader r{payload, length};
  uint8_t count;
  if (!r.U8(&count)) return false;
  Entry entries[255];
  for (int i = 0; i < count; ++i) {
    Entry& e = entries[i];
    if (!r.String(&e.name, kNetMaxListText) || !r.String(&e.address, kNetMaxListText) ||
        !r.U32(&e.id))
      return false;
  }
  g_PeerLock.Enter();
  for (int i = 0; i < count; ++i) {
    CPeer* p = g_PeerList.FindByName(entries[i].name);
    if (!p) p = g_PeerList.Add(entries[i].name, entries[i].address, false);
    if (p) p->id = int32_t(entries[i].id);
  }
  g_PeerLock.Leave();
  return true;
}

thread_local bool t_datagram = false;

// The handler, told which channel the frame came on.
int32_t CallHandler(NetMessageHandler handler, CPeer* peer, const void* payload, uint32_t type,
                    int32_t length, bool datagram) {
  t_datagram = datagram;
  int32_t r = handler(peer, payload, type, length);
  t_datagram = false;
  return r;
}

}  // namespace

bool NetReceivingDatagram() { return t_datagram; }

NetFrame* MakeNetFrame(const void* payload, int16_t* length, int16_t type) {
  if (!length || *length < 0 || *length > kNetMaxPayload || (*length > 0 && !payload))
    return nullptr;
  int n = *length;
  uint8_t* bytes = static_cast<uint8_t*>(malloc(size_t(kNetFrameHeader + n)));
  if (!bytes) return nullptr;
  Write16(bytes, int16_t(n));
  Write16(bytes + 2, type);
  if (n) memcpy(bytes + kNetFrameHeader, payload, size_t(n));
  *length = int16_t(n + kNetFrameHeader);
  return reinterpret_cast<NetFrame*>(bytes);
}

void FreeNetFrame(NetFrame* frame) { free(frame); }

int netimpl::SendNetHello(CPeer* peer) {
  uint8_t frame[kNetFrameHeader + 2 * (2 + kNetMaxHelloText)];
  int n = kNetFrameHeader;
  n += PutString(frame + n, LocalName(), kNetMaxHelloText - 1);
  n += PutString(frame + n, g_NetHelloKey, kNetMaxHelloText - 1);
  Write16(frame, int16_t(n - kNetFrameHeader));
  Write16(frame + 2, NetCtlHello);
  return peer->Send(frame, n);
}

int DispatchNetFrame(CPeer* peer, const void* bytes, int length, int* consumed, bool datagram) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  if (!peer || (!b && length > 0) || length < 0) return kNetDispatchBad;
  int channel = datagram ? 1 : 0;
  for (int at = 0;;) {
    int remain = length - at;
    if (remain <= 0) return 0;
    if (remain < kNetFrameHeader) return kNetFrameHeader - remain;
    int payloadLength = Read16(b + at);
    int16_t type = Read16(b + at + 2);
    if (payloadLength < 0 || payloadLength > kNetMaxPayload) return kNetDispatchBad;
    int total = payloadLength + kNetFrameHeader;
    if (remain < total) return total - remain;
    if (!CountFrame(peer, channel)) return kNetDispatchBad;
    const uint8_t* payload = b + at + kNetFrameHeader;

    g_PeerLock.Enter();
    int32_t state = peer->state;
    bool fromHost = peer->isHost != 0;
    g_PeerLock.Leave();
    NetMessageHandler handler = g_Handler.load();

    switch (type) {
      case NetCtlHello:
      case NetCtlHelloReply: {
        // Hellos open a connection once; they never come by datagram.
        if (datagram || state != 0) return kNetDispatchBad;
        int ok = type == NetCtlHello ? HandleNetHello(peer, payload, payloadLength)
                                     : HandleNetHelloReply(peer, payload, payloadLength);
        if (ok < 0) return kNetDispatchBad;
        if (ok == 0) return kNetDispatchClose;
        if (handler && handler(peer, nullptr, 0, 0) == 0) return kNetDispatchClose;
        break;
      }
      case NetCtlUdpLost:
        if (state != 1) return kNetDispatchBad;
        g_PeerLock.Enter();
        peer->udpUsable = 0;
        g_PeerLock.Leave();
        break;
      case NetCtlConnectPeers:
        if (state != 1) return kNetDispatchBad;
        // Only the host may make us connect elsewhere, and only on its connection: a
        // datagram's sender address proves nothing.
        if (!datagram && fromHost) ConnectListedPeers();
        break;
      case NetCtlPeerList:
        if (state != 1) return kNetDispatchBad;
        if (!datagram && fromHost && !ApplyPeerList(payload, payloadLength))
          return kNetDispatchBad;
        break;
      default:
        if (state != 1) return kNetDispatchBad;
        if (handler && CallHandler(handler, peer, payload, uint16_t(type), payloadLength, datagram) == 0)
          return kNetDispatchClose;
        break;
    }
    if (consumed) *consumed += total;
    at += total;
  }
}
