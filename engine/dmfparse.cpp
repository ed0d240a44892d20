// The dmf text reader and track sampling.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/dmfmodel.h"
#include "engine/textreader.h"

namespace {

constexpr const char* kHeaderDelimiters = " \r\n\t,;()";
constexpr const char* kBodyDelimiters = " \r\n\t,;()}";

class DmfParser {
 public:
  DmfParser(CTextReader* r, DmfModelData* d) : r_(r), d_(d) {}

  bool Body();

 private:
  bool Peek(const char* word) {
    char tok[64];
    return r_->PeekToken(tok) == 0 && strcmp(tok, word) == 0;
  }
  bool AtEnd() {
    char tok[64];
    return r_->PeekToken(tok) != 0;
  }
  void Take() {
    char tok[64];
    r_->ReadToken(tok);
  }
  std::string Quoted() {
    char* s = r_->ReadQuotedString();
    std::string out = s ? s : "";
    free(s);
    return out;
  }
  // A count from the text: never negative, and never more than characters are left, since
  // every counted value takes at least one.
  uint32_t Count() {
    int n = r_->ReadInt();
    if (n < 0) return 0;
    int left = r_->GetSize() - r_->GetPosition();
    if (left < 0) left = 0;
    return uint32_t(n > left ? left : n);
  }
  void Colour4(float* c) {
    for (int i = 0; i < 4; ++i) c[i] = r_->ReadFloat();
  }
  void Faces(std::vector<DmfFace>* faces) {
    uint32_t n = Count();
    for (uint32_t i = 0; i < n && !AtEnd(); ++i) {
      DmfFace f;
      uint32_t m = Count();
      for (uint32_t k = 0; k < m; ++k) f.indices.push_back(r_->ReadInt());
      faces->push_back(std::move(f));
    }
  }

  void Vertices();
  void Material(DmfMaterial* m);
  void Bone(DmfBone* b);
  void Animation(DmfAnimation* a);
  void Object(DmfObjectList* o);
  void HitList();
  void HitData(DmfHitData* h);

