// The fuzz entry over the message handler, shared by the suite's seeded mutation driver and
// the libFuzzer target. One input is: a byte of role, state and sender, a byte of type, then
// the payload. The scene (room and fighters) is the caller's; the entry only picks who
// receives the message, in which state, from whom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

// Bits of the first byte: 0 this program hosts; 1-3 the scene state; 4-5 the sender (0 the
// host peer, 1-3 the peers of slots 1-3); 6 the handler sees type 0 instead.
void NetFuzzOne(const uint8_t* data, size_t size);

// The golden messages of every type, each with a first byte that lets it through: the seeds.
std::vector<std::string> NetFuzzSeeds();

}  // namespace nettest
