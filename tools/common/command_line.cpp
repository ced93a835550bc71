#include "tools/common/command_line.h"

#include <iostream>
#include <string>

#include "tools/common/size_text.h"

namespace dressup::tools {

std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << app.get_name() << ": " << e.what() << "\n(" << app.get_name()
              << " --help for the options)\n";
    return 2;
  }
}

CLI::Validator sizeTextCheck(int max) {
  const std::string want = "WxH, each 1.." + std::to_string(max);
  return CLI::Validator(
      [max, want](std::string& text) {
        return parseSizeText(text, max) ? std::string() : "takes " + want + ", not " + text;
      },
      "");
}

}  // namespace dressup::tools
