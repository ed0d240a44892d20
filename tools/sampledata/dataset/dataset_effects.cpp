// Effect definitions of the data set: each a burst of billboard particles in its own colour,
// some with a growing mesh and a sound cue. An effect names only pictures, meshes and sounds
// that are already loaded when it loads, because it resolves them by name at that moment.
#include <algorithm>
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
  // The effect's length is what the moves wait on (a finished effect starts the next step), so
  // it stays as it was; what shows inside it is small and short at the scale of a fighter
  // eight units tall: sparks (some streaking), a ring, a flash, all added onto the picture
  // and fading out.
  float length = 0.5f + float(h % 6) * 0.1f;
  if (length < minLength) length = minLength;
  if (name == kReachingTrailEffect) length = 1.5f;
  const bool blast = minLength > 2.4f;
  const float spark = std::min(length, 0.3f + float((h >> 3) % 3) * 0.05f);
  EfcSource src;

  if (!textures.empty()) {
    // Sparks: a few specks thrown out from the centre, shrinking and dropping as they fade.
    EfcElementSource burst = MakeEfcElement(Local(textures[h % textures.size()]).c_str(), 0, spark);
    EffectElementRecord& e = burst.record;
    e.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
    e.blendMode = 2;
    e.particles = 1;
    e.particleCount = uint16_t(6 + (h >> 4) % 5);
    e.minParticleSpeed = 0.3f;
    e.maxParticleSpeed = 1.2f;
    e.particleMotion = kEfcExpandX | kEfcExpandY | kEfcExpandZ;
    e.speedScale = 12.0f + float((h >> 8) % 6);
    e.gravity = -1.5f;
    if ((h >> 11) % 3 == 2) {
      // Every third effect's sparks streak: each leaves a short trail of fading copies.
      e.flags |= kEfcTrail;
      e.segmentCount = 4;
      e.trailScale = 0.8f;
      e.trailAlpha = 0.6f;
      e.trailInterval = 0.02f;
    }
    burst.keyframes = {Key(0, 0.35f, 255, 0xFFFFFF), Key(spark * 0.4f, 0.3f, 230, rgb), Key(spark, 0.1f, 0, rgb)};
    src.elements.push_back(burst);

    // A flash at the centre, gone in a fifth of a second.
    const float flashEnd = std::min(length, 0.2f);
    EfcElementSource flash = MakeEfcElement(Local(textures[(h >> 5) % textures.size()]).c_str(), 0, flashEnd);
    flash.record.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
    flash.record.blendMode = 2;
    flash.keyframes = {Key(0, 0.8f, 230, 0xFFFFFF), Key(flashEnd, 1.8f, 0, rgb)};
    src.elements.push_back(flash);

    // Every third effect: a ring of specks spreading flat around the centre.
    if ((h >> 11) % 3 == 1) {
      EfcElementSource ring = MakeEfcElement(Local(textures[(h >> 7) % textures.size()]).c_str(), 0, spark);
      EffectElementRecord& r = ring.record;
      r.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
      r.blendMode = 2;
      r.particles = 1;
      r.planar = 1;
      r.particleCount = 12;
      r.minParticleSpeed = 0.5f;
      r.maxParticleSpeed = 0.6f;
      r.particleMotion = kEfcExpandX | kEfcExpandZ;
      r.speedScale = 18.0f;
      ring.keyframes = {Key(0, 0.3f, 220, rgb), Key(spark, 0.2f, 0, rgb)};
      src.elements.push_back(ring);
    }

    // A faint glow that lasts the effect's whole length, so that something marks where it plays.
    EfcElementSource glow = MakeEfcElement(Local(textures[(h >> 9) % textures.size()]).c_str(), 0, length);
    glow.record.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
    glow.record.blendMode = 2;
    glow.keyframes = {Key(0, 0.5f, 90, rgb), Key(length, 0.3f, 0, rgb)};
    src.elements.push_back(glow);

    if (blast) {
      // A blast: a wide ring of specks racing out along the ground and a large, brief flash.
      EfcElementSource wave = MakeEfcElement(Local(textures[(h >> 13) % textures.size()]).c_str(), 0, 2.4f);
      EffectElementRecord& w = wave.record;
      w.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
      w.blendMode = 2;
      w.particles = 1;
      w.planar = 1;
      w.particleCount = 24;
      w.minParticleSpeed = 1.0f;
      w.maxParticleSpeed = 1.1f;
      w.particleMotion = kEfcExpandX | kEfcExpandZ;
      w.speedScale = 250.0f;
      wave.keyframes = {Key(0, 1.5f, 255, 0xFFFFFF), Key(2.4f, 1.0f, 0, rgb)};
      src.elements.push_back(wave);
      EfcElementSource bang = MakeEfcElement(Local(textures[(h >> 15) % textures.size()]).c_str(), 0.2f, 0.5f);
      bang.record.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyColour;
      bang.record.blendMode = 2;
      bang.keyframes = {Key(0.2f, 3.0f, 200, 0xFFFFFF), Key(0.5f, 6.0f, 0, rgb)};
      src.elements.push_back(bang);
    }
  }
  if (!meshes.empty() && (h >> 11) % 3 == 0) {
    // A small shape turning once, added on and fading.
    const float spin = std::min(length, 0.4f);
    EfcElementSource mesh = MakeEfcElement(Local(meshes[(h >> 13) % meshes.size()]).c_str(), 0, spin);
    mesh.record.kind = kEfcKindMesh;
    mesh.record.billboard = 0;
    mesh.record.blendMode = 2;
    mesh.record.flags = kEfcKeyScale | kEfcKeyAlpha | kEfcKeyRotation;
    EffectKeyframe a = Key(0, 0.2f, 160, rgb), b = Key(spin, 0.6f, 0, rgb);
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
