// Command streams into `play`'s session on the real package: any text, one command a line, as a
// tester or a bug report would type it. Files that `shot` and `picture` name are kept in a folder
// of the fuzzer's own.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/play/session.h"

namespace {

using namespace dressup;

const std::filesystem::path& outputFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path f = std::filesystem::temp_directory_path() /
                              ("dressup-play-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

// A command that writes a file writes it into the fuzzer's folder, under one name; an advance
// covers at most a minute (the intro plays, and each of its display ticks costs).
std::string confined(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t\r");
  if (first != std::string_view::npos && line.substr(first).starts_with("advance ")) {
    const std::string number(line.substr(first + 8));
    char* end = nullptr;
    const long long ms = std::strtoll(number.c_str(), &end, 0);
    if (end != number.c_str() && ms > 60000) return "advance 60000";
  }
  for (std::string_view command : {"shot", "picture"}) {
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line.substr(start, command.size()) != command) continue;
    const std::string_view rest = line.substr(start + command.size());
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') continue;
    const bool jpeg = command == "picture";
    return std::string(command) + " " + (outputFolder() / (jpeg ? "out.jpg" : "out.png")).string();
  }
  return std::string(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder =
      std::filesystem::path(DRESSUP_APPLI_PAK).parent_path();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  play::SessionOptions options;
  options.installFolder = folder;
  play::Session session(std::move(options));
  size_t begin = 0;
  for (int lines = 0; begin < text.size() && lines < 200; ++lines) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    (void)session.run(confined(text.substr(begin, end - begin)));
    begin = end + 1;
  }
  return 0;
}
