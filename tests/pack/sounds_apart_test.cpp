/*
 * Builds wrapper packages in memory, has takeSoundsApart split them, and checks both halves: the
 * sounds that come out and the package that stays. wrapperWith makes the input for the tests, and
 * loadedSounds reads a result back through the engine's own loader, so the checks cover what a
 * game would get rather than the raw layout. Refusals are told apart by a piece of their error
 * text. The last test puts the same kind of wrapper on disk and runs the pack program on it
 * through the shell.
 */
#include "tools/pack/sounds_apart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/content/loader.h"
#include "tests/pack/temp_dir.h"
#include "tools/pack/package_writer.h"

namespace dressup::pack {
namespace {

namespace fs = std::filesystem;

// The sounds in these tests are just the Ogg signature with or without some text; nothing here
// decodes them.
std::vector<uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// A wrapper as pack writes it around a one-symbol scene with the given sounds.
std::vector<uint8_t> wrapperWith(const std::vector<Sound>& sounds) {
  // The one symbol takes the scene's own root class name and a single default state, so the sounds
  // are all that differs between two calls.
  Scene scene;
  Symbol root;
  root.className = scene.rootClass;
  root.states.emplace_back();
  scene.symbols.push_back(root);
  scene.sounds = sounds;
  return writeWrapperPackage(scene, writeScenePackage(scene));
}

// The sounds of the scene inside a wrapper, as the game loads them.
std::map<std::string, std::vector<uint8_t>> loadedSounds(const std::vector<uint8_t>& wrapper) {
  const content::LoadResult outer = content::parsePackage(wrapper);
  EXPECT_TRUE(outer) << outer.error;
  if (!outer) return {};
  // The scene is itself a package, stored as a byte entry of the outer one, hence two parses.
  // EXPECT only records a failure and ASSERT cannot be used in a function that returns a value, so
  // each check is followed by a plain return of an empty map.
  const auto entry = outer.library->bytes.find(kWrapperEntry);
  EXPECT_NE(entry, outer.library->bytes.end());
  if (entry == outer.library->bytes.end()) return {};
  const content::LoadResult scene = content::parsePackage(entry->second);
  EXPECT_TRUE(scene) << scene.error;
  if (!scene) return {};
  return {scene.library->sounds.begin(), scene.library->sounds.end()};
}

// A file that cannot be opened reads as empty, the same as an empty file.
std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundsApart, TheSoundsLeaveAndTheRestLoadsAsBefore) {
  const std::vector<Sound> sounds{{"TitleMusic", bytesOf("OggS title")},
                                  {"click_2-b", bytesOf("OggS click")}};
  const SoundsApart apart = takeSoundsApart(wrapperWith(sounds));
  ASSERT_TRUE(apart) << apart.error;
  // The size must hold before the loop, which indexes apart.sounds by the positions of the input
  // and so also checks that the order is kept.
  ASSERT_EQ(apart.sounds.size(), 2u);
  for (size_t i = 0; i < sounds.size(); ++i) {
    EXPECT_EQ(apart.sounds[i].name, sounds[i].name);
    EXPECT_EQ(apart.sounds[i].encoded, sounds[i].encoded);
  }
  // Every sound is still named, so the game asks for it, but carries no bytes.
  const auto loaded = loadedSounds(apart.package);
  ASSERT_EQ(loaded.size(), 2u);
  for (const auto& [name, encoded] : loaded) EXPECT_TRUE(encoded.empty()) << name;
  EXPECT_LT(apart.package.size(), wrapperWith(sounds).size());
}

TEST(SoundsApart, RefusesNamesThatCannotBeFileNames) {
  // An empty `said` marks a name that must be accepted. The limit is inclusive: 100 letters pass,
  // 101 do not.
  const struct {
    std::string name;
    std::string said;
  } cases[] = {
      {"../TitleMusic", "not a plain file name"},
      {"Title.Music", "not a plain file name"},
      {"sub/TitleMusic", "not a plain file name"},
      {"Title Music", "not a plain file name"},
      {"Titre\xc3\xa9", "not a plain file name"},
      {"-", ""},
      {std::string(100, 'a'), ""},
      {std::string(101, 'a'), "longer than 100"},
      {"", "has no name"},
  };
  for (const auto& c : cases) {
    const SoundsApart apart = takeSoundsApart(wrapperWith({{c.name, bytesOf("OggS")}}));
    if (c.said.empty()) {
      EXPECT_TRUE(apart) << c.name << ": " << apart.error;
      continue;
    }
    EXPECT_FALSE(apart) << c.name;
    EXPECT_NE(apart.error.find(c.said), std::string::npos) << c.name << ": " << apart.error;
    // A refusal hands back neither half, so a caller cannot go on with a partial result.
    EXPECT_TRUE(apart.package.empty() && apart.sounds.empty()) << c.name;
  }
  // The name is fine on its own; the repeat is what is refused, as each sound's file is named
  // after it and two would share one.
  const SoundsApart twice =
      takeSoundsApart(wrapperWith({{"a", bytesOf("OggS")}, {"a", bytesOf("OggS")}}));
  EXPECT_NE(twice.error.find("used twice"), std::string::npos) << twice.error;
}

TEST(SoundsApart, RefusesWhatIsNoWrapperThatPackWrites) {
  Scene scene;
  Symbol root;
  root.className = scene.rootClass;
  root.states.emplace_back();
  scene.symbols.push_back(root);
  const std::vector<uint8_t> sceneOnly = writeScenePackage(scene);
  std::vector<uint8_t> cut = wrapperWith({{"TitleMusic", bytesOf("OggS")}});
  cut.resize(cut.size() / 2);
  // The bare scene is a readable package that lacks the wrapper's entry, so its error differs from
  // that of the other three, which fail as packages.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* said;
  } cases[] = {
      {"a scene", sceneOnly, "no byte entry"},
      {"cut short", cut, "the wrapper package: "},
      {"garbage", std::vector<uint8_t>(4096, 0x5a), "the wrapper package: "},
      {"nothing", {}, "the wrapper package: "},
  };
  for (const auto& c : cases) {
    const SoundsApart apart = takeSoundsApart(c.bytes);
    EXPECT_NE(apart.error.find(c.said), std::string::npos) << c.what << ": " << apart.error;
  }
}

