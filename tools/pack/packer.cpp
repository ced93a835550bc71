/*
 * Drives the packing of an assets folder into the two output files. readAssets gathers SVG symbols
 * and OGG sounds into a scene; packAssets serialises it in memory, loads the bytes back, checks
 * them against the optional contract, and only then writes. Errors travel as lists of strings in
 * the results, and an empty list means success, so callers must test a result before using its
 * contents.
 */
#include "tools/pack/packer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/content/contract.h"
#include "engine/content/loader.h"
#include "engine/platform/files/file_writer.h"
#include "tools/pack/package_writer.h"
#include "tools/pack/svg_reader.h"

namespace dressup::pack {

namespace fs = std::filesystem;

namespace {

// On failure `out` is left as it was and `error` says why. Binary mode keeps the bytes
// untranslated on every platform, which the sound data needs.
bool readFile(const fs::path& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot read (" + std::strerror(errno) + ")";
    return false;
  }
  std::ostringstream s;
  // For an empty file this sets the fail bit of `s`, not of `in`, so the file is still read
  // successfully, as an empty string.
  s << in.rdbuf();
  if (in.bad()) {
    error = path.string() + ": cannot read";
    return false;
  }
  out = std::move(s).str();
  return true;
}

// The regular files of `dir` whose extension is `ext` (no case), sorted by name so that the
// packages do not depend on the order in which the file system lists them.
std::vector<fs::path> filesWithExtension(const fs::path& dir, std::string_view ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an iterator with no entries instead
  // of an exception, so the result is an empty list.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string e = entry.path().extension().string();
    // tolower is undefined for negative values, hence the unsigned char. Only the file's extension
    // is lowered, so `ext` must come in lower case and with its dot.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e == ext && entry.is_regular_file(ec)) out.push_back(entry.path());
  }
  // The comparison is by bytes, so Z.svg comes before a.svg.
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  return out;
}

// A breach names the contract's line; the art's line of the class it is about helps as much.
std::string withArtLocation(const std::string& breach,
                            const std::map<std::string, SourceLoc>& definedAt) {
  // The class name starts after the 8 characters of the marker and runs to the next space or
  // colon. From "c.txt:5: class Hat has 2 states" it takes Hat, and with Hat defined at hat.svg:9
  // the text gains " (Hat is at hat.svg:9)". If the name ends the text, `end` is npos and substr
  // stops at the end. A breach without the marker or with an unknown class comes back unchanged.
  size_t at = breach.find(": class ");
  if (at == std::string::npos) return breach;
  size_t begin = at + 8;
  size_t end = breach.find_first_of(" :", begin);
  auto found = definedAt.find(breach.substr(begin, end - begin));
  if (found == definedAt.end()) return breach;
  return breach + " (" + found->first + " is at " + found->second.str() + ")";
}

// The art contract's breaches by the scene, all of them; or the reason the check cannot run.
std::vector<std::string> checkContract(const fs::path& contractPath, const display::Library& scene,
                                       const std::map<std::string, SourceLoc>& definedAt) {
  // An unreadable or unparsable contract also gives a non-empty list, so the caller stops in those
  // cases just as for a breach.
  std::string text, error;
  if (!readFile(contractPath, text, error)) return {error};
  std::vector<std::string> errors;
  std::optional<content::Contract> contract =
      content::parseContract(text, contractPath.string(), errors);
  if (!contract) return errors;
  std::vector<std::string> breaches;
  for (const std::string& b : content::checkContract(scene, *contract))
    breaches.push_back(withArtLocation(b, definedAt));
  return breaches;
}

}  // namespace

bool writeOutputFile(const fs::path& path, std::span<const uint8_t> bytes, std::string& error) {
  // A bare file name has no parent, and there is no folder to make for it.
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      error = path.parent_path().string() + ": cannot make the folder (" + ec.message() + ")";
      return false;
    }
  }
  platform::WriteResult written = platform::writeFileAtomically(path, bytes);
  if (!written) error = written.error;
  return written.ok;
}

