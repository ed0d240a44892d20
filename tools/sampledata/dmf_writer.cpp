#include "tools/sampledata/dmf_writer.h"

#include <cstdio>

namespace {

class Out {
 public:
  void Raw(const std::string& s) { text_ += s; }
  void F(float v) {
    char b[32];
    snprintf(b, sizeof b, " %.9g", v);
    text_ += b;
  }
  void I(long long v) { text_ += " " + std::to_string(v); }
  void V(const CVector3& v) { F(v.x); F(v.y); F(v.z); }
  void C4(const float* c) { for (int i = 0; i < 4; ++i) F(c[i]); }
  void Q(const std::string& s) { text_ += " \"" + s + "\""; }
  void M(const CMatrix& m) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) F(m.m[r][c]);
  }
  void Faces(const std::vector<DmfFace>& faces) {
    I((long long)(faces.size()));
    for (const DmfFace& f : faces) {
      Raw("\n  ");
      I((long long)(f.indices.size()));
      for (int32_t i : f.indices) I(i);
    }
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

void HitData(Out& o, const DmfHitData& h) {
  o.Raw(" {");
  if (!h.name.empty()) { o.Raw(" NAME"); o.Q(h.name); }
  if (!h.boneName.empty()) { o.Raw(" BONENAME"); o.Q(h.boneName); }
  o.Raw(" TYPEDATA");
  o.I(h.shapeType);
  if (h.shapeType == 0) { o.F(h.radius); o.V(h.a); }
  else if (h.shapeType == 1) { o.V(h.a); o.V(h.b); }
  else if (h.shapeType == 2) { o.F(h.radius); o.V(h.a); o.V(h.b); }
  o.Raw(" }");
}

}  // namespace

