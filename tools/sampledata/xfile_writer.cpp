/*
 * Turns a plat::XFile model tree into .x text or binary, and builds sample models as XFile trees
 * to feed it. One Emitter appends either encoding to its out string, so Write walks the tree the
 * same way for both: frames with their meshes and child frames, then animation sets. EmitFrame
 * recurses into child frames after a frame's own meshes, and EmitMesh writes a mesh's optional
 * parts in a fixed order. The builders fill positions, faces, materials, skin weights and keys in
 * the layouts the emitters read, such as flat u,v pairs and per-key runs of values.
 */
#include "tools/sampledata/xfile_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sampledata {
namespace {

using plat::XFile;
using plat::XFrame;
using plat::XMaterial;
using plat::XMesh;
namespace xm = plat::xm;

// Both encodings are written through one emitter so that they stay the same model.
class Emitter {
 public:
  // binary picks the encoding for every call. depth_ counts open objects and only indents the text
  // form.
  explicit Emitter(bool binary) : bin_(binary) {}
  std::string out;

  // In binary, the type and the name go out as name tokens (token 1, length, bytes), and Tok(10)
  // stands where the text writes "{". Close's Tok(11) stands for "}". An empty name leaves the
  // object anonymous.
  void Open(const char* type, const std::string& name) {
    if (bin_) {
      Name(type);
      if (!name.empty()) Name(name);
      Tok(10);
    } else {
      Indent();
      out += type;
      if (!name.empty()) out += " " + name;
      out += " {\n";
    }
    ++depth_;
  }
  // Must pair with an earlier Open. depth_ drops first so the closing brace lines up with its
  // header.
  void Close() {
    --depth_;
    if (bin_) {
      Tok(11);
    } else {
      Indent();
      out += "}\n";
    }
  }
  // A reference to an object by name, as an Animation names the frame it moves: braces around just
  // the name.
  void Ref(const std::string& name) {
    if (bin_) {
      Tok(10), Name(name), Tok(11);
    } else {
      Indent();
      out += "{ " + name + " }\n";
    }
  }
  // In binary this is token 6, the count, then each value as 4 little-endian bytes. In text the
  // values are joined by commas and ended by ";", so {3, 7} gives "3,7;".
  void Ints(const std::vector<uint32_t>& v) {
    if (bin_) {
      Tok(6), U32((uint32_t)v.size());
      for (uint32_t x : v) U32(x);
    } else {
      Indent();
      for (size_t i = 0; i < v.size(); ++i) out += std::to_string(v[i]) + (i + 1 < v.size() ? "," : "");
      out += ";\n";
    }
  }
  // Binary writes token 7 and a count, then copies each float's 4 bytes as they lie in memory.
  // Text prints %.9g, which gives enough significant digits for a float to read back to the same
  // value.
  void Floats(const float* v, size_t n) {
    if (bin_) {
      Tok(7), U32((uint32_t)n);
      for (size_t i = 0; i < n; ++i) {
        char b[4];
        memcpy(b, &v[i], 4);
        out.append(b, 4);
      }
    } else {
      Indent();
      char buf[32];
      for (size_t i = 0; i < n; ++i) {
        snprintf(buf, sizeof buf, "%.9g%s", v[i], i + 1 < n ? "," : "");
        out += buf;
      }
      out += ";\n";
    }
  }
  void Floats(const std::vector<float>& v) { Floats(v.data(), v.size()); }
  // In binary this is token 2, length and bytes, then Tok(20). In text it is the bytes between
  // quotes, then ";".
  void Str(const std::string& s) {
    if (bin_) {
      Tok(2), U32((uint32_t)s.size()), out += s, Tok(20);
    } else {
      Indent();
      out += "\"" + s + "\";\n";
    }
  }

