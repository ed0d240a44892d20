// Writes Ogg Vorbis files (libvorbisenc) for the sample data set and the sound tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

// Encodes interleaved 16-bit samples; empty on failure. Quality -0.1..1 (VBR).
std::string WriteOgg(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                     float quality = 0.3f);

}  // namespace sampledata
