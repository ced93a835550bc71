// Prints the FreeType and HarfBuzz that this build shapes text with, one "name version" a line:
// the packed art's bytes depend on them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdio>

int main() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fputs("cannot start FreeType\n", stderr);
    return 1;
  }
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  FT_Done_FreeType(library);
  std::printf("freetype %d.%d.%d\nharfbuzz %s\n", major, minor, patch, hb_version_string());
  return 0;
}