 private:
  void Indent() { out.append(2 * depth_, ' '); }
  void Tok(uint16_t t) { out += char(t & 0xFF), out += char(t >> 8); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
  }
  void Name(const std::string& s) { Tok(1), U32((uint32_t)s.size()), out += s; }
  bool bin_;
  int depth_ = 0;
};

// The 11 floats follow the Material template's order: diffuse RGBA, power, specular RGB, emissive
// RGB. The texture name is a child object inside the material and is left out unless hasTexture is
// set.
void EmitMaterial(Emitter& e, const XMaterial& m) {
  e.Open("Material", "");
  std::vector<float> v(m.diffuse, m.diffuse + 4);
  v.push_back(m.power);
  v.insert(v.end(), m.specular, m.specular + 3);
  v.insert(v.end(), m.emissive, m.emissive + 3);
  e.Floats(v);
  if (m.hasTexture) {
    e.Open("TextureFilename", "");
    e.Str(m.texture);
    e.Close();
  }
  e.Close();
}

// Flattens faces to the MeshFace layout: the face count, then each face's vertex count and
// indices. For example, {0,1,2},{0,2,3} give 2,3,0,1,2,3,0,2,3.
std::vector<uint32_t> Polys(const std::vector<std::vector<uint32_t>>& faces) {
  std::vector<uint32_t> v{(uint32_t)faces.size()};
  for (auto& f : faces) {
    v.push_back((uint32_t)f.size());
    v.insert(v.end(), f.begin(), f.end());
  }
  return v;
}

// Positions are read as three floats each, from the first x onward. The optional children keep
// this order: normals, texture coordinates, materials, skin header, then one SkinWeights per
// entry. An empty part is skipped whole.
void EmitMesh(Emitter& e, const XMesh& m) {
  e.Open("Mesh", m.name);
  e.Ints({(uint32_t)m.positions.size()});
  e.Floats(&m.positions.data()->x, m.positions.size() * 3);
  e.Ints(Polys(m.faces));
  if (!m.normals.empty()) {
    e.Open("MeshNormals", "");
    e.Ints({(uint32_t)m.normals.size()});
    e.Floats(&m.normals.data()->x, m.normals.size() * 3);
    e.Ints(Polys(m.normalFaces));
    e.Close();
  }
  if (!m.texcoords.empty()) {
    e.Open("MeshTextureCoords", "");
    // texcoords holds u,v pairs flat, so the coordinate count is half its size.
    e.Ints({(uint32_t)(m.texcoords.size() / 2)});
    e.Floats(m.texcoords);
    e.Close();
  }
  if (!m.materials.empty()) {
    e.Open("MeshMaterialList", "");
    // This is the material count and the per-face index count, then one material index per face.
    // The materials themselves follow as child objects.
    std::vector<uint32_t> v{(uint32_t)m.materials.size(), (uint32_t)m.faceMaterials.size()};
    v.insert(v.end(), m.faceMaterials.begin(), m.faceMaterials.end());
    e.Ints(v);
    for (auto& mat : m.materials) EmitMaterial(e, mat);
    e.Close();
  }
  if (m.hasSkinHeader) {
    e.Open("XSkinMeshHeader", "");
    e.Ints({m.maxVertexInfluences, m.maxFaceInfluences, m.boneCount});
    e.Close();
  }
  for (auto& w : m.skin) {
    e.Open("SkinWeights", "");
    e.Str(w.bone);
    // The vertex count doubles as the weight count, so w.weights needs one entry per vertex. The
    // 16 offset-matrix floats ride in the same float list right after the weights, as the template
    // lays them out.
    std::vector<uint32_t> v{(uint32_t)w.vertices.size()};
    v.insert(v.end(), w.vertices.begin(), w.vertices.end());
    e.Ints(v);
    std::vector<float> f = w.weights;
    f.insert(f.end(), &w.offset.m[0][0], &w.offset.m[0][0] + 16);
    e.Floats(f);
    e.Close();
  }
  e.Close();
}

// The transform is written before the meshes and child frames, and children recurse, so the output
// nests as the tree does.
void EmitFrame(Emitter& e, const XFrame& f) {
  e.Open("Frame", f.name);
  e.Open("FrameTransformMatrix", "");
  e.Floats(&f.transform.m[0][0], 16);
  e.Close();
  for (auto& m : f.meshes) EmitMesh(e, m);
  for (auto& c : f.children) EmitFrame(e, *c);
  e.Close();
}

// The declarations of the templates the writer uses. The UUIDs are this writer's own: a
// reader skips declarations and matches data objects by their type names.
const char kTemplateDeclarations[] =
    "template Vector {\n <E0C1B5A0-1D2E-4F00-9A10-000000000001>\n FLOAT x;\n FLOAT y;\n"
    " FLOAT z;\n}\n"
    "template Coords2d {\n <E0C1B5A0-1D2E-4F00-9A10-000000000002>\n FLOAT u;\n FLOAT v;\n}\n"
    "template Matrix4x4 {\n <E0C1B5A0-1D2E-4F00-9A10-000000000003>\n array FLOAT matrix[16];\n}\n"
    "template ColorRGBA {\n <E0C1B5A0-1D2E-4F00-9A10-000000000004>\n FLOAT red;\n"
    " FLOAT green;\n FLOAT blue;\n FLOAT alpha;\n}\n"
    "template ColorRGB {\n <E0C1B5A0-1D2E-4F00-9A10-000000000005>\n FLOAT red;\n"
    " FLOAT green;\n FLOAT blue;\n}\n"
    "template TextureFilename {\n <E0C1B5A0-1D2E-4F00-9A10-000000000006>\n STRING filename;\n}\n"
    "template Material {\n <E0C1B5A0-1D2E-4F00-9A10-000000000007>\n ColorRGBA faceColor;\n"
    " FLOAT power;\n ColorRGB specularColor;\n ColorRGB emissiveColor;\n [...]\n}\n"
    "template MeshFace {\n <E0C1B5A0-1D2E-4F00-9A10-000000000008>\n DWORD nFaceVertexIndices;\n"
    " array DWORD faceVertexIndices[nFaceVertexIndices];\n}\n"
    "template MeshNormals {\n <E0C1B5A0-1D2E-4F00-9A10-000000000009>\n DWORD nNormals;\n"
    " array Vector normals[nNormals];\n DWORD nFaceNormals;\n"
    " array MeshFace faceNormals[nFaceNormals];\n}\n"
    "template MeshTextureCoords {\n <E0C1B5A0-1D2E-4F00-9A10-00000000000A>\n"
    " DWORD nTextureCoords;\n array Coords2d textureCoords[nTextureCoords];\n}\n"
    "template MeshMaterialList {\n <E0C1B5A0-1D2E-4F00-9A10-00000000000B>\n DWORD nMaterials;\n"
    " DWORD nFaceIndexes;\n array DWORD faceIndexes[nFaceIndexes];\n"
    " [Material <E0C1B5A0-1D2E-4F00-9A10-000000000007>]\n}\n"
    "template XSkinMeshHeader {\n <E0C1B5A0-1D2E-4F00-9A10-00000000000C>\n"
    " WORD nMaxSkinWeightsPerVertex;\n WORD nMaxSkinWeightsPerFace;\n WORD nBones;\n}\n"
    "template SkinWeights {\n <E0C1B5A0-1D2E-4F00-9A10-00000000000D>\n"
    " STRING transformNodeName;\n DWORD nWeights;\n array DWORD vertexIndices[nWeights];\n"
    " array FLOAT weights[nWeights];\n Matrix4x4 matrixOffset;\n}\n"
    "template Mesh {\n <E0C1B5A0-1D2E-4F00-9A10-00000000000E>\n DWORD nVertices;\n"
    " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n"
    " [...]\n}\n"
    "template FrameTransformMatrix {\n <E0C1B5A0-1D2E-4F00-9A10-00000000000F>\n"
    " Matrix4x4 frameMatrix;\n}\n"
    "template Frame {\n <E0C1B5A0-1D2E-4F00-9A10-000000000010>\n [...]\n}\n"
    "template AnimTicksPerSecond {\n <E0C1B5A0-1D2E-4F00-9A10-000000000011>\n"
    " DWORD AnimTicksPerSecond;\n}\n"
    "template FloatKeys {\n <E0C1B5A0-1D2E-4F00-9A10-000000000012>\n DWORD nValues;\n"
    " array FLOAT values[nValues];\n}\n"
    "template TimedFloatKeys {\n <E0C1B5A0-1D2E-4F00-9A10-000000000013>\n DWORD time;\n"
    " FloatKeys tfkeys;\n}\n"
    "template AnimationKey {\n <E0C1B5A0-1D2E-4F00-9A10-000000000014>\n DWORD keyType;\n"
    " DWORD nKeys;\n array TimedFloatKeys keys[nKeys];\n}\n"
    "template AnimationOptions {\n <E0C1B5A0-1D2E-4F00-9A10-000000000015>\n DWORD openclosed;\n"
    " DWORD positionquality;\n}\n"
    "template Animation {\n <E0C1B5A0-1D2E-4F00-9A10-000000000016>\n [...]\n}\n"
    "template AnimationSet {\n <E0C1B5A0-1D2E-4F00-9A10-000000000017>\n"
    " [Animation <E0C1B5A0-1D2E-4F00-9A10-000000000016>]\n}\n";

// The header differs by encoding: text ends it with a newline, and template declarations are only
// ever added to text.
std::string Write(const XFile& file, bool binary, bool declareTemplates = false) {
  Emitter e(binary);
  e.out = binary ? "xof 0303bin 0032" : "xof 0303txt 0032\n";
  if (declareTemplates && !binary) e.out += kTemplateDeclarations;
  if (file.ticksPerSecond != 4800) {
    e.Open("AnimTicksPerSecond", "");
    e.Ints({file.ticksPerSecond});
    e.Close();
  }
  for (auto& f : file.frames) EmitFrame(e, *f);
  for (auto& set : file.animationSets) {
    e.Open("AnimationSet", set.name);
    for (auto& a : set.animations) {
      e.Open("Animation", a.name);
      e.Ref(a.frame);
      for (auto& k : a.keys) {
        e.Open("AnimationKey", "");
        // Writes the key type and key count, then for each key its time and value count followed
        // by the values. per is the number of values per key: 12 rotation values over 3 times give
        // 4, and no times give 0 instead of a division by zero.
        e.Ints({k.type, (uint32_t)k.times.size()});
        size_t per = k.times.empty() ? 0 : k.values.size() / k.times.size();
        for (size_t i = 0; i < k.times.size(); ++i) {
          e.Ints({k.times[i], (uint32_t)per});
          e.Floats(&k.values[i * per], per);
        }
        e.Close();
      }
      if (a.hasOptions) {
        e.Open("AnimationOptions", "");
        e.Ints({a.openClosed, a.positionQuality});
        e.Close();
      }
      e.Close();
    }
    e.Close();
  }
  return e.out;
}

}  // namespace

