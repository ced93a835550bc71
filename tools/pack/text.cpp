/*
 * Lays out a line of text as one filled path, using the .ttf and .otf files of a directory. The
 * first call to pick or layout loads every font; later calls reuse the faces, or the stored error
 * if loading failed. choose then finds the face nearest to the wanted families and weight,
 * HarfBuzz shapes the text into positioned glyphs, and FreeType supplies their outlines, cached
 * per face. Both libraries work in font units, and layout scales to the requested size and flips y
 * at the very end.
 */
#include "tools/pack/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace dressup::pack {

using display::PathVerb;
using display::Point;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The code point that starts at byte `at` of `s`, for messages.
uint32_t codePointAt(std::string_view s, size_t at) {
  // The lead byte tells the length of the sequence, and bytes past the end read as 0, so a cut-off
  // sequence cannot read out of bounds. For "é", bytes C3 A9, the result is (3 << 6) | 0x29 =
  // 0xE9.
  if (at >= s.size()) return 0;
  auto b = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned c = b(at);
  if (c < 0x80) return c;
  if ((c >> 5) == 6) return ((c & 0x1f) << 6) | (b(at + 1) & 0x3f);
  if ((c >> 4) == 14) return ((c & 0x0f) << 12) | ((b(at + 1) & 0x3f) << 6) | (b(at + 2) & 0x3f);
  return ((c & 0x07) << 18) | ((b(at + 1) & 0x3f) << 12) | ((b(at + 2) & 0x3f) << 6) |
         (b(at + 3) & 0x3f);
}

// The typographic family (name 16: "Quicksand" for Quicksand Medium too), else FreeType's.
std::string familyOf(FT_Face face) {
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    // The first non-empty record with this id wins, whatever its language.
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
      continue;
    std::string out;
    if (name.platform_id == TT_PLATFORM_MICROSOFT) {
      // UTF-16BE; family names are ASCII in practice.
      for (FT_UInt k = 1; k < name.string_len; k += 2)
        out.push_back(static_cast<char>(name.string[k]));
    } else {
      out.assign(reinterpret_cast<const char*>(name.string), name.string_len);
    }
    if (!out.empty()) return lower(out);
  }
  // FreeType may leave family_name null, and a std::string_view must not be built from that.
  return lower(face->family_name ? face->family_name : "");
}

// Collects what FreeType's outline callbacks report. Move and Line add one point, Quad two, Cubic
// three and Close none, so verbs and points must be appended together to stay in step.
struct OutlineSink {
  display::Path path;
  bool open = false;
  // FreeType reports no end of contour, so one is closed when the next begins, and the last by
  // outline() itself.
  void closeContour() {
    if (open) path.verbs.push_back(PathVerb::Close);
    open = false;
  }
};

Point toPoint(const FT_Vector* v) {
  return {static_cast<double>(v->x), static_cast<double>(v->y)};
}

int moveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->closeContour();
  s->path.verbs.push_back(PathVerb::Move);
  s->path.points.push_back(toPoint(to));
  s->open = true;
  // Zero tells FreeType to go on; any other value would abort the decomposition.
  return 0;
}
int lineTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path.verbs.push_back(PathVerb::Line);
  s->path.points.push_back(toPoint(to));
  return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path.verbs.push_back(PathVerb::Quad);
  s->path.points.push_back(toPoint(control));
  s->path.points.push_back(toPoint(to));
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path.verbs.push_back(PathVerb::Cubic);
  s->path.points.push_back(toPoint(c1));
  s->path.points.push_back(toPoint(c2));
  s->path.points.push_back(toPoint(to));
  return 0;
}

}  // namespace

struct FontSet::Library {
  FT_Library ft = nullptr;
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

// One font file opened twice, by FreeType for names and outlines and by HarfBuzz for shaping. It
// owns both handles, and its FT_Face must be released while the Library still exists.
struct FontSet::Face {
  std::filesystem::path file;
  std::string family;  // lower case
  int weight = 400;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  std::map<unsigned, display::Path> outlines;  // by glyph, in font units, y up

