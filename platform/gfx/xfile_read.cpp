// The .x reader: both encodings become one token stream, then one parser walks it.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/gfx/xfile.h"
#include "platform/os/os.h"

namespace plat {
namespace {

// These token kinds are shared by both encodings. kSep covers both ',' and ';', and kOther covers
// punctuation and binary codes that the parser never reads as data.
enum TokKind : uint8_t { kName, kInt, kFloat, kString, kGuid, kOBrace, kCBrace, kSep, kOther };

// num holds the value of kInt and kFloat tokens. text holds names, strings, GUID text and the
// spelling of text numbers; binary numbers leave it empty.
struct Tok {
  TokKind kind;
  double num;
  std::string text;
};

// Nesting deeper than this is not a model anyone exports; it only guards the stack.
constexpr int kMaxDepth = 200;

// Bytes of 0x80 and above count as name characters, so 8-bit names pass through whole.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
// '-' and '.' are allowed after the first character, so a name like "arm-left.1" stays one token.
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Turns the text after the 16-byte header into tokens. It returns false with a reason at the first
// unterminated GUID or string, bad number or bad character.
bool TokenizeText(const char* p, const char* end, std::vector<Tok>* out, std::string* err) {
  // A model's text is mostly numbers, each with its separator: room for two tokens a separator
  // or brace saves growing the list over and over (a fighter's file is a hundred thousand
  // tokens). Every token takes at least a byte, so the room is never more than the text's.
  size_t marks = 0;
  for (const char* q = p; q < end; ++q) marks += *q == ',' || *q == ';' || *q == '{' || *q == '}';
  out->reserve(std::min(2 * marks + 64, size_t(end - p)));
  while (p < end) {
    unsigned char c = (unsigned char)*p;
    // NUL bytes are treated as whitespace.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0) {
      ++p;
    } else if (c == '#' || (c == '/' && p + 1 < end && p[1] == '/')) {
      while (p < end && *p != '\n') ++p;
    } else if (c == '{') {
      out->push_back({kOBrace, 0, {}}), ++p;
    } else if (c == '}') {
      out->push_back({kCBrace, 0, {}}), ++p;
    } else if (c == ',' || c == ';') {
      out->push_back({kSep, 0, {}}), ++p;
    } else if (c == '<') {
      // Only the text between the angle brackets is kept; the parser just skips GUIDs.
      const char* q = (const char*)memchr(p, '>', end - p);
      if (!q) return *err = "unterminated GUID", false;
      out->push_back({kGuid, 0, std::string(p + 1, q)});
      p = q + 1;
    } else if (c == '"') {
      // Strings have no escapes, so the first closing quote ends them.
      const char* q = (const char*)memchr(p + 1, '"', end - p - 1);
      if (!q) return *err = "unterminated string", false;
      out->push_back({kString, 0, std::string(p + 1, q)});
      p = q + 1;
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      // One run of name characters: a number when it reads whole as one, the ellipsis of an
      // open template, and otherwise a name (exporters start frame and mesh names with
      // digits: "1_Bone").
      const char* q = p;
      bool isFloat = false, hasLetter = false;
      // '+' is taken into the run so an exponent like "1e+5" stays a single token.
      while (q < end && (IsNameChar((unsigned char)*q) || *q == '+')) {
        if (*q == '.' || *q == 'e' || *q == 'E') isFloat = true;
        if (IsNameStart((unsigned char)*q)) hasLetter = true;
        ++q;
      }
      std::string s(p, q);
      char* stop = nullptr;
      // The whole run must parse as one finite number. Example: "-0.5" gives kFloat -0.5 and "12"
      // gives kInt 12. "1_Bone" stops strtod at '_', starts with a digit and has a letter, so it
      // becomes a name. "-x" has a letter but does not start with a digit, so it fails.
      double v = strtod(s.c_str(), &stop);
      if (!s.empty() && stop == s.c_str() + s.size() && std::isfinite(v) &&
          s.find_first_of("xXnN") == std::string::npos) {  // no hex, inf or nan spellings
        out->push_back({isFloat ? kFloat : kInt, v, std::move(s)});
      } else if (s == "...") {
        out->push_back({kOther, 0, std::move(s)});
      } else if (hasLetter && c >= '0' && c <= '9') {
        out->push_back({kName, 0, std::move(s)});
      } else {
        return *err = "bad number '" + s.substr(0, 32) + "'", false;
      }
      p = q;
    } else if (IsNameStart(c)) {
      const char* q = p;
      while (q < end && IsNameChar((unsigned char)*q)) ++q;
      out->push_back({kName, 0, std::string(p, q)});
      p = q;
    } else if (strchr("()[].", c)) {
      out->push_back({kOther, 0, {}}), ++p;
    } else {
      return *err = "bad character in text", false;
    }
  }
  return true;
}

// Each binary token is a little-endian 16-bit code followed by its payload, and every payload is
// checked against the bytes left before it is read. doubles selects 8-byte floats.
bool TokenizeBinary(const unsigned char* p, const unsigned char* end, bool doubles,
                    std::vector<Tok>* out, std::string* err) {
  // Both readers advance p only when enough bytes remain.
  auto u16 = [&](uint32_t* v) {
    if (end - p < 2) return false;
    *v = p[0] | (p[1] << 8), p += 2;
    return true;
  };
  auto u32 = [&](uint32_t* v) {
    if (end - p < 4) return false;
    *v = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24), p += 4;
    return true;
  };
  const char* trunc = "binary data ends inside a token";
  while (p < end) {
    uint32_t t, n;
    if (!u16(&t)) return *err = trunc, false;
    switch (t) {
      case 1:  // name
      case 2:  // string, then its terminator token
        // The length is compared in 64 bits, so a length near 4 GiB cannot wrap the check.
        if (!u32(&n) || (uint64_t)n > (uint64_t)(end - p)) return *err = trunc, false;
        out->push_back({t == 1 ? kName : kString, 0, std::string((const char*)p, n)});
        p += n;
        // The string's terminator code is read and dropped. A kSep is pushed in its place so the
        // parser's separator skipping works as it does for text.
        if (t == 2) {
          uint32_t term;
          if (!u16(&term)) return *err = trunc, false;
          out->push_back({kSep, 0, {}});
        }
        break;
      case 3:
        if (!u32(&n)) return *err = trunc, false;
        // A code-3 token carries one 32-bit integer.
        out->push_back({kInt, (double)n, {}});
        break;
      case 5:
        if (end - p < 16) return *err = trunc, false;
        p += 16;
        out->push_back({kGuid, 0, {}});
        break;
      case 6:
        // A code-6 list is a 32-bit count followed by that many 32-bit integers. Each becomes its
        // own kInt, so lists read like text numbers.
        if (!u32(&n) || (uint64_t)n * 4 > (uint64_t)(end - p)) return *err = trunc, false;
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t v = 0;  // the count was checked against the bytes left
          u32(&v);
          out->push_back({kInt, (double)v, {}});
        }
        break;
      case 7: {
        uint64_t size = doubles ? 8 : 4;
        // A code-7 list holds count × 4 or count × 8 bytes, widened to double. As in text,
        // non-finite values fail.
        if (!u32(&n) || (uint64_t)n * size > (uint64_t)(end - p)) return *err = trunc, false;
        for (uint32_t i = 0; i < n; ++i) {
          double v;
          if (doubles) {
            memcpy(&v, p, 8);
          } else {
            float f;
            memcpy(&f, p, 4);
            v = f;
          }
          p += size;
          if (!std::isfinite(v)) return *err = "float is not finite", false;
          out->push_back({kFloat, v, {}});
        }
        break;
      }
      case 10: out->push_back({kOBrace, 0, {}}); break;
      case 11: out->push_back({kCBrace, 0, {}}); break;
      case 19:
      case 20: out->push_back({kSep, 0, {}}); break;
      // Code 31 becomes the name "template", so Head and SkipBody treat binary templates like text
      // ones.
      case 31: out->push_back({kName, 0, "template"}); break;
      default:
        // These codes are taken as bare tokens with no payload read.
        if ((t >= 12 && t <= 18) || (t >= 40 && t <= 53)) {
          out->push_back({kOther, 0, {}});
          break;
        }
        return *err = "unknown binary token " + std::to_string(t), false;
    }
  }
  return true;
}

