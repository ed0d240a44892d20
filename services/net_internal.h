// What the transport's own files share: its globals and the helpers between the threads
// and the frame dispatch. Not for game code.
#pragma once

#include <atomic>

#include "platform/os/os.h"
#include "services/net.h"

namespace netimpl {

constexpr uint32_t kFlagStarted = 1;
constexpr uint32_t kFlagListening = 2;

extern std::atomic<uint32_t> g_NetFlags;
extern std::atomic<NetMessageHandler> g_Handler;
extern std::atomic<uint16_t> g_NetPort;
extern char* g_NetHelloKey;  // set by NetInit, freed by NetShutdown after every thread ended
extern plat::CriticalSection g_PeerLock;
extern CPeerList g_PeerList;

// Under the peer lock: marks the peer as used by this thread outside the lock, and lets it
// go again (freeing it when it was removed meanwhile).
void HoldPeer(CPeer* peer);
void ReleasePeer(CPeer* peer);

// Sends our hello (own name, identity) to the peer. Call with the peer lock held.
int SendNetHello(CPeer* peer);
// For every listed peer that is not local and has no connection, connects to it.
void ConnectListedPeers();

}  // namespace netimpl