  ~Face() {
    if (hb) hb_font_destroy(hb);
    if (ft) FT_Done_Face(ft);
  }

  // Returns the cached outline or decomposes it on first use. The pointer stays valid while the
  // Face lives, because std::map does not move its entries on later inserts. A glyph without
  // contours, such as a space, yields an empty path, not an error.
  const display::Path* outline(unsigned glyph, std::string& error) {
    auto it = outlines.find(glyph);
    if (it != outlines.end()) return &it->second;
    // FT_LOAD_NO_SCALE keeps coordinates in font units, so no size has to be set and one cached
    // outline serves every text size.
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      error = "cannot read glyph " + std::to_string(glyph) + " of " + file.string();
      return nullptr;
    }
    // The two zeros are FreeType's shift and delta, which leave the coordinates as they are.
    static const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    OutlineSink sink;
    if (FT_Outline_Decompose(&ft->glyph->outline, &funcs, &sink) != 0) {
      error = "cannot read glyph " + std::to_string(glyph) + " of " + file.string();
      return nullptr;
    }
    sink.closeContour();
    return &outlines.emplace(glyph, std::move(sink.path)).first->second;
  }
};

FontSet::FontSet(std::filesystem::path dir) : dir_(std::move(dir)) {}
FontSet::~FontSet() {
  // Faces go first: FT_Done_FreeType also destroys the faces still open in it, and ~Face would
  // then free them a second time.
  faces_.clear();
  library_.reset();
}

// Does its work once. Both outcomes are remembered, so a failed load is not tried again and
// reports the same message each time.
bool FontSet::load(std::string& error) {
  if (loaded_) {
    error = loadError_;
    return loadError_.empty();
  }
  loaded_ = true;
  library_ = std::make_unique<Library>();
  if (FT_Init_FreeType(&library_->ft) != 0) {
    loadError_ = error = "cannot start FreeType";
    return false;
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code a missing directory does not throw; it leaves the list empty and ends in
  // the "no font" error below.
  if (std::filesystem::is_directory(dir_, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
      std::string ext = lower(entry.path().extension().string());
      if (entry.is_regular_file() && (ext == ".ttf" || ext == ".otf"))
        files.push_back(entry.path());
    }
  }
  // Directory order is unspecified, and choose settles full ties by position in faces_, so sorting
  // makes the choice repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    auto face = std::make_unique<Face>();
    face->file = file;
    // One unreadable font fails the whole set instead of being left out, which would silently
    // change the faces chosen.
    if (FT_New_Face(library_->ft, file.c_str(), 0, &face->ft) != 0 || !FT_IS_SCALABLE(face->ft)) {
      loadError_ = error = file.string() + ": not a font FreeType can read";
      return false;
    }
    face->family = familyOf(face->ft);
    // The OS/2 table gives the exact weight. Without it only the bold flag is left to go by, and
    // other faces keep the default 400.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2)))
      face->weight = os2->usWeightClass;
    else if (face->ft->style_flags & FT_STYLE_FLAG_BOLD)
      face->weight = 700;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob) {
      loadError_ = error = file.string() + ": cannot read";
      return false;
    }
    hb_face_t* hbFace = hb_face_create(blob, 0);
    // HarfBuzz objects are reference counted: the face holds the blob and the font holds the face,
    // so the local references can be dropped at once.
    hb_blob_destroy(blob);
    face->hb = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    int upem = static_cast<int>(face->ft->units_per_EM);
    // A scale equal to the em size makes HarfBuzz report advances and offsets in font units,
    // matching the unscaled outlines.
    hb_font_set_scale(face->hb, upem, upem);
    faces_.push_back(std::move(face));
  }
  if (faces_.empty()) {
    loadError_ = error = "no font (.ttf or .otf) in " + dir_.string();
    return false;
  }
  return true;
}