std::string WriteXText(const XFile& file, bool declareTemplates) {
  return Write(file, false, declareTemplates);
}
std::string WriteXBinary(const XFile& file) { return Write(file, true); }

// Power is 10 for every material made here. Only a non-null texture sets hasTexture and the name.
XMaterial MakeXMaterial(float r, float g, float b, float a, const char* texture) {
  XMaterial m;
  m.diffuse[0] = r, m.diffuse[1] = g, m.diffuse[2] = b, m.diffuse[3] = a;
  m.power = 10;
  if (texture) m.hasTexture = true, m.texture = texture;
  return m;
}

XFile MakeBoxX(const BoxOptions& o) {
  XFile file;
  auto fr = std::make_unique<XFrame>();
  fr->name = "Box";
  XMesh m;
  m.name = "Box";
  // Side s: its outward axis and two tangents chosen so corners run clockwise seen from
  // outside (the front face in the engine's convention).
  static const float axes[6][3][3] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  static const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  std::vector<uint32_t> sideOfFace;
  // Each side adds its own 4 corners, so no corner is shared between sides and each side can carry
  // its own normal and texture coordinates.
  for (int s = 0; s < 6; ++s) {
    // s == 3 is the -y side. Skipping it still keeps each other side's s in sideOfFace, so
    // materials stay tied to their side.
    if (s == 3 && !o.bottom) continue;
    const float(*a)[3] = axes[s];
    float n = o.inward ? -1.0f : 1.0f;
    uint32_t base = (uint32_t)m.positions.size();
    for (int c = 0; c < 4; ++c) {
      float p[3];
      for (int k = 0; k < 3; ++k)
        p[k] = (a[0][k] + a[1][k] * corner[c][0] + a[2][k] * corner[c][1]) * o.half[k];
      m.positions.push_back({p[0], p[1], p[2]});
      // u runs with the first tangent and v against the second, so corner (-1,-1) maps to (0,1)
      // and corner (1,1) maps to (1,0).
      m.texcoords.push_back(corner[c][0] * 0.5f + 0.5f);
      m.texcoords.push_back(0.5f - corner[c][1] * 0.5f);
    }
    // The corner order above is clockwise seen from outside when the tangents form a
    // left-handed frame with the axis; inward boxes reverse it.
    std::vector<std::vector<uint32_t>> tris = {{0, 1, 2}, {0, 2, 3}};
    // The side's normal is pushed after its faces, so its index is the current normals count. Both
    // triangles point all three corners at it.
    const uint32_t normal = (uint32_t)m.normals.size();
    for (auto& t : tris) {
      // Swapping the last two corners reverses the winding for an inward box, while the sign n
      // turns its normal inward.
      if (o.inward) std::swap(t[1], t[2]);
      m.faces.push_back({base + t[0], base + t[1], base + t[2]});
      m.normalFaces.push_back({normal, normal, normal});
      sideOfFace.push_back((uint32_t)s);
    }
    m.normals.push_back({a[0][0] * n, a[0][1] * n, a[0][2] * n});
  }
  // Normals and texcoords are built for every side and dropped here when unwanted. The vertices
  // stay split per side either way.
  if (!o.normals) m.normals.clear(), m.normalFaces.clear();
  if (!o.texcoords) m.texcoords.clear();
  if (!o.materials.empty()) {
    m.materials = o.materials;
    // Each triangle takes its side's material. With 3 materials, +x and -y get 0, -x and +z get 1,
    // and +y and -z get 2.
    for (uint32_t side : sideOfFace) m.faceMaterials.push_back((uint32_t)(side % o.materials.size()));
  }
  fr->meshes.push_back(std::move(m));
  file.frames.push_back(std::move(fr));
  return file;
}