// A recursive-descent walk over the token list. pos_ indexes the next token and each reader skips
// the separators in front of it. Named top-level materials are kept in materials_ so later
// material lists can refer to them by name.
class Parser {
 public:
  Parser(std::vector<Tok>& toks, XFile* file, std::string* err) : t_(toks), f_(file), err_(err) {}

  // Frames go into f_->frames, and each top-level mesh gets an unnamed frame of its own. Templates
  // and unknown types are skipped whole, and stray separators between objects are ignored.
  bool ParseTop() {
    while (pos_ < t_.size()) {
      if (t_[pos_].kind == kSep) {
        ++pos_;
        continue;
      }
      std::string type, name;
      if (!Head(&type, &name)) return false;
      if (type == "template") {
        if (!SkipBody()) return false;
      } else if (type == "Frame") {
        auto fr = std::make_unique<XFrame>();
        fr->name = name;
        if (!Frame(fr.get(), 1)) return false;
        f_->frames.push_back(std::move(fr));
      } else if (type == "Mesh") {
        auto fr = std::make_unique<XFrame>();
        fr->meshes.emplace_back();
        fr->meshes.back().name = name;
        if (!Mesh(&fr->meshes.back())) return false;
        f_->frames.push_back(std::move(fr));
      } else if (type == "Material") {
        XMaterial m;
        if (!Material(&m)) return false;
        // A later top-level material with the same name replaces the earlier one.
        materials_[name] = m;
      } else if (type == "AnimationSet") {
        f_->animationSets.emplace_back();
        f_->animationSets.back().name = name;
        if (!AnimationSet(&f_->animationSets.back())) return false;
      } else if (type == "AnimTicksPerSecond") {
        uint32_t v;
        if (!UInt(&v) || !End()) return false;
        if (v == 0) return Fail("ticks per second is 0");
        f_->ticksPerSecond = v;
      } else {
        if (!SkipBody()) return false;
      }
    }
    return true;
  }

