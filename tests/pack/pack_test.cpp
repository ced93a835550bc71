/*
 * Runs the packer on small art trees and checks the packages, messages and files that come out. A
 * test builds an assets folder in a temporary directory, points the options at it, calls
 * packAssets and reads the output back, either through the FlatBuffers verifier or as plain bytes.
 * Failure cases look at the file and line that open the message and at what the output folder
 * holds afterwards. The last two tests start the packer as a separate program, to check its exit
 * status and standard error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/content/package_generated.h"
#include "tests/pack/temp_dir.h"
#include "tools/pack/packer.h"

namespace dressup::pack {
namespace {

namespace fs = std::filesystem;

// A file that is missing or can't be opened gives an empty string, not an error, so callers that
// compare two files have to rule out empty ones themselves.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces an existing file and makes its folder if needed. The stream is a temporary, closed at
// the end of the statement, so the text is on disk before the packer runs.
void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The product wraps modulo 2^64, which is well defined for unsigned values. Reading the bytes as
// unsigned char keeps those above 0x7f from being sign-extended into the upper bits of the hash.
uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// An assets folder: the fixture art, the bundled Quicksand and a stand-in sound.
fs::path makeAssets(const fs::path& dir) {
  fs::path assets = dir / "assets";
  // The fixture is copied, so tests can add bad art, overwrite a sound or remove the fonts without
  // touching the shared files.
  fs::copy(fs::path(PACK_FIXTURES) / "assets", assets, fs::copy_options::recursive);
  fs::create_directories(assets / "fonts");
  for (const char* f : {"Quicksand-Regular.ttf", "Quicksand-Bold.ttf"})
    fs::copy_file(fs::path(PACK_FONTS) / f, assets / "fonts" / f);
  // The explicit length is needed because the literal holds a zero byte, at which a plain
  // conversion would stop. The 6 bytes and the 17 of the text make the 23 that the first test
  // expects as the encoded size.
  writeText(assets / "sound" / "TitleMusic.ogg", std::string("OggS\0\2", 6) + "not really vorbis");
  // Must not turn up in the package: the first test counts exactly one sound.
  writeText(assets / "sound" / "notes.txt", "not a sound");
  return assets;
}

// Sets just the paths. The contract and the root class keep their defaults, and tests that need
// others set them on the result.
PackOptions optionsFor(const fs::path& assets, const fs::path& out) {
  PackOptions o;
  o.assetsDir = assets;
  o.scenePath = out / "scene.pak";
  o.appliPath = out / "Appli.pak";
  return o;
}

// The result points into the bytes passed in, so that string must outlive it. GetPackage does no
// checking of its own, which is why the verifier runs first; a buffer it rejects gives null.
const pkg::Package* verified(const std::string& bytes) {
  auto data = reinterpret_cast<const uint8_t*>(bytes.data());
  flatbuffers::Verifier verifier(data, bytes.size());
  if (!pkg::VerifyPackageBuffer(verifier)) return nullptr;
  return pkg::GetPackage(data);
}

TEST(Pack, WritesTheSceneAndTheWrapperThatCarriesIt) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  PackReport report = packAssets(optionsFor(assets, tmp.path() / "out"));
  ASSERT_TRUE(report.ok()) << report.errors.front();

  std::string sceneBytes = readBytes(tmp.path() / "out" / "scene.pak");
  const pkg::Package* scene = verified(sceneBytes);
  ASSERT_TRUE(scene);
  EXPECT_TRUE(pkg::PackageBufferHasIdentifier(sceneBytes.data()));
  EXPECT_EQ(scene->root_class()->str(), "StageRoot");
  EXPECT_EQ(scene->frame_rate(), 24);
  EXPECT_EQ(scene->stage_width(), 800);
  ASSERT_EQ(scene->sounds()->size(), 1u);
  EXPECT_EQ(scene->sounds()->Get(0)->name()->str(), "TitleMusic");
  EXPECT_EQ(scene->sounds()->Get(0)->encoded()->size(), 23u);

  // Symbols in file order: stage.svg (StageRoot, layer), then wardrobe.svg (ok_bt, star).
  std::vector<std::string> names;
  for (const auto* s : *scene->symbols()) names.push_back(s->class_name()->str());
  // The order matters beyond this check, since the lines below fetch symbols by position: 0 is
  // StageRoot, 1 is layer, 2 is ok_bt.
  EXPECT_EQ(names, (std::vector<std::string>{"StageRoot", "layer", "ok_bt", "star"}));
  const pkg::Symbol* root = scene->symbols()->Get(0);
  const auto* items = root->states()->Get(0)->items();
  const pkg::Placement* layer = nullptr;
  // An item need not be a placement, so that is tested before its name is read.
  for (const auto* item : *items)
    if (item->placement() && item->placement()->name()->str() == "layer") layer = item->placement();
  ASSERT_TRUE(layer);
  // A placement refers to its symbol by index in the package's symbol list; 1 is "layer" in the
  // order checked above.
  EXPECT_EQ(layer->symbol(), 1u);
  EXPECT_FLOAT_EQ(layer->matrix()->x0(), 225);
  EXPECT_FLOAT_EQ(layer->color()->ro(), 200);
  EXPECT_EQ(scene->symbols()->Get(1)->states()->size(), 3u);
  const pkg::Symbol* button = scene->symbols()->Get(2);
  EXPECT_EQ(button->kind(), pkg::SymbolKind::Button);
  EXPECT_TRUE(button->rest() && button->press() && button->hit());

  std::string appliBytes = readBytes(tmp.path() / "out" / "Appli.pak");
  const pkg::Package* appli = verified(appliBytes);
  ASSERT_TRUE(appli);
  // The wrapper has a root class of its own with one empty state. The scene travels beside it as a
  // named byte entry and must come out byte for byte as in scene.pak.
  EXPECT_EQ(appli->root_class()->str(), "hulk");
  ASSERT_EQ(appli->symbols()->size(), 1u);
  EXPECT_EQ(appli->symbols()->Get(0)->class_name()->str(), "hulk");
  ASSERT_EQ(appli->symbols()->Get(0)->states()->size(), 1u);
  EXPECT_EQ(appli->symbols()->Get(0)->states()->Get(0)->items()->size(), 0u);
  ASSERT_EQ(appli->bytes()->size(), 1u);
  const pkg::ByteEntry* content = appli->bytes()->Get(0);
  EXPECT_EQ(content->name()->str(), "hulk_content");
  std::string carried(reinterpret_cast<const char*>(content->data()->data()),
                      content->data()->size());
  EXPECT_EQ(carried, sceneBytes);
  // Aligned within the file, so that the scene can be read where it lies.
  EXPECT_EQ((content->data()->data() - reinterpret_cast<const uint8_t*>(appliBytes.data())) % 16,
            0);
}

// The two runs write to different folders, so this also shows that the output path doesn't find
// its way into the bytes.
TEST(Pack, SameArtGivesTheSameBytes) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  ASSERT_TRUE(packAssets(optionsFor(assets, tmp.path() / "one")).ok());
  ASSERT_TRUE(packAssets(optionsFor(assets, tmp.path() / "two")).ok());
  for (const char* file : {"scene.pak", "Appli.pak"}) {
    std::string a = readBytes(tmp.path() / "one" / file), b = readBytes(tmp.path() / "two" / file);
    // Without this, two missing files would read as empty strings, hash alike and pass.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(fnv1a(a), fnv1a(b)) << file;
  }
}

// Each case is one art file, art/zz.svg, after the good fixture art.
TEST(Pack, BadArtStopsWithFileAndLineAndLeavesNothingBehind) {
  std::string deep = "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n";
  for (int i = 0; i < 300; ++i) deep += "<g>";
  for (int i = 0; i < 300; ++i) deep += "</g>";
  deep += "</symbol></svg>";
  struct Case {
    const char* name;
    std::string svg;
    const char* where;  // expected message start after the folder
    const char* what;
  } cases[] = {
      {"unknown href",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<use "
       "href='#nope'/>\n</symbol>\n</svg>",
       "zz.svg:3: ", "unknown symbol '#nope'"},
      {"duplicate id across files",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n\n<symbol id='star'/>\n</svg>",
       "zz.svg:3: ", "duplicate id 'star' (first defined at"},
      {"state gap",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<g data-state='1'/>\n"
       "<g data-state='3'/>\n</symbol>\n</svg>",
       "zz.svg:2: ", "'a' has no state 2"},
      {"state twice",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<g data-state='1'/>\n"
       "<g data-state='1'/>\n</symbol>\n</svg>",
       "zz.svg:4: ", "state 1 of 'a' appears twice (first at line 3)"},
      {"bad number",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<rect width='1x' height='2'/>\n"
       "</symbol>\n</svg>",
       "zz.svg:3: ", "width: bad number '1x'"},
      {"bad number on a later line of path data",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<path d='M0 0\nL1 1\nL2 y'/>\n"
       "</symbol>\n</svg>",
       "zz.svg:5: ", "path data: bad number at 'y' (at character 14)"},
      {"bad colour",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<g style='fill: #12345'>\n"
       "<rect width='1' height='1'/></g>\n</symbol>\n</svg>",
       "zz.svg:3: ", "bad colour '#12345'"},
      {"unknown gradient",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<rect width='1' height='1' "
       "fill='url(#none)'/>\n</symbol>\n</svg>",
       "zz.svg:3: ", "unknown gradient '#none'"},
      {"bad transform",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n<g transform='rotate(1 2)'/>\n"
       "</symbol>\n</svg>",
       "zz.svg:3: ", "transform 'rotate' takes 1 or 3 numbers"},
      {"cycle",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'><use href='#b'/></symbol>\n"
       "<symbol id='b'>\n<use href='#a'/></symbol>\n</svg>",
       "zz.svg:4: ", "makes a cycle: a -> b -> a"},
      {"button without a press look",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a' data-kind='button'>\n"
       "<g data-look='rest'/>\n</symbol>\n</svg>",
       "zz.svg:2: ", "button 'a' has no press look"},
      {"unsupported effect",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n"
       "<rect width='1' height='1' filter='url(#blur)'/>\n</symbol>\n</svg>",
       "zz.svg:3: ", "filter is not supported"},
      {"broken XML", "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n</svg>",
       "zz.svg:3: ", "not well-formed XML"},
      {"nesting without end", deep, "zz.svg:3: ", "nested more than 256 deep"},
      {"out of the package's range",
       "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='a'>\n"
       "<rect width='1' height='1' transform='scale(1e7)'/>\n</symbol>\n</svg>",
       "zz.svg:3: ", "beyond the package's range"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, so that no art or output is carried over from the one before.
    TempDir tmp;
    fs::path assets = makeAssets(tmp.path());
    writeText(assets / "art" / "zz.svg", c.svg);
    fs::path out = tmp.path() / "out";
    PackReport report = packAssets(optionsFor(assets, out));
    // Bad art gives a single error, unlike the contract breaches below, which are collected.
    // Stopping here on a wrong count also keeps errors[0] from being read when the list is empty.
    ASSERT_EQ(report.errors.size(), 1u) << c.name;
    std::string expected = (assets / "art").string() + "/" + c.where;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(report.errors[0].rfind(expected, 0), 0u) << c.name << ": " << report.errors[0];
    EXPECT_NE(report.errors[0].find(c.what), std::string::npos)
        << c.name << ": " << report.errors[0];
    // An output folder that was made but left empty is accepted here; a file in it is not.
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out)) << c.name;
  }
}

TEST(Pack, ContractBreachesAreAllReportedWithTheArtLine) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  PackOptions options = optionsFor(assets, tmp.path() / "out");
  options.contractPath = assets / "contract.txt";
  writeText(
      *options.contractPath,
      "root StageRoot\nsound TitleMusic\nclass StageRoot\n  child layer class=layer states=3\n"
      "  child ok_bt button\nclass star states=1\n");
  // The fixture meets this first contract, so the errors below come from the changed contract and
  // not from the art.
  ASSERT_TRUE(packAssets(options).ok());
  // Removes the output of the good run; otherwise the check that the failed run wrote nothing
  // would find the old folder.
  fs::remove_all(tmp.path() / "out");

  writeText(*options.contractPath,
            "root StageRoot\nsound Applause\nclass layer states=4\nclass StageRoot\n"
            "  child ok_bt states=2\n  child missing\n");
  PackReport report = packAssets(options);
  std::string contract = options.contractPath->string();
  std::string stage = (assets / "art" / "stage.svg").string();
  ASSERT_EQ(report.errors.size(), 4u);
  EXPECT_EQ(report.errors[0], contract + ":2: the package has no sound 'Applause'");
  EXPECT_EQ(report.errors[1].rfind(contract + ":3: class layer: has 3 states, not 4", 0), 0u);
  EXPECT_NE(report.errors[1].find("(layer is at " + stage + ":17)"), std::string::npos)
      << report.errors[1];
  EXPECT_EQ(report.errors[2].rfind(contract + ":5: class StageRoot: child ok_bt: ", 0), 0u);
  EXPECT_EQ(report.errors[3].rfind(contract + ":6: class StageRoot: child missing: ", 0), 0u);
  EXPECT_FALSE(fs::exists(tmp.path() / "out"));

  writeText(*options.contractPath, "class\n");
  report = packAssets(options);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.errors[0].rfind(contract + ":1: ", 0), 0u) << report.errors[0];
}

TEST(Pack, MissingFontNamesTheText) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  fs::remove_all(assets / "fonts");
  PackReport report = packAssets(optionsFor(assets, tmp.path() / "out"));
  ASSERT_FALSE(report.ok());
  // The message points to the art file with the text that needs the font, not to the absent fonts
  // folder.
  EXPECT_NE(report.errors[0].find("stage.svg:"), std::string::npos) << report.errors[0];
  EXPECT_NE(report.errors[0].find("no font"), std::string::npos) << report.errors[0];
  EXPECT_FALSE(fs::exists(tmp.path() / "out"));
}

TEST(Pack, AFailedRunKeepsTheEarlierPackagesAndNoTemporaries) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  fs::path out = tmp.path() / "out";
  ASSERT_TRUE(packAssets(optionsFor(assets, out)).ok());
  std::string before = readBytes(out / "Appli.pak");
  // Neither the symbol nor the svg element is closed, so the second run fails after the first has
  // already left good packages in the folder.
  writeText(assets / "art" / "zz.svg", "<svg xmlns='http://www.w3.org/2000/svg'><symbol id='x'>");
  EXPECT_FALSE(packAssets(optionsFor(assets, out)).ok());
  EXPECT_EQ(readBytes(out / "Appli.pak"), before);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(out)) files.push_back(e.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before the comparison. An extra
  // name in the list would be a leftover temporary file.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Appli.pak", "scene.pak"}));
}

// The packages are ordinary files of the user's: a new one gets 0666 less the umask and its folder
// is made, a replaced one keeps its mode, and a link to a package stays a link.
TEST(Pack, OutputsKeepTheirModeAndTheirLinks) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  fs::path out = tmp.path() / "out" / "nested";
  // The umask belongs to the whole process, so it is put back before the ASSERT, which would leave
  // the function on failure. With 027, a new file's 0666 becomes 0640: the group loses write,
  // others lose everything.
  const mode_t umask = ::umask(027);
  const bool packed = packAssets(optionsFor(assets, out)).ok();
  ::umask(umask);
  ASSERT_TRUE(packed);
  EXPECT_EQ(fs::status(out / "Appli.pak").permissions(), fs::perms(0640));

  // A file created afresh under the common umask 022 would get 0644, so finding 0600 after the
  // next run shows that the mode was carried over.
  fs::permissions(out / "Appli.pak", fs::perms(0600));
  fs::create_directory(tmp.path() / "real");
  fs::remove(out / "scene.pak");
  // The link points to a file that doesn't exist yet, in a folder that does. The packer has to
  // create the target through the link instead of putting a plain file in the link's place.
  fs::create_symlink(tmp.path() / "real" / "scene.pak", out / "scene.pak");
  ASSERT_TRUE(packAssets(optionsFor(assets, out)).ok());
  EXPECT_EQ(fs::status(out / "Appli.pak").permissions(), fs::perms(0600));
  EXPECT_TRUE(fs::is_symlink(out / "scene.pak"));
  const std::string scene = readBytes(tmp.path() / "real" / "scene.pak");
  EXPECT_NE(verified(scene), nullptr);
  // The wrapper holds the scene as one unbroken run of bytes, so a plain search finds it without
  // parsing the package.
  EXPECT_NE(readBytes(out / "Appli.pak").find(scene), std::string::npos);
}

TEST(Pack, RootAndSoundsAreChecked) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  PackOptions options = optionsFor(assets, tmp.path() / "out");
  options.rootClass = "Missing";
  PackReport report = packAssets(options);
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.errors[0].find("<symbol id=\"Missing\">"), std::string::npos)
      << report.errors[0];

  // Takes the place of the good sound and lacks the "OggS" that one starts with. The options are
  // built anew on the next line, so the missing root class no longer plays a part.
  writeText(assets / "sound" / "TitleMusic.ogg", "RIFF....WAVE");
  report = packAssets(optionsFor(assets, tmp.path() / "out"));
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.errors[0].find("TitleMusic.ogg: not an OGG file"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp.path() / "out"));
}

TEST(PackCommand, ExitsNonZeroWithTheMessageOnStandardError) {
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  writeText(assets / "art" / "zz.svg",
            "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='star'/></svg>");
  std::string command = std::string(PACK_BINARY) + " --assets " + assets.string() +
                        " --out-scene " + (tmp.path() / "s.pak").string() + " --out " +
                        (tmp.path() / "a.pak").string() + " 2>" + (tmp.path() / "err.txt").string();
  int status = std::system(command.c_str());
  // std::system returns a wait status, not the bare exit code. Nonzero is enough here; the next
  // test takes it apart.
  EXPECT_NE(status, 0);
  EXPECT_NE(readBytes(tmp.path() / "err.txt").find("zz.svg:2: duplicate id 'star'"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(tmp.path() / "a.pak"));

  // With the duplicate gone the same command succeeds, which shows that the art caused the failure
  // and not the command line.
  fs::remove(assets / "art" / "zz.svg");
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(tmp.path() / "a.pak"));
}

// Under a memory limit, hostile art ends with a message and status 1, never with an abort.
TEST(PackCommand, HostileTextEndsWithAMessageUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  TempDir tmp;
  fs::path assets = makeAssets(tmp.path());
  std::string body = "<svg xmlns='http://www.w3.org/2000/svg'>\n<symbol id='big'>";
  for (int i = 0; i < 100; ++i)
    body += "<text font-size='9'>" + std::string(9'999, 'w') + "</text>";
  // The 100 texts hold 999,900 characters in total, and the padding adds another 1 MiB of spaces
  // to the file.
  writeText(assets / "art" / "zz.svg", body + std::string(1 << 20, ' ') + "</symbol></svg>");
  // ulimit -v counts in KiB, so this is about 684 MiB of address space. It binds the shell and the
  // packer started from it, not the test process.
  const std::string command = "ulimit -v 700000; " + std::string(PACK_BINARY) + " --assets " +
                              assets.string() + " --out-scene " + (tmp.path() / "s.pak").string() +
                              " --out " + (tmp.path() / "a.pak").string() + " 2>" +
                              (tmp.path() / "err.txt").string();
  // bash is named because std::system uses sh, whose standard ulimit has no -v. The single quotes
  // hand the whole command to it as one argument.
  const int status = std::system(("bash -c '" + command + "'").c_str());
  // An abort could show up as death by a signal, which fails here, or as a shell's exit status 134
  // (128 plus signal 6), which fails the next check.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << readBytes(tmp.path() / "err.txt");
  EXPECT_NE(readBytes(tmp.path() / "err.txt").find("zz.svg:2: "), std::string::npos)
      << readBytes(tmp.path() / "err.txt");
  EXPECT_FALSE(fs::exists(tmp.path() / "a.pak"));
}

}  // namespace
}  // namespace dressup::pack