XFile MakeThreeMaterialBoxX(const char* tex0, const char* tex1, const char* tex2) {
  // Default options, so sides s and s+3 share a colour, as traced in MakeBoxX.
  BoxOptions o;
  o.materials = {MakeXMaterial(1, 0, 0, 1, tex0), MakeXMaterial(0, 1, 0, 1, tex1),
                 MakeXMaterial(0, 0, 1, 1, tex2)};
  return MakeBoxX(o);
}

std::vector<FigureBone> HumanoidFigureBones() {
  // Each parent index refers to an earlier entry, which MakeRiggedFigureX's single pass needs.
  // Summing offsets gives world origins, e.g. atama at (0, 2, 0) and l_ude03 at (0.9, 1.8, 0).
  return {{"kosi", -1, {0, 1, 0}},        {"mune", 0, {0, 0.5f, 0}},      {"atama", 1, {0, 0.5f, 0}},
          {"l_ude01", 1, {0.3f, 0.3f, 0}}, {"l_ude02", 3, {0.3f, 0, 0}},   {"l_ude03", 4, {0.3f, 0, 0}},
          {"r_ude01", 1, {-0.3f, 0.3f, 0}}, {"r_ude02", 6, {-0.3f, 0, 0}}, {"r_ude03", 7, {-0.3f, 0, 0}},
          {"l_asi01", 0, {0.15f, -0.1f, 0}}, {"l_asi02", 9, {0, -0.45f, 0}}, {"l_asi03", 10, {0, -0.45f, 0}},
          {"r_asi01", 0, {-0.15f, -0.1f, 0}}, {"r_asi02", 12, {0, -0.45f, 0}}, {"r_asi03", 13, {0, -0.45f, 0}}};
}