 private:
  // Only the first message is kept; callers that fail after it leave it as it is.
  bool Fail(const std::string& what) {
    if (err_->empty()) *err_ = what;
    return false;
  }
  size_t Left() const { return t_.size() - pos_; }
  void Seps() {
    while (pos_ < t_.size() && t_[pos_].kind == kSep) ++pos_;
  }
  bool Is(TokKind k) { return pos_ < t_.size() && t_[pos_].kind == k; }
  bool IsNumber() { return Is(kInt) || Is(kFloat); }
  // Looks one token ahead without consuming it.
  bool Next(TokKind k) { return pos_ + 1 < t_.size() && t_[pos_ + 1].kind == k; }

  // "Type [name] { [<guid>]"
  bool Head(std::string* type, std::string* name) {
    if (!Is(kName)) return Fail("expected a data object");
    *type = t_[pos_++].text;
    if (*type == "template") {
      if (!Is(kName)) return Fail("template without a name");
      *name = t_[pos_++].text;
    } else if (Is(kName) || (IsNumber() && Next(kOBrace))) {
      *name = t_[pos_++].text;  // a name may be all digits ("Frame 01 {")
    }
    if (!Is(kOBrace)) return Fail("expected '{' after " + type->substr(0, 32));
    ++pos_;
    // The optional GUID after '{' is skipped.
    if (Is(kGuid)) ++pos_;
    return true;
  }
  // Skips to the brace that closes the object whose '{' was just read.
  bool SkipBody() {
    // depth starts at 1 for the brace already consumed. Example: for "a { b } c }", the inner '{'
    // raises depth to 2, its '}' lowers it to 1, and the last '}' reaches 0 and returns.
    int depth = 1;
    while (pos_ < t_.size()) {
      TokKind k = t_[pos_++].kind;
      if (k == kOBrace) ++depth;
      if (k == kCBrace && --depth == 0) return true;
    }
    return Fail("file ends inside a data object");
  }
  bool End() {
    Seps();
    if (!Is(kCBrace)) return Fail("expected '}'");
    ++pos_;
    return true;
  }
  // Only integer tokens are accepted, so a text "3.0" is a kFloat and fails. The range is checked
  // before the cast, so negative values and values past 32 bits fail.
  bool UInt(uint32_t* v) {
    Seps();
    if (!Is(kInt) || t_[pos_].num < 0 || t_[pos_].num > 4294967295.0)
      return Fail("expected a count or index");
    *v = (uint32_t)t_[pos_++].num;
    return true;
  }
  bool Float(float* v) {
    Seps();
    // Integer tokens are accepted here too, so "1" in a float field reads as 1.0.
    if (!Is(kInt) && !Is(kFloat)) return Fail("expected a number");
    *v = (float)t_[pos_++].num;
    return true;
  }
  bool Floats(float* v, int n) {
    for (int i = 0; i < n; ++i)
      if (!Float(v + i)) return false;
    return true;
  }
  bool String(std::string* s) {
    Seps();
    if (!Is(kString)) return Fail("expected a string");
    *s = t_[pos_++].text;
    return true;
  }
  // A count of items that take at least `tokensEach` tokens must fit in what is left.
  bool Count(uint32_t* n, uint64_t tokensEach) {
    if (!UInt(n)) return false;
    // Example: a mesh asks for 3 tokens per vertex, so a vertex count of 1000 with 2000 tokens
    // left fails before any vector is resized to it.
    if ((uint64_t)*n * tokensEach > Left()) return Fail("count runs past the data");
    return true;
  }
  // A reference "{ name }" (with an optional GUID); the name is empty when absent.
  bool Reference(std::string* name) {
    // It is entered with pos_ on '{' and consumes it. The name may also be a number token.
    ++pos_;
    name->clear();
    if (Is(kName) || IsNumber()) *name = t_[pos_++].text;
    if (Is(kGuid)) ++pos_;
    if (!Is(kCBrace)) return Fail("bad reference");
    ++pos_;
    return true;
  }

