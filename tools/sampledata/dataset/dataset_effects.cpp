// Effect definitions of the data set: each a burst of billboard particles in its own colour,
// some with a growing mesh and a sound cue. An effect names only pictures, meshes and sounds
// that are already loaded when it loads, because it resolves them by name at that moment.
#include <cstring>
#include <string>

#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/efc_writer.h"

namespace sampledata {

namespace {

// Effect slot 247, carried by shot type 66.
const char* const kReachingTrailEffect = "Data\\Efc_Pirrow_sp4_02.efc";

// "Effect\name" -> "name": the game joins "Effect\" in front when it resolves.
std::string Local(const std::string& entry) { return entry.substr(std::strlen("Effect\\")); }

EffectKeyframe Key(float t, float scale, uint8_t alpha, uint32_t rgb) {
  EffectKeyframe k = MakeEfcKeyframe(t);
  k.scale = CVector3(scale, scale, scale);
  k.alpha = alpha;
  k.red = uint8_t(rgb >> 16);
  k.green = uint8_t(rgb >> 8);
  k.blue = uint8_t(rgb);
  return k;
}

}  // namespace

std::string EffectForEntry(const std::string& name, const std::vector<std::string>& textures,
                           const std::vector<std::string>& meshes, const std::vector<std::string>& sounds,
                           float minLength) {
  uint32_t h = NameHash(name);
  uint32_t rgb = 0x808080u | (h & 0x7F7F7F);
  float length = 0.5f + float(h % 6) * 0.1f;
  if (length < minLength) length = minLength;
  if (name == kReachingTrailEffect) length = 1.5f;
  EfcSource src;

  if (!textures.empty()) {
    EfcElementSource burst = MakeEfcElement(Local(textures[h % textures.size()]).c_str(), 0, length);
    EffectElementRecord& e = burst.record;
    e.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
    e.blendMode = 2;
    e.particles = 1;
    e.particleCount = uint16_t(8 + (h >> 4) % 9);
    e.minParticleSpeed = 2.0f;
    e.maxParticleSpeed = 6.0f + float((h >> 8) % 6);
    e.particleMotion = kEfcExpandX | kEfcExpandY | kEfcExpandZ;
    e.speedScale = 1.0f;
    burst.keyframes = {Key(0, 0.6f, 255, rgb), Key(length * 0.5f, 1.5f, 220, rgb), Key(length, 2.5f, 0, 0xFFFFFF)};
    src.elements.push_back(burst);

    // A bright core that stays at the centre.
    EfcElementSource core = MakeEfcElement(Local(textures[(h >> 5) % textures.size()]).c_str(), 0, length);
    core.record.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
    core.record.blendMode = 2;
    core.keyframes = {Key(0, 1.0f, 255, 0xFFFFFF), Key(length, 3.0f, 0, rgb)};
    src.elements.push_back(core);
  }
  if (!meshes.empty() && (h >> 11) % 3 == 0) {
    EfcElementSource mesh = MakeEfcElement(Local(meshes[(h >> 13) % meshes.size()]).c_str(), 0, length);
    mesh.record.kind = kEfcKindMesh;
    mesh.record.billboard = 0;
    mesh.record.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyRotation;
    EffectKeyframe a = Key(0, 0.2f, 200, rgb), b = Key(length, 1.2f, 0, rgb);
    b.rotation = CVector3(0, 180, 0);
    mesh.keyframes = {a, b};
    src.elements.push_back(mesh);
  }
  if (name == kReachingTrailEffect && !textures.empty()) {
    // The effect of the shot that hits along its particles' paths (shot type 66): four
    // particles, each growing a ribbon 80 units forward over the effect's length.
    EfcElementSource reach = MakeEfcElement(Local(textures[h % textures.size()]).c_str(), 0, length);
    EffectElementRecord& e = reach.record;
    e.flags = kEfcRibbonPath | kEfcKeyAlpha | kEfcKeyColour;
    e.blendMode = 2;
    e.particles = 1;
    e.particleCount = 4;
    e.segmentCount = 8;
    e.pathShape = 1;
    e.pathEnd = CVector3(0, 0, -80);
    e.pathJitter = CVector3(3, 3, 0);
    reach.keyframes = {Key(0, 1.0f, 255, rgb), Key(length, 1.0f, 128, 0xFFFFFF)};
    src.elements.push_back(reach);
  }
  if (!sounds.empty() && (h >> 17) % 2 == 0)
    src.cues.push_back(MakeEfcCue(Local(sounds[(h >> 19) % sounds.size()]).c_str(), 0));
  return WriteEfc(src);
}

bool IsBlastEffectSlot(uint16_t slot) {
  for (uint16_t b : {11, 12, 13, 152, 204, 263, 278, 280, 291, 293, 307, 334, 358, 359})
    if (b == slot) return true;
  return false;
}

}  // namespace sampledata