  CTextReader* r_;
  DmfModelData* d_;
};

void DmfParser::Vertices() {
  uint32_t format = uint32_t(r_->ReadInt());
  uint32_t count = Count();
  d_->vertexFormat = format;
  uint32_t weightField = format & kDmfWeightMask;
  for (uint32_t i = 0; i < count; ++i) {
    // Vertices are not enclosed: the text's end also ends the list.
    if (AtEnd()) break;
    DmfVertex v{};
    uint32_t bits = 0;
    while (bits < format) {
      char tok[64];
      if (r_->PeekToken(tok) != 0) break;
      if (!strcmp(tok, "P")) { Take(); r_->ReadVector3(&v.position); bits |= kDmfPosition; }
      else if (!strcmp(tok, "N")) { Take(); r_->ReadVector3(&v.normal); bits |= kDmfNormal; }
      else if (!strcmp(tok, "C")) { Take(); Colour4(v.colour); bits |= kDmfColour; }
      else if (!strcmp(tok, "UV")) { Take(); v.u = r_->ReadFloat(); v.v = r_->ReadFloat(); bits |= kDmfUV; }
      else if (!strcmp(tok, "W")) {
        Take();
        if (weightField >= 0x10 && weightField <= 0x40) {
          for (uint32_t k = 0; k < weightField / 0x10; ++k) v.weights[k] = r_->ReadFloat();
          bits += weightField;
        }
      } else if (!strcmp(tok, "I")) {
        Take();
        for (int k = 0; k < 4; ++k) v.boneIndices[k] = uint8_t(r_->ReadByte());
        bits |= kDmfIndices;
      } else if (!strcmp(tok, "T")) { Take(); r_->ReadVector3(&v.tangent); bits |= kDmfTangent; }
      else if (!strcmp(tok, "O")) { Take(); v.o = uint16_t(r_->ReadInt()); bits |= kDmfExtra; }
      else break;
    }
    d_->vertices.push_back(v);
  }
}

void DmfParser::Material(DmfMaterial* m) {
  m->specular[3] = 1;
  m->emissive[3] = 1;
  for (;;) {
    char tok[64];
    if (r_->PeekToken(tok) != 0) break;
    if (!strcmp(tok, "NAME")) { Take(); m->name = Quoted(); }
    else if (!strcmp(tok, "D")) { Take(); Colour4(m->diffuse); }
    else if (!strcmp(tok, "S")) { Take(); for (int i = 0; i < 3; ++i) m->specular[i] = r_->ReadFloat(); m->specular[3] = 1; }
    else if (!strcmp(tok, "E")) { Take(); for (int i = 0; i < 3; ++i) m->emissive[i] = r_->ReadFloat(); m->emissive[3] = 1; }
    else if (!strcmp(tok, "POW")) { Take(); m->power = r_->ReadFloat(); }
    else if (!strcmp(tok, "BLENDING")) { Take(); m->blendMode = r_->ReadInt(); }
    else if (!strcmp(tok, "TEXNAME")) { Take(); m->textureName = Quoted(); }
    else if (!strcmp(tok, "TECHNIQUE")) { Take(); m->technique = Quoted(); }
    else break;
  }
  Faces(&m->faces);
  if (m->faces.empty()) return;
  uint32_t extra = Count();
  for (uint32_t i = 0; i < extra; ++i) m->extras.push_back(r_->ReadInt());
}

void DmfParser::Bone(DmfBone* b) {
  b->transform.SetIdentity();
  b->offset.SetIdentity();
  b->index = 255;
  for (;;) {
    char tok[64];
    if (r_->PeekToken(tok) != 0) break;
    if (!strcmp(tok, "NAME")) { Take(); b->name = Quoted(); }
    else if (!strcmp(tok, "PARENT")) { Take(); b->parentName = Quoted(); }
    else if (!strcmp(tok, "TRANSFORM")) { Take(); r_->ReadMatrix(&b->transform); }
    else if (!strcmp(tok, "OFFSET")) { Take(); r_->ReadMatrix(&b->offset); }
    else if (!strcmp(tok, "INDEX")) { Take(); b->index = uint8_t(r_->ReadInt()); }
    else if (!strcmp(tok, "WEIGHTS")) {
      Take();
      uint32_t n = Count();
      for (uint32_t i = 0; i < n; ++i) {
        DmfBoneWeight w;
        w.vertex = r_->ReadInt();
        w.weight = r_->ReadFloat();
        b->weights.push_back(w);
      }
    } else if (!strcmp(tok, "GRAVITYCONTROL")) {
      Take();
      uint32_t n = Count();
      for (uint32_t i = 0; i < n && !AtEnd(); ++i) {
        DmfGravityControl g;
        uint32_t a = Count();
        for (uint32_t k = 0; k < a; ++k) g.points.push_back(r_->ReadInt());
        uint32_t c = Count();
        for (uint32_t k = 0; k < c; ++k) {
          int32_t v = r_->ReadInt();
          g.pairs.emplace_back(v, r_->ReadFloat());
        }
        b->gravity.push_back(std::move(g));
      }
    } else break;
  }
}

void DmfParser::Animation(DmfAnimation* a) {
  for (;;) {
    char tok[64];
    if (r_->PeekToken(tok) != 0) break;
    if (!strcmp(tok, "NAME")) { Take(); a->name = Quoted(); }
    else if (!strcmp(tok, "ANIMATIONBONE")) {
      Take();
      a->bones.assign(Count(), DmfAnimationBone());
      a->filled = 0;
    } else if (!strcmp(tok, "BONEKEYS")) {
      if (a->filled >= a->bones.size()) break;
      Take();
      DmfAnimationBone& ab = a->bones[a->filled++];
      ab.boneName = Quoted();
      uint32_t n = Count();
      for (uint32_t i = 0; i < n; ++i) {
        DmfVectorKey k;
        k.time = r_->ReadInt();
        r_->ReadVector3(&k.value);
        ab.keysA.push_back(k);
      }
      n = Count();
      for (uint32_t i = 0; i < n; ++i) {
        DmfQuaternionKey k;
        k.time = r_->ReadInt();
        float q[4];
        r_->ReadVector4(q);
        k.value = CQuaternion(q[0], q[1], q[2], q[3]);
        ab.rotationKeys.push_back(k);
      }
      n = Count();
      for (uint32_t i = 0; i < n; ++i) {
        DmfVectorKey k;
        k.time = r_->ReadInt();
        r_->ReadVector3(&k.value);
        ab.keysB.push_back(k);
      }
    } else break;
  }
}

void DmfParser::Object(DmfObjectList* o) {
  o->name = Quoted();
  uint32_t n = Count();
  for (uint32_t i = 0; i < n; ++i) {
    if (r_->SkipPast("{") != 0) break;
    DmfPlacement p;
    p.blendMode = p.viewSort = p.billboard = 0;
    memset(p.colour, 0, sizeof p.colour);
    uint32_t filled = 0;
    for (;;) {
      char tok[64];
      if (r_->PeekToken(tok) != 0) break;
      if (!strcmp(tok, "P")) { Take(); r_->ReadVector3(&p.position); }
      else if (!strcmp(tok, "A")) { Take(); r_->ReadVector3(&p.angles); }
      else if (!strcmp(tok, "S")) { Take(); r_->ReadVector3(&p.scale); }
      else if (!strcmp(tok, "C")) { Take(); Colour4(p.colour); }
      else if (!strcmp(tok, "BLENDING")) { Take(); p.blendMode = r_->ReadInt(); }
      else if (!strcmp(tok, "VIEWSORT")) { Take(); p.viewSort = 1; }
      else if (!strcmp(tok, "BILLBOARD")) { Take(); p.billboard = r_->ReadInt(); }
      else if (!strcmp(tok, "KEYS")) {
        Take();
        p.keys.assign(Count(), CPlacement{});
        filled = 0;
      } else if (!strcmp(tok, "KEYFRAME")) {
        if (filled >= p.keys.size()) break;
        Take();
        CPlacement& k = p.keys[filled++];
        k.time = uint32_t(r_->ReadInt());
        r_->ReadVector3(&k.position);
        r_->ReadVector3(&k.angles);
        r_->ReadVector3(&k.scale);
        Colour4(k.colour);
      } else break;
    }
    o->placements.push_back(std::move(p));
  }
}

void DmfParser::HitData(DmfHitData* h) {
  h->shapeType = 0;
  h->radius = 0;
  for (;;) {
    char tok[64];
    if (r_->PeekToken(tok) != 0) break;
    if (!strcmp(tok, "NAME")) { Take(); h->name = Quoted(); }
    else if (!strcmp(tok, "BONENAME")) { Take(); h->boneName = Quoted(); }
    else if (!strcmp(tok, "TYPEDATA")) {
      Take();
      h->shapeType = uint8_t(r_->ReadInt());
      if (h->shapeType == 0) { h->radius = r_->ReadFloat(); r_->ReadVector3(&h->a); }
      else if (h->shapeType == 1) { r_->ReadVector3(&h->a); r_->ReadVector3(&h->b); }
      else if (h->shapeType == 2) { h->radius = r_->ReadFloat(); r_->ReadVector3(&h->a); r_->ReadVector3(&h->b); }
    } else break;
  }
}

void DmfParser::HitList() {
  for (;;) {
    char tok[64];
    if (r_->PeekToken(tok) != 0) break;
    if (!strcmp(tok, "HitVertex")) {
      Take();
      r_->SkipPast("{");
      uint32_t n = Count();
      for (uint32_t i = 0; i < n; ++i) {
        CVector3 v;
        r_->ReadVector3(&v);
        d_->hitVertices.push_back(v);
      }
    } else if (!strcmp(tok, "HitSector")) {
      Take();
      r_->SkipPast("{");
      uint32_t n = Count();
      for (uint32_t i = 0; i < n; ++i) {
        if (r_->SkipPast("{") != 0) break;
        DmfHitSector s;
        for (;;) {
          if (r_->PeekToken(tok) != 0) break;
          if (!strcmp(tok, "NAME")) { Take(); s.name = Quoted(); }
          else if (!strcmp(tok, "FACE")) { Take(); Faces(&s.faces); }
          else if (!strcmp(tok, "RANGE")) { Take(); r_->ReadVector3(&s.rangeMin); r_->ReadVector3(&s.rangeMax); }
          else if (!strcmp(tok, "HitDataSector")) {
            Take();
            r_->SkipPast("{");
            uint32_t m = Count();
            for (uint32_t k = 0; k < m; ++k) {
              if (r_->SkipPast("{") != 0) break;
              DmfHitData h;
              HitData(&h);
              s.hitData.push_back(std::move(h));
            }
          } else break;
        }
        d_->hitSectors.push_back(std::move(s));
      }
    } else if (!strcmp(tok, "HitData")) {
      Take();
      r_->SkipPast("{");
      uint32_t n = Count();
      for (uint32_t i = 0; i < n; ++i) {
        if (r_->SkipPast("{") != 0) break;
        DmfHitData h;
        HitData(&h);
        d_->hitData.push_back(std::move(h));
      }
    } else break;
  }
}

bool DmfParser::Body() {
  for (;;) {
    char tok[64];
    if (r_->PeekToken(tok) != 0) return true;
    static const char* const kKeywords[] = {"Name", "Shader", "Vertex", "MaterialList", "Material",
                                            "BoneList", "Bone", "AnimationList", "Animation",
                                            "ObjectList", "Object", "HitList"};
    int kw = -1;
    for (int i = 0; i < 12; ++i)
      if (!strcmp(tok, kKeywords[i])) kw = i;
    if (kw < 0) {
      if (r_->SkipBlock() != 0) return true;  // nothing left to skip to
      continue;
    }
    Take();
    if (kw != 0) r_->SkipPast("{");
    switch (kw) {
      case 0: d_->name = Quoted(); break;
      case 1: d_->shader = Quoted(); break;
      case 2: Vertices(); break;
      case 3: d_->materials.assign(Count(), DmfMaterial()); d_->materialsRead = 0; break;
      case 4:
        if (d_->materialsRead >= d_->materials.size()) return false;
        Material(&d_->materials[d_->materialsRead++]);
        break;
      case 5: d_->bones.assign(Count(), DmfBone()); d_->bonesRead = 0; break;
      case 6:
        if (d_->bonesRead >= d_->bones.size()) return false;
        Bone(&d_->bones[d_->bonesRead++]);
        break;
      case 7:
        d_->animationCount = Count();
        d_->animationListValue = r_->ReadInt();
        d_->animations.assign(d_->animationCount, DmfAnimation());
        d_->animationsRead = 0;
        break;
      case 8:
        if (d_->animationsRead >= d_->animations.size()) return false;
        Animation(&d_->animations[d_->animationsRead++]);
        break;
      case 9:
        d_->objects.assign(Count(), DmfObjectList());
        d_->keyRate = r_->ReadInt();
        d_->objectsRead = 0;
        break;
      case 10:
        if (d_->objectsRead >= d_->objects.size()) return false;
        Object(&d_->objects[d_->objectsRead++]);
        break;
      case 11: HitList(); break;
    }
  }
}

DmfBone* FindBone(DmfModelData* d, const std::string& name) {
  if (name.empty()) return nullptr;
  for (DmfBone& b : d->bones)
    if (b.name == name) return &b;
  return nullptr;
}

void LinkBones(DmfModelData* d) {
  d->rootBone = nullptr;
  for (DmfBone& b : d->bones) {
    b.firstChild = b.nextSibling = nullptr;
    b.reserved = 0;
  }
  for (size_t i = 0; i < d->bones.size(); ++i) {
    DmfBone& b = d->bones[i];
    b.ordinal = uint32_t(i);
    b.nextSibling = nullptr;
    DmfBone* parent = FindBone(d, b.parentName);
    if (parent == &b) parent = nullptr;  // a bone naming itself would loop the walk
    if (parent) {
      b.nextSibling = parent->firstChild;
      parent->firstChild = &b;
    } else if (!d->rootBone) {
      d->rootBone = &b;
    } else {
      b.nextSibling = d->rootBone->nextSibling;
      d->rootBone->nextSibling = &b;
    }
    CQuaternion q;
    q.FromMatrix(&b.transform);
    b.rotation = q.Normalized();
    const float(*m)[4] = b.transform.m;
    b.scale = CVector3(CVector3(m[0][0], m[0][1], m[0][2]).Length(), CVector3(m[1][0], m[1][1], m[1][2]).Length(),
                       CVector3(m[2][0], m[2][1], m[2][2]).Length());
    b.translation = CVector3(m[3][0], m[3][1], m[3][2]);
  }
  for (DmfAnimation& a : d->animations)
    for (DmfAnimationBone& ab : a.bones) ab.bone = FindBone(d, ab.boneName);
}

}  // namespace