  // Runs `child` for each nested object and reference until the closing brace.
  template <class F>
  bool Children(F child) {
    // Each child object reaches child as (type, name). A reference "{ name }" is passed with type
    // "{", so each caller decides what a reference means to it. child must consume everything up
    // to and including its object's closing brace.
    for (;;) {
      Seps();
      if (Is(kCBrace)) {
        ++pos_;
        return true;
      }
      if (Is(kOBrace)) {
        std::string ref;
        if (!Reference(&ref) || !child(std::string("{"), ref)) return false;
        continue;
      }
      std::string type, name;
      if (!Head(&type, &name)) return false;
      if (!child(type, name)) return false;
    }
  }

  // depth is 1 for top-level frames and grows by one per nested frame. References inside a frame
  // are ignored and unknown objects are skipped.
  bool Frame(XFrame* fr, int depth) {
    if (depth > kMaxDepth) return Fail("frames nest too deeply");
    return Children([&](const std::string& type, const std::string& name) {
      if (type == "{") return true;
      if (type == "FrameTransformMatrix") {
        return Floats(&fr->transform.m[0][0], 16) && End();
      }
      if (type == "Frame") {
        fr->children.push_back(std::make_unique<XFrame>());
        fr->children.back()->name = name;
        return Frame(fr->children.back().get(), depth + 1);
      }
      if (type == "Mesh") {
        fr->meshes.emplace_back();
        fr->meshes.back().name = name;
        return Mesh(&fr->meshes.back());
      }
      return SkipBody();
    });
  }

  // The layout is a vertex count, three floats per vertex, a face count, then for each face a
  // corner count and that many indices. Every index is checked against nv before any child object
  // is read.
  bool Mesh(XMesh* m) {
    uint32_t nv, nf;
    if (!Count(&nv, 3)) return false;
    m->positions.resize(nv);
    for (auto& p : m->positions)
      if (!Floats(&p.x, 3)) return false;
    if (!Count(&nf, 1)) return false;
    m->faces.resize(nf);
    for (auto& f : m->faces) {
      uint32_t n;
      if (!Count(&n, 1)) return false;
      if (n < 3) return Fail("face with fewer than 3 corners");
      f.resize(n);
      for (auto& i : f) {
        if (!UInt(&i)) return false;
        if (i >= nv) return Fail("face index past the vertices");
      }
    }
    return Children([&](const std::string& type, const std::string&) {
      if (type == "MeshNormals") return Normals(m);
      if (type == "MeshTextureCoords") {
        uint32_t n;
        if (!Count(&n, 2)) return false;
        // Texture coordinates are stored per position, so their count must equal the vertex count.
        if (n != nv) return Fail("texture coordinate count differs from the vertices");
        m->texcoords.resize(2 * (size_t)n);
        return Floats(m->texcoords.data(), 2 * (int)n) && End();
      }
      if (type == "MeshMaterialList") return MaterialList(m);
      if (type == "XSkinMeshHeader") {
        uint32_t a, b, c;
        if (!UInt(&a) || !UInt(&b) || !UInt(&c) || !End()) return false;
        // All three values must fit the 16-bit header fields.
        if (a > 0xFFFF || b > 0xFFFF || c > 0xFFFF) return Fail("bad skin mesh header");
        m->hasSkinHeader = true;
        m->maxVertexInfluences = (uint16_t)a, m->maxFaceInfluences = (uint16_t)b;
        m->boneCount = (uint16_t)c;
        return true;
      }
      if (type == "SkinWeights") return SkinWeights(m);
      if (type == "{") return true;
      return SkipBody();
    });
  }