// The first failing step ends the reading, and the scene may then be partly filled. Symbols come
// before sounds, so art errors are reported first.
SceneResult readAssets(const PackOptions& options) {
  SceneResult result;
  Scene& scene = result.scene;
  scene.frameRate = options.frameRate;
  scene.stageWidth = options.stageWidth;
  scene.stageHeight = options.stageHeight;
  scene.rootClass = options.rootClass;

  fs::path artDir = options.assetsDir / "art";
  std::error_code ec;
  if (!fs::is_directory(artDir, ec)) {
    result.errors.push_back(artDir.string() + ": no such folder");
    return result;
  }
  std::vector<SvgSource> sources;
  for (const fs::path& file : filesWithExtension(artDir, ".svg")) {
    SvgSource source;
    source.name = file.string();
    std::string error;
    if (!readFile(file, source.text, error)) {
      result.errors.push_back(error);
      return result;
    }
    sources.push_back(std::move(source));
  }
  ReadOptions readOptions;
  readOptions.fontsDir = options.assetsDir / "fonts";
  readOptions.viewportWidth = options.stageWidth;
  readOptions.viewportHeight = options.stageHeight;
  ReadResult read = readSymbols(sources, readOptions);
  if (!read) {
    result.errors.push_back(read.error);
    return result;
  }
  scene.symbols = std::move(read.symbols);
  result.definedAt = std::move(read.definedAt);
  // Tested here so that a missing root is reported against the art folder, before anything is
  // serialised.
  if (!result.definedAt.count(scene.rootClass)) {
    result.errors.push_back(artDir.string() + ": no <symbol id=\"" + scene.rootClass +
                            "\"> for the root of the scene");
    return result;
  }

  // Unlike the art folder, this one is optional: if it is missing, the list is empty and the scene
  // has no sounds.
  fs::path soundDir = options.assetsDir / "sound";
  for (const fs::path& file : filesWithExtension(soundDir, ".ogg")) {
    Sound sound;
    // The name keeps its case and loses only the extension: Click.OGG becomes Click.
    sound.name = file.stem().string();
    std::string data, error;
    if (!readFile(file, data, error)) {
      result.errors.push_back(error);
      return result;
    }
    // An Ogg stream begins with these four bytes. A shorter file, even an empty one, compares
    // unequal and is refused too. What the container holds is not examined.
    if (data.compare(0, 4, "OggS") != 0) {
      result.errors.push_back(file.string() + ": not an OGG file");
      return result;
    }
    sound.encoded.assign(data.begin(), data.end());
    scene.sounds.push_back(std::move(sound));
  }
  return result;
}

PackReport packAssets(const PackOptions& options) {
  PackReport report;
  SceneResult read = readAssets(options);
  if (!read) {
    report.errors = std::move(read.errors);
    return report;
  }
  std::vector<uint8_t> scene = writeScenePackage(read.scene);
  std::vector<uint8_t> appli = writeWrapperPackage(read.scene, scene);
  content::LoadResult loaded = loadBack(scene, appli);
  if (!loaded) {
    report.errors.push_back(options.assetsDir.string() +
                            ": the loader refuses the package made of it: " + loaded.error);
    return report;
  }
  if (options.contractPath) {
    // The check runs on the library loaded from the finished bytes, not on the model, so it judges
    // what the loader makes of the package.
    report.errors = checkContract(*options.contractPath, *loaded.library, read.definedAt);
    if (!report.ok()) return report;
  }
  std::string error;
  // If the scene cannot be written, the wrapper is not attempted.
  if (!writeOutputFile(options.scenePath, scene, error) ||
      !writeOutputFile(options.appliPath, appli, error)) {
    report.errors.push_back(error);
    return report;
  }
  // The counts are filled in only after both writes, so a failed report keeps them at zero.
  report.symbols = read.scene.symbols.size();
  report.sceneBytes = scene.size();
  report.appliBytes = appli.size();
  return report;
}

}  // namespace dressup::pack