TEST(SoundsApartCommand, WritesThePackageAndOneFilePerSoundOrNothing) {
  TempDir tmp;
  // Both outputs lie under "web", which the test never creates: the command has to.
  const fs::path in = tmp.path() / "Appli.pak", out = tmp.path() / "web" / "Appli.pak",
                 sounds = tmp.path() / "web" / "sounds";
  const auto run = [&](const std::vector<Sound>& packed) {
    const std::vector<uint8_t> wrapper = wrapperWith(packed);
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(wrapper.data()),
               static_cast<std::streamsize>(wrapper.size()));
    const std::string command = std::string(PACK_BINARY) + " --sounds-apart " + in.string() +
                                " --out " + out.string() + " --sound-dir " + sounds.string() +
                                " 2>" + (tmp.path() / "err.txt").string();
    // On POSIX this is a wait status, not the plain exit code, so callers compare it only with
    // zero.
    return std::system(command.c_str());
  };
  // The refused run comes first, while neither output exists yet; after a good run the two checks
  // for absence could not hold.
  ASSERT_NE(run({{"bad.name", bytesOf("OggS")}}), 0);
  const std::vector<uint8_t> said = readFile(tmp.path() / "err.txt");
  EXPECT_NE(std::string(said.begin(), said.end()).find("'bad.name' is not a plain file name"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(sounds));

  ASSERT_EQ(run({{"TitleMusic", bytesOf("OggS title")}}), 0);
  EXPECT_EQ(readFile(sounds / "TitleMusic.ogg"), bytesOf("OggS title"));
  // at() throws if the name is gone, so this line checks that the sound is still listed as well as
  // that it is empty.
  EXPECT_EQ(loadedSounds(readFile(out)).at("TitleMusic"), std::vector<uint8_t>{});
}

}  // namespace
}  // namespace dressup::pack