bool ParseDmf(const char* text, int size, DmfModelData* data) {
  *data = DmfModelData();
  if (!text || size < 4 || memcmp(text, "dmf ", 4) != 0) return false;
  float version = 0;
  if (size > 8) {
    CTextReader head;
    head.SetText(text + 8, size - 8);
    head.SetDelimiters(kHeaderDelimiters);
    version = head.ReadFloat();
  }
  if (double(version) > double(0.1f)) return false;
  data->version = version;
  bool ok = true;
  if (size > 12) {
    CTextReader body;
    body.SetText(text + 12, size - 12);
    body.SetDelimiters(kBodyDelimiters);
    DmfParser p(&body, data);
    ok = p.Body();
  }
  if (!ok) {
    *data = DmfModelData();
    return false;
  }
  // Lists hold what their blocks filled; the animation list keeps its declared size.
  data->materials.resize(data->materialsRead);
  data->bones.resize(data->bonesRead);
  data->objects.resize(data->objectsRead);
  LinkBones(data);
  return true;
}

bool SampleDmfTrack(const DmfPlacement* p, float t, CPlacement* out) {
  if (!p || !out) return false;
  auto from = [out](const CPlacement& k) {
    out->position = k.position;
    out->angles = k.angles;
    out->scale = k.scale;
    memcpy(out->colour, k.colour, sizeof out->colour);
  };
  if (p->keys.empty()) {
    out->position = p->position;
    out->angles = p->angles;
    out->scale = p->scale;
    memcpy(out->colour, p->colour, sizeof out->colour);
    return true;
  }
  const std::vector<CPlacement>& k = p->keys;
  float last = float(k.back().time);
  if (t > last && last > 0) t = t - last * std::trunc(t / last);
  if (t < float(k[0].time)) {
    from(k[0]);
    return true;
  }
  for (size_t i = 0; i < k.size(); ++i) {
    float ti = float(k[i].time);
    if (ti == t) {
      from(k[i]);
      return true;
    }
    if (t < ti && i > 0) {
      float t0 = float(k[i - 1].time);
      float f = (t - t0) / (ti - t0);
      out->position = k[i - 1].position + (k[i].position - k[i - 1].position) * f;
      out->angles = k[i - 1].angles + (k[i].angles - k[i - 1].angles) * f;
      out->scale = k[i - 1].scale + (k[i].scale - k[i - 1].scale) * f;
      for (int c = 0; c < 4; ++c) out->colour[c] = k[i - 1].colour[c] + (k[i].colour[c] - k[i - 1].colour[c]) * f;
      return true;
    }
  }
  // Beyond every key (all keys at time 0): the last key holds rather than a stale sample.
  from(k.back());
  return true;
}