  // There must be one normal face per face, each with the same corner count as its face, so
  // normalFaces[k][c] pairs with faces[k][c].
  bool Normals(XMesh* m) {
    uint32_t nn, nf;
    if (!Count(&nn, 3)) return false;
    m->normals.resize(nn);
    for (auto& p : m->normals)
      if (!Floats(&p.x, 3)) return false;
    if (!Count(&nf, 1)) return false;
    if (nf != m->faces.size()) return Fail("normal face count differs from the faces");
    m->normalFaces.resize(nf);
    for (uint32_t k = 0; k < nf; ++k) {
      uint32_t n;
      if (!Count(&n, 1)) return false;
      if (n != m->faces[k].size()) return Fail("normal face differs from its face");
      m->normalFaces[k].resize(n);
      for (auto& i : m->normalFaces[k]) {
        if (!UInt(&i)) return false;
        if (i >= nn) return Fail("normal index past the normals");
      }
    }
    return End();
  }

  bool MaterialList(XMesh* m) {
    uint32_t nm, ni;
    if (!UInt(&nm) || !Count(&ni, 1)) return false;
    // nm only bounds the indices. It is checked against the tokens left because each material it
    // promises takes tokens.
    if (nm > Left()) return Fail("count runs past the data");
    std::vector<uint32_t> idx(ni);
    for (auto& i : idx) {
      if (!UInt(&i)) return false;
      if (i >= nm) return Fail("face material past the material count");
    }
    // Fewer indices than faces: the last one holds for the rest, as exporters expect.
    m->faceMaterials.assign(m->faces.size(), 0);
    // Example: 5 faces with indices {0, 1} give {0, 1, 1, 1, 1}. With no indices every face keeps
    // 0, and indices past the face count are ignored.
    for (size_t f = 0; f < m->faces.size() && !idx.empty(); ++f)
      m->faceMaterials[f] = idx[f < idx.size() ? f : idx.size() - 1];
    m->materials.clear();
    // Materials are either inline or references to named top-level materials that appear earlier
    // in the file. A name not yet seen fails, and the final count must equal nm.
    bool ok = Children([&](const std::string& type, const std::string& name) {
      if (type == "Material") {
        m->materials.emplace_back();
        return Material(&m->materials.back());
      }
      if (type == "{") {
        auto it = materials_.find(name);
        if (it == materials_.end()) return Fail("reference to an unknown material");
        m->materials.push_back(it->second);
        return true;
      }
      return SkipBody();
    });
    if (!ok) return false;
    if (m->materials.size() != nm) return Fail("material count differs from the list");
    return true;
  }

  // The layout is diffuse RGBA, power, specular RGB, then emissive RGB. Of the children, only a
  // texture file name in either spelling is kept, and a second one replaces the first.
  bool Material(XMaterial* mat) {
    if (!Floats(mat->diffuse, 4) || !Float(&mat->power) || !Floats(mat->specular, 3) ||
        !Floats(mat->emissive, 3))
      return false;
    return Children([&](const std::string& type, const std::string&) {
      if (type == "TextureFilename" || type == "TextureFileName") {
        if (!String(&mat->texture)) return false;
        mat->hasTexture = true;
        return End();
      }
      if (type == "{") return true;
      return SkipBody();
    });
  }

  // The layout is a bone name, a count, all vertex indices, then all weights, then the 4x4 offset
  // matrix. Count asks for 2 tokens per entry because each entry has an index and a weight.
  bool SkinWeights(XMesh* m) {
    XSkinWeights w;
    uint32_t n;
    if (!String(&w.bone) || !Count(&n, 2)) return false;
    w.vertices.resize(n);
    w.weights.resize(n);
    for (auto& i : w.vertices) {
      if (!UInt(&i)) return false;
      if (i >= m->positions.size()) return Fail("skin weight names a vertex past the mesh");
    }
    for (auto& x : w.weights)
      if (!Float(&x)) return false;
    if (!Floats(&w.offset.m[0][0], 16) || !End()) return false;
    m->skin.push_back(std::move(w));
    return true;
  }

