#include "shell/game.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/contract.h"
#include "engine/content/loader.h"
#include "shell/host.h"

namespace dressup::shell {

// The art contract (assets/contract.txt), compiled in.
extern const std::string_view kArtContract;

using display::ViewRef;

namespace {

// What the shell relies on in its package: the wrapper, carrying the scene (which the wrapper
// checks against the art contract in turn).
const content::Contract* wrapperContract() {
  static const std::optional<content::Contract> contract = [] {
    std::vector<std::string> errors;
    return content::parseContract("root hulk\nbytes hulk_content\n",
                                  std::string(kPackageFile) + "'s contract", errors);
  }();
  return contract ? &*contract : nullptr;
}

}  // namespace

Game::Game(display::EventLoop& loop, ViewRef parent, std::filesystem::path contentFile,
           LoadFailed onFailed)
    : loop_(loop), contentFile_(std::move(contentFile)), onFailed_(std::move(onFailed)) {
  view_ = loop_.stage().createContainer(parent, "Game");
  std::weak_ptr<bool> alive = alive_;
  content::loadFile(
      loop_, contentFile_, content::LoadOptions{wrapperContract()},
      [this, alive](display::LibraryPtr library) {
        if (alive.lock()) completeHandler(std::move(library));
      },
      [this, alive](const std::string& reason) {
        if (alive.lock()) IOErrorHandler(reason);
      });
}

Game::~Game() = default;

void Game::IOErrorHandler(const std::string& reason) {
  if (onFailed_) onFailed_(reason);
}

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
  Hulk(ViewRef self, game::Context& context, LoadFailed onFailed)
      : self_(self), context_(context), onFailed_(std::move(onFailed)) {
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
    // Beyond showing the scene, only the reason of a failure is kept: it leaves the wrapper empty.
    content::loadBytes(
        context_.loop, std::move(content_), content::LoadOptions{artContract()},
        [context, loader](display::LibraryPtr scene) {
          if (!loader || !scene) return;
          context->loop.setFrameRate(scene->frameRate);
          context->loop.stage().instantiate(scene, scene->root, loader);
        },
        [onFailed = onFailed_](const std::string& reason) {
          if (onFailed) onFailed(reason);
        });
  }

 private:
  ViewRef self_;
  game::Context& context_;
  LoadFailed onFailed_;
  std::vector<uint8_t> content_;
  bool started_ = false;
};

}  // namespace

void registerWrapper(const game::ContextPtr& context, LoadFailed onFailed) {
  context->loop.stage().registerBehaviour(
      "hulk", [context, onFailed](ViewRef self) -> std::unique_ptr<display::Behaviour> {
        return std::make_unique<Hulk>(self, *context, onFailed);
      });
}

}  // namespace dressup::shell