XFile MakeRiggedFigureX(const std::vector<FigureBone>& bones,
                        const std::vector<FigureAnimation>& animations, float boxHalf) {
  XFile file;
  auto root = std::make_unique<XFrame>();
  root->name = "Figure";
  std::vector<xm::Vec3> world(bones.size());
  std::vector<XFrame*> frames(bones.size());
  std::vector<int> firstChild(bones.size(), -1);
  // This is one pass in bone order, and world[p] and frames[p] must already be set, so a parent
  // must come before its children. frames keeps raw pointers to frames whose unique_ptrs are moved
  // into the tree; moving a unique_ptr keeps the frame's address. firstChild keeps each bone's
  // lowest-index child.
  for (size_t b = 0; b < bones.size(); ++b) {
    int p = bones[b].parent;
    world[b] = (p >= 0 ? world[p] : xm::Vec3{}) + bones[b].offset;
    if (p >= 0 && firstChild[p] < 0) firstChild[p] = (int)b;
    auto fr = std::make_unique<XFrame>();
    fr->name = bones[b].name;
    // A frame holds only its local offset. The world origin is used for the skin offsets and the
    // mesh.
    fr->transform = xm::Translation(bones[b].offset.x, bones[b].offset.y, bones[b].offset.z);
    frames[b] = fr.get();
    (p >= 0 ? frames[p]->children : root->children).push_back(std::move(fr));
  }
  XMesh m;
  m.name = "FigureMesh";
  m.skin.resize(bones.size());
  for (size_t b = 0; b < bones.size(); ++b) {
    m.skin[b].bone = bones[b].name;
    // The offset matrix undoes the bone's world translation, taking rest-pose vertices into bone
    // space. For example, atama at (0,2,0) gets a translation by (0,-2,0).
    m.skin[b].offset = xm::Translation(-world[b].x, -world[b].y, -world[b].z);
  }
  uint16_t maxInfl = 1;
  for (size_t b = 0; b < bones.size(); ++b) {
    uint32_t base = (uint32_t)m.positions.size();
    // The bits of corner c pick the x, y and z signs of an axis-aligned box around the bone's
    // world origin. u follows the x bit, and v is 1 minus the y bit.
    for (int c = 0; c < 8; ++c) {
      float dx = (c & 1) ? boxHalf : -boxHalf, dy = (c & 2) ? boxHalf : -boxHalf;
      float dz = (c & 4) ? boxHalf : -boxHalf;
      m.positions.push_back(world[b] + xm::Vec3{dx, dy, dz});
      m.texcoords.push_back((c & 1) ? 1.0f : 0.0f);
      m.texcoords.push_back((c & 2) ? 0.0f : 1.0f);
      int child = firstChild[b];
      // The upper corners of a bone with a child weigh 0.6 on the bone and 0.4 on that child. Leaf
      // bones and lower corners stay wholly on their own bone. A single blended corner raises the
      // declared per-vertex maximum to 2.
      if ((c & 2) && child >= 0) {
        m.skin[b].vertices.push_back(base + c), m.skin[b].weights.push_back(0.6f);
        m.skin[child].vertices.push_back(base + c), m.skin[child].weights.push_back(0.4f);
        maxInfl = 2;
      } else {
        m.skin[b].vertices.push_back(base + c), m.skin[b].weights.push_back(1.0f);
      }
    }
    // Corner c = x | y << 1 | z << 2; quads wound clockwise seen from outside.
    static const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Each quad becomes two triangles sharing q[0], so a bone adds 8 vertices and 12 triangles,
    // and the 15-bone humanoid gives 120 and 180.
    for (auto& q : quads) {
      m.faces.push_back({base + q[0], base + q[1], base + q[2]});
      m.faces.push_back({base + q[0], base + q[2], base + q[3]});
    }
  }
  m.materials = {MakeXMaterial(0.8f, 0.8f, 0.8f)};
  // One grey material, index 0, on every face.
  m.faceMaterials.assign(m.faces.size(), 0);
  m.hasSkinHeader = true;
  m.maxVertexInfluences = maxInfl;
  m.maxFaceInfluences = (uint16_t)(maxInfl == 1 ? 1 : 4);
  m.boneCount = (uint16_t)bones.size();
  root->meshes.push_back(std::move(m));
  file.frames.push_back(std::move(root));

  for (auto& an : animations) {
    plat::XAnimationSet set;
    set.name = an.name;
    // Key times are in ticks. With 4800 ticks per second, a 1.5 s period gives end 7200 and keys
    // at 0, 3600 and 7200.
    uint32_t end = (uint32_t)std::lround(an.seconds * file.ticksPerSecond);
    // Every bone gets its own Animation in every set, naming its frame, so the whole figure turns
    // together.
    for (size_t b = 0; b < bones.size(); ++b) {
      plat::XAnimation a;
      a.name = an.name + "_" + bones[b].name;
      a.frame = bones[b].name;
      plat::XAnimationKey rot, pos;
      rot.type = plat::kXKeyRotation, pos.type = plat::kXKeyPosition;
      const uint32_t times[3] = {0, end / 2, end};
      const float angles[3] = {0, an.degrees, 0};
      for (int k = 0; k < 3; ++k) {
        // Angles become radians for a z-axis quaternion stored as w, x, y, z, four values per key.
        xm::Quat q = xm::QuatAxisAngle({0, 0, 1}, angles[k] * 3.14159265f / 180);
        rot.times.push_back(times[k]);
        rot.values.insert(rot.values.end(), {q.w, q.x, q.y, q.z});
        pos.times.push_back(times[k]);
        // Position keys repeat the rest offset at all three times, so each bone keeps its place
        // relative to its parent while it turns.
        pos.values.insert(pos.values.end(), {bones[b].offset.x, bones[b].offset.y, bones[b].offset.z});
      }
      a.keys = {rot, pos};
      a.hasOptions = true;
      a.openClosed = 1, a.positionQuality = 1;
      set.animations.push_back(std::move(a));
    }
    file.animationSets.push_back(std::move(set));
  }
  return file;
}

}  // namespace sampledata
