/*
 * Splits a wrapper package in memory into a copy whose scene has empty sounds and a list of the
 * encoded sounds taken out. takeSoundsApart opens two layers, the wrapper and the scene inside it,
 * first proving that it can rebuild the wrapper byte for byte; it then empties the sounds, seals
 * both layers again and has the loader read the result. writeSoundsApart puts file reading and
 * writing around that. The first failure ends the work and is handed back as text, not as an
 * exception.
 */
#include "tools/pack/sounds_apart.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "engine/content/checksum.h"
#include "engine/content/loader.h"
#include "engine/content/package_generated.h"
#include "engine/content/sound_files.h"
#include "tools/pack/package_writer.h"
#include "tools/pack/packer.h"

namespace dressup::pack {

namespace fs = std::filesystem;

namespace {

// A sealed package's FlatBuffers root, verified; null with `error` set otherwise.
const pkg::Package* verifiedRoot(std::span<const uint8_t> file, std::string_view what,
                                 std::string& error) {
  const content::Unsealed unsealed = content::unsealPackage(file);
  if (!unsealed.error.empty()) {
    error = std::string(what) + ": " + unsealed.error;
    return nullptr;
  }
  // Generated accessors follow the offsets in the buffer unchecked, so nothing may read the root
  // before the verifier has passed it.
  flatbuffers::Verifier verifier(unsealed.body.data(), unsealed.body.size());
  if (!pkg::VerifyPackageBuffer(verifier)) {
    error = std::string(what) + ": not a valid package";
    return nullptr;
  }
  // GetPackage copies nothing: the root, and all that is reached from it, is usable only while the
  // bytes under it live.
  return pkg::GetPackage(unsealed.body.data());
}

// A missing entry, an entry without data and one of zero length all come back as an empty span,
// which the caller reports as one error. The span points into the wrapper's buffer.
std::span<const uint8_t> sceneOf(const pkg::Package& wrapper) {
  if (!wrapper.bytes()) return {};
  for (const pkg::ByteEntry* entry : *wrapper.bytes()) {
    if (entry->name()->str() == kWrapperEntry && entry->data())
      return {entry->data()->data(), entry->data()->size()};
  }
  return {};
}

Scene wrapperSettings(const pkg::Package& wrapper) {
  Scene settings;
  settings.frameRate = wrapper.frame_rate();
  settings.stageWidth = wrapper.stage_width();
  settings.stageHeight = wrapper.stage_height();
  return settings;
}

}  // namespace

SoundsApart takeSoundsApart(std::span<const uint8_t> wrapperFile) {
  SoundsApart result;
  const pkg::Package* wrapper = verifiedRoot(wrapperFile, "the wrapper package", result.error);
  if (!wrapper) return result;
  const std::span<const uint8_t> sceneFile = sceneOf(*wrapper);
  if (sceneFile.empty()) {
    result.error = std::string("the wrapper package has no byte entry '") + kWrapperEntry + "'";
    return result;
  }
  // Only the scene is rewritten, and the wrapper made anew around it: the wrapper must be one
  // that pack writes, or something in it would be lost.
  const Scene settings = wrapperSettings(*wrapper);
  const std::vector<uint8_t> same = writeWrapperPackage(settings, sceneFile);
  // The four-iterator form compares lengths too, so even one extra byte at the end of the wrapper
  // is refused.
  if (!std::equal(same.begin(), same.end(), wrapperFile.begin(), wrapperFile.end())) {
    result.error = "the wrapper package holds more than its scene";
    return result;
  }
  const pkg::Package* scene = verifiedRoot(sceneFile, "the scene package", result.error);
  if (!scene) return result;

  pkg::PackageT unpacked;
  // Unpacking gives an object tree that owns its data, so sounds can be emptied and the whole
  // packed again.
  scene->UnPackTo(&unpacked);
  std::set<std::string> names;
  std::vector<ApartSound> sounds;
  for (auto& sound : unpacked.sounds) {
    if (std::string why = content::soundNameProblem(sound->name); !why.empty()) {
      result.error = why;
      return result;
    }
    // Names become file names, so a second sound of the same name would overwrite the first one's
    // file.
    if (!names.insert(sound->name).second) {
      result.error = "the sound name '" + sound->name + "' is used twice";
      return result;
    }
    // The name is copied because the scene keeps its sound entry; only the encoded bytes move out.
    sounds.push_back({sound->name, std::move(sound->encoded)});
    sound->encoded.clear();
  }
  flatbuffers::FlatBufferBuilder fbb(sceneFile.size());
  pkg::FinishPackageBuffer(fbb, pkg::Package::Pack(fbb, &unpacked));
  const std::vector<uint8_t> silentScene =
      content::sealPackage({fbb.GetBufferPointer(), fbb.GetSize()});
  std::vector<uint8_t> package = writeWrapperPackage(settings, silentScene);
  if (const content::LoadResult loaded = loadBack(silentScene, package); !loaded) {
    result.error = "the loader refuses the package without sounds: " + loaded.error;
    return result;
  }
  // Filled in only after the loader has accepted the package, so a result with an error carries no
  // package or sounds.
  result.package = std::move(package);
  result.sounds = std::move(sounds);
  return result;
}

bool writeSoundsApart(const fs::path& in, const fs::path& out, const fs::path& soundDir,
                      std::string& error) {
  std::ifstream file(in, std::ios::binary);
  if (!file) {
    error = in.string() + ": cannot read";
    return false;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
  if (file.bad()) {
    error = in.string() + ": cannot read";
    return false;
  }
  SoundsApart apart = takeSoundsApart(bytes);
  if (!apart) {
    error = in.string() + ": " + apart.error;
    return false;
  }
  // The package goes last: when a sound cannot be written, `out` is not touched, though sounds
  // written before it stay.
  for (const ApartSound& sound : apart.sounds) {
    if (!writeOutputFile(soundDir / content::soundFileName(sound.name), sound.encoded, error))
      return false;
  }
  return writeOutputFile(out, apart.package, error);
}

}  // namespace dressup::pack