std::string WriteDmf(const DmfModelData& d) {
  Out o;
  // The version must end before offset 12.
  o.Raw("dmf 0000 0.1\n");
  if (!d.name.empty()) { o.Raw("Name"); o.Q(d.name); o.Raw("\n"); }
  if (!d.shader.empty()) { o.Raw("Shader {"); o.Q(d.shader); o.Raw(" }\n"); }
  if (!d.vertices.empty()) {
    uint32_t f = d.vertexFormat;
    o.Raw("Vertex {");
    o.I(f);
    o.I((long long)(d.vertices.size()));
    for (const DmfVertex& v : d.vertices) {
      o.Raw("\n ");
      if (f & kDmfPosition) { o.Raw(" P"); o.V(v.position); }
      if (f & kDmfNormal) { o.Raw(" N"); o.V(v.normal); }
      if (f & kDmfColour) { o.Raw(" C"); o.C4(v.colour); }
      if (f & kDmfUV) { o.Raw(" UV"); o.F(v.u); o.F(v.v); }
      uint32_t w = f & kDmfWeightMask;
      if (w >= 0x10 && w <= 0x40) {
        o.Raw(" W");
        for (uint32_t k = 0; k < w / 0x10; ++k) o.F(v.weights[k]);
      }
      if (f & kDmfIndices) { o.Raw(" I"); for (int k = 0; k < 4; ++k) o.I(v.boneIndices[k]); }
      if (f & kDmfTangent) { o.Raw(" T"); o.V(v.tangent); }
      if (f & kDmfExtra) { o.Raw(" O"); o.I(v.o); }
    }
    o.Raw("\n}\n");
  }
  if (!d.materials.empty()) {
    o.Raw("MaterialList {");
    o.I((long long)(d.materials.size()));
    o.Raw(" }\n");
    for (const DmfMaterial& m : d.materials) {
      o.Raw("Material {");
      if (!m.name.empty()) { o.Raw(" NAME"); o.Q(m.name); }
      o.Raw(" D"); o.C4(m.diffuse);
      o.Raw(" S"); o.F(m.specular[0]); o.F(m.specular[1]); o.F(m.specular[2]);
      o.Raw(" E"); o.F(m.emissive[0]); o.F(m.emissive[1]); o.F(m.emissive[2]);
      o.Raw(" POW"); o.F(m.power);
      o.Raw(" BLENDING"); o.I(m.blendMode);
      if (!m.textureName.empty()) { o.Raw(" TEXNAME"); o.Q(m.textureName); }
      if (!m.technique.empty()) { o.Raw(" TECHNIQUE"); o.Q(m.technique); }
      o.Faces(m.faces);
      // The extra list is only read after at least one face.
      if (!m.faces.empty()) {
        o.I((long long)(m.extras.size()));
        for (int32_t e : m.extras) o.I(e);
      }
      o.Raw(" }\n");
    }
  }
  if (!d.bones.empty()) {
    o.Raw("BoneList {");
    o.I((long long)(d.bones.size()));
    o.Raw(" }\n");
    for (const DmfBone& b : d.bones) {
      o.Raw("Bone {");
      if (!b.name.empty()) { o.Raw(" NAME"); o.Q(b.name); }
      if (!b.parentName.empty()) { o.Raw(" PARENT"); o.Q(b.parentName); }
      o.Raw("\n  TRANSFORM"); o.M(b.transform);
      o.Raw("\n  OFFSET"); o.M(b.offset);
      o.Raw("\n  INDEX"); o.I(b.index);
      if (!b.weights.empty()) {
        o.Raw(" WEIGHTS");
        o.I((long long)(b.weights.size()));
        for (const DmfBoneWeight& w : b.weights) { o.I(w.vertex); o.F(w.weight); }
      }
      if (!b.gravity.empty()) {
        o.Raw(" GRAVITYCONTROL");
        o.I((long long)(b.gravity.size()));
        for (const DmfGravityControl& g : b.gravity) {
          o.I((long long)(g.points.size()));
          for (int32_t p : g.points) o.I(p);
          o.I((long long)(g.pairs.size()));
          for (const auto& pr : g.pairs) { o.I(pr.first); o.F(pr.second); }
        }
      }
      o.Raw(" }\n");
    }
  }
  if (d.animationCount) {
    o.Raw("AnimationList {");
    o.I(d.animationCount);
    o.I(d.animationListValue);
    o.Raw(" }\n");
    for (const DmfAnimation& a : d.animations) {
      if (a.name.empty() && a.bones.empty()) continue;
      o.Raw("Animation {");
      if (!a.name.empty()) { o.Raw(" NAME"); o.Q(a.name); }
      o.Raw(" ANIMATIONBONE");
      o.I((long long)(a.bones.size()));
      for (const DmfAnimationBone& ab : a.bones) {
        o.Raw("\n  BONEKEYS");
        o.Q(ab.boneName);
        o.I((long long)(ab.keysA.size()));
        for (const DmfVectorKey& k : ab.keysA) { o.I(k.time); o.V(k.value); }
        o.I((long long)(ab.rotationKeys.size()));
        for (const DmfQuaternionKey& k : ab.rotationKeys) {
          o.I(k.time);
          o.F(k.value.w); o.F(k.value.x); o.F(k.value.y); o.F(k.value.z);
        }
        o.I((long long)(ab.keysB.size()));
        for (const DmfVectorKey& k : ab.keysB) { o.I(k.time); o.V(k.value); }
      }
      o.Raw(" }\n");
    }
  }
  if (!d.objects.empty()) {
    o.Raw("ObjectList {");
    o.I((long long)(d.objects.size()));
    o.I(d.keyRate);
    o.Raw(" }\n");
    for (const DmfObjectList& obj : d.objects) {
      o.Raw("Object {");
      o.Q(obj.name);
      o.I((long long)(obj.placements.size()));
      for (const DmfPlacement& p : obj.placements) {
        o.Raw("\n  {");
        o.Raw(" P"); o.V(p.position);
        o.Raw(" A"); o.V(p.angles);
        o.Raw(" S"); o.V(p.scale);
        o.Raw(" C"); o.C4(p.colour);
        o.Raw(" BLENDING"); o.I(p.blendMode);
        if (p.viewSort) o.Raw(" VIEWSORT");
        o.Raw(" BILLBOARD"); o.I(p.billboard);
        if (!p.keys.empty()) {
          o.Raw(" KEYS");
          o.I((long long)(p.keys.size()));
          for (const CPlacement& k : p.keys) {
            o.Raw("\n    KEYFRAME");
            o.I(k.time);
            o.V(k.position);
            o.V(k.angles);
            o.V(k.scale);
            o.C4(k.colour);
          }
        }
        o.Raw(" }");
      }
      o.Raw("\n}\n");
    }
  }
  if (!d.hitVertices.empty() || !d.hitSectors.empty() || !d.hitData.empty()) {
    o.Raw("HitList {");
    if (!d.hitVertices.empty()) {
      o.Raw(" HitVertex {");
      o.I((long long)(d.hitVertices.size()));
      for (const CVector3& v : d.hitVertices) o.V(v);
      o.Raw(" }");
    }
    if (!d.hitSectors.empty()) {
      o.Raw(" HitSector {");
      o.I((long long)(d.hitSectors.size()));
      for (const DmfHitSector& s : d.hitSectors) {
        o.Raw(" {");
        if (!s.name.empty()) { o.Raw(" NAME"); o.Q(s.name); }
        o.Raw(" FACE"); o.Faces(s.faces);
        o.Raw(" RANGE"); o.V(s.rangeMin); o.V(s.rangeMax);
        if (!s.hitData.empty()) {
          o.Raw(" HitDataSector {");
          o.I((long long)(s.hitData.size()));
          for (const DmfHitData& h : s.hitData) HitData(o, h);
          o.Raw(" }");
        }
        o.Raw(" }");
      }
      o.Raw(" }");
    }
    if (!d.hitData.empty()) {
      o.Raw(" HitData {");
      o.I((long long)(d.hitData.size()));
      for (const DmfHitData& h : d.hitData) HitData(o, h);
      o.Raw(" }");
    }
    o.Raw(" }\n");
  }
  return o.Text();
}
