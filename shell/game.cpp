#include "shell/game.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/contract.h"
#include "engine/content/loader.h"

namespace dressup::shell {

// The art contract (assets/contract.txt), compiled in.
extern const std::string_view kArtContract;

using display::ViewRef;

namespace {

// What the shell relies on in Appli.pak: the wrapper, carrying the scene (which the wrapper
// checks against the art contract in turn).
const content::Contract* wrapperContract() {
  static const std::optional<content::Contract> contract = [] {
    std::vector<std::string> errors;
    return content::parseContract("root hulk\nbytes hulk_content\n", "Appli.pak's contract",
                                  errors);
  }();
  return contract ? &*contract : nullptr;
}

}  // namespace

Game::Game(display::EventLoop& loop, ViewRef parent, const std::filesystem::path& installFolder)
    : loop_(loop) {
  view_ = loop_.stage().createContainer(parent, "Game");
  url_ = installFolder / kContentFile;
  std::weak_ptr<bool> alive = alive_;
  content::loadFile(
      loop_, url_, content::LoadOptions{wrapperContract()},
      [this, alive](display::LibraryPtr library) {
        if (alive.lock()) completeHandler(std::move(library));
      },
      [this, alive](const std::string&) {
        if (alive.lock()) IOErrorHandler();
      });
}

Game::~Game() = default;

void Game::completeHandler(display::LibraryPtr library) {
  if (!view_ || !library) return;
  display::Stage& stage = loop_.stage();
  externalLoader_ = stage.createContainer(view_, "externalLoader");
  stage.instantiate(library, library->root, externalLoader_);
  view_.emit("gameLoaded");
}

namespace {

constexpr std::string_view kSceneBytes = "hulk_content";

// Every name, state and count the game's code reaches: a scene that breaks it does not load.
const content::Contract* artContract() {
  static const std::optional<content::Contract> contract = [] {
    std::vector<std::string> errors;
    return content::parseContract(kArtContract, "contract.txt", errors);
  }();
  return contract ? &*contract : nullptr;
}

class Hulk : public display::Behaviour {
 public:
  Hulk(ViewRef self, game::Context& context) : self_(self), context_(context) {
    if (const display::Library* package = self.library()) {
      auto entry = package->bytes.find(kSceneBytes);
      if (entry != package->bytes.end()) content_ = entry->second;
    }
  }

  void arrived(int) override {
    if (started_) return;  // the wrapper loads once, when it is built
    started_ = true;
    display::Stage& stage = context_.loop.stage();
    ViewRef loader = stage.createContainer(self_, "loader");
    game::Context* context = &context_;
    // No outcome is listened for beyond showing the scene: a failure leaves the wrapper empty.
    content::loadBytes(
        context_.loop, std::move(content_), content::LoadOptions{artContract()},
        [context, loader](display::LibraryPtr scene) {
          if (!loader || !scene) return;
          context->loop.setFrameRate(scene->frameRate);
          context->loop.stage().instantiate(scene, scene->root, loader);
        },
        [](const std::string&) {});
  }

 private:
  ViewRef self_;
  game::Context& context_;
  std::vector<uint8_t> content_;
  bool started_ = false;
};

}  // namespace

void registerWrapper(const game::ContextPtr& context) {
  game::bind<Hulk>(context, "hulk");
}

}  // namespace dressup::shell