  // Only Animation objects are kept; references and other objects are passed over.
  bool AnimationSet(XAnimationSet* set) {
    return Children([&](const std::string& type, const std::string& name) {
      if (type == "Animation") {
        set->animations.emplace_back();
        set->animations.back().name = name;
        return Animation(&set->animations.back());
      }
      if (type == "{") return true;
      return SkipBody();
    });
  }

  bool Animation(XAnimation* a) {
    return Children([&](const std::string& type, const std::string& name) {
      // A reference inside an animation names the frame it drives; if there are several, the last
      // one wins.
      if (type == "{") {
        a->frame = name;
        return true;
      }
      if (type == "AnimationKey") {
        XAnimationKey k;
        uint32_t nk;
        // Count asks for 2 tokens per key because each key has at least a time and a value count.
        if (!UInt(&k.type) || !Count(&nk, 2)) return false;
        // want is 4 for rotation, 16 for matrix and 3 otherwise. Type 3 and types above 4 are
        // refused on the next line.
        uint32_t want = k.type == kXKeyRotation ? 4 : k.type == kXKeyMatrix ? 16 : 3;
        if (k.type == 3 || k.type > 4) return Fail("unknown animation key type");
        k.times.resize(nk);
        k.values.resize((size_t)nk * want);
        for (uint32_t i = 0; i < nk; ++i) {
          uint32_t nvals;
          if (!UInt(&k.times[i]) || !UInt(&nvals)) return false;
          // Each key must carry exactly the number of values its type wants. Example: a position
          // key "10; 3; 0, 0, 1;;" gives time 10 and three values.
          if (nvals != want) return Fail("animation key has the wrong number of values");
          if (!Floats(&k.values[(size_t)i * want], (int)want)) return false;
        }
        a->keys.push_back(std::move(k));
        return End();
      }
      if (type == "AnimationOptions") {
        a->hasOptions = true;
        return UInt(&a->openClosed) && UInt(&a->positionQuality) && End();
      }
      return SkipBody();
    });
  }

  // The parser holds a reference to the caller's token vector, which must outlive it.
  std::vector<Tok>& t_;
  size_t pos_ = 0;
  XFile* f_;
  std::string* err_;
  std::map<std::string, XMaterial> materials_;
};

// Searches depth first, checking the parent before its children, and returns the first match in
// file order.
XFrame* FindIn(XFrame* f, const std::string& name) {
  if (f->name == name) return f;
  for (auto& c : f->children)
    if (XFrame* r = FindIn(c.get(), name)) return r;
  return nullptr;
}

}  // namespace

// The 16-byte header is "xof ", four bytes that are not checked, the format at offset 8 and the
// float size at offset 12. The output is reset first and again on failure, so a failed parse
// leaves an empty XFile. When the caller passes no error string, messages go to a local one.
bool ParseXFile(const void* data, size_t size, XFile* out, std::string* error) {
  std::string localErr;
  std::string* err = error ? error : &localErr;
  err->clear();
  *out = XFile();
  const char* p = (const char*)data;
  if (!p || size < 16 || memcmp(p, "xof ", 4) != 0) return *err = "not a .x file", false;
  std::string format(p + 8, 4), floats(p + 12, 4);
  if (floats != "0032" && floats != "0064") return *err = "bad float size", false;
  std::vector<Tok> toks;
  bool ok;
  if (format == "txt ") {
    ok = TokenizeText(p + 16, p + size, &toks, err);
  } else if (format == "bin ") {
    ok = TokenizeBinary((const unsigned char*)p + 16, (const unsigned char*)p + size,
                        floats == "0064", &toks, err);
  } else if (format == "tzip" || format == "bzip") {
    return *err = "compressed .x files are not supported", false;
  } else {
    return *err = "unknown .x format", false;
  }
  if (ok) ok = Parser(toks, out, err).ParseTop();
  if (!ok) *out = XFile();
  return ok;
}

bool LoadXFile(const char* gamePath, XFile* out, std::string* error) {
  std::string bytes;
  // A read failure follows the same rules as a parse failure: error set when given, output
  // cleared.
  if (!ReadWholeFile(gamePath, &bytes)) {
    if (error) *error = "cannot read the file";
    *out = XFile();
    return false;
  }
  return ParseXFile(bytes.data(), bytes.size(), out, error);
}

XFrame* FindXFrame(XFile& file, const std::string& name) {
  // Top-level frames are searched in file order, each one depth first.
  for (auto& f : file.frames)
    if (XFrame* r = FindIn(f.get(), name)) return r;
  return nullptr;
}

}  // namespace plat