// Needs a successful load(), since min_element over no faces would return an end iterator that is
// then dereferenced.
FontSet::Face* FontSet::choose(const std::vector<std::string>& families, int weight) {
  std::vector<Face*> candidates;
  for (const std::string& wanted : families) {
    std::string name = lower(wanted);
    // Fonts without a typographic family name give their weight in the family ("Quicksand
    // Medium"), so a family also takes the faces named after it and a style.
    for (auto& f : faces_)
      if (f->family == name || f->family.starts_with(name + " ")) candidates.push_back(f.get());
    // The first family with any face settles it, even if a later family has a closer weight.
    if (!candidates.empty()) break;
  }
  if (candidates.empty())
    for (auto& f : faces_) candidates.push_back(f.get());
  // Breaks ties between equally distant weights: with faces 400 and 600, a wish for 500 takes 600;
  // with 300 and 500, a wish for 400 takes 300.
  bool heavierFirst = weight >= 500;
  auto better = [&](const Face* a, const Face* b) {
    int da = std::abs(a->weight - weight), db = std::abs(b->weight - weight);
    if (da != db) return da < db;
    return heavierFirst ? a->weight > b->weight : a->weight < b->weight;
  };
  return *std::min_element(candidates.begin(), candidates.end(), better);
}

std::filesystem::path FontSet::pick(const std::vector<std::string>& families, int weight) {
  std::string error;
  // The reason for a failure is dropped here and shows only as an empty path; layout reports it.
  if (!load(error)) return {};
  return choose(families, weight)->file;
}

Parsed<TextRun> FontSet::layout(std::string_view utf8, const std::vector<std::string>& families,
                                int weight, double size) {
  std::string error;
  if (!load(error)) return Parsed<TextRun>::fail(error);
  Face* face = choose(families, weight);

  // Frees the HarfBuzz buffer on every return, including the failures inside the loop.
  struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(b); }
  } buffer;
  hb_buffer_add_utf8(buffer.b, utf8.data(), static_cast<int>(utf8.size()), 0,
                     static_cast<int>(utf8.size()));
  // Sets script, direction and language, which shaping needs, from the text itself.
  hb_buffer_guess_segment_properties(buffer.b);
  hb_shape(face->hb, buffer.b, nullptr, 0);
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.b, &count);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.b, &count);

  // At size 16 with 1000 units per em the scale is 0.016, so an advance of 600 becomes 9.6.
  double scale = size / face->ft->units_per_EM;
  TextRun run;
  double pen = 0;  // font units
  for (unsigned i = 0; i < count; ++i) {
    // After shaping, codepoint holds a glyph index, and 0 is the font's "missing glyph". The
    // cluster is the byte offset into the UTF-8 text, from which the character for the message is
    // recovered.
    if (info[i].codepoint == 0) {
      uint32_t cp = codePointAt(utf8, info[i].cluster);
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", cp);
      return Parsed<TextRun>::fail(face->file.filename().string() + " has no glyph for " + hex);
    }
    const display::Path* glyph = face->outline(info[i].codepoint, error);
    if (!glyph) return Parsed<TextRun>::fail(error);
    // Offsets shift this glyph alone; only the advance moves the pen for the next one.
    double gx = pen + pos[i].x_offset, gy = pos[i].y_offset;
    run.path.verbs.insert(run.path.verbs.end(), glyph->verbs.begin(), glyph->verbs.end());
    // Font y points up and the path's y points down, hence the minus sign. The baseline lies at y
    // = 0.
    for (Point p : glyph->points)
      run.path.points.push_back({(gx + p.x) * scale, -(gy + p.y) * scale});
    pen += pos[i].x_advance;
  }
  // The pen includes trailing spaces, so the advance can exceed the width of the drawn shape.
  // Empty text gives an empty path and 0.
  run.advance = pen * scale;
  return {std::move(run), {}};
}

}  // namespace dressup::pack
