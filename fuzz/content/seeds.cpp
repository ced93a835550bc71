// Writes the fixture packages into a folder, as seeds for content_fuzzer.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/content/fixture.h"

int main(int argc, char** argv) {
  namespace fx = dressup::content::fixture;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  // The scene, and a wrapper that carries it as a byte entry, as the real content does.
  const std::vector<uint8_t> scene = fx::pack(fx::scenePackage());
  write("scene.pak", scene);
  fx::pkg::PackageT wrapper;
  wrapper.root_class = "hulk";
  wrapper.symbols.push_back(fx::view("hulk", 1));
  auto entry = std::make_unique<fx::pkg::ByteEntryT>();
  entry->name = "hulk_content";
  entry->data = scene;
  wrapper.bytes.push_back(std::move(entry));
  write("wrapper.pak", fx::pack(wrapper));
  return 0;
}
