#pragma once

// What every behaviour of the game shares: the loop, the device's services, and the ways to reach
// the stage root's named children from anywhere in the scene.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/display/loop.h"
#include "engine/display/stage.h"
#include "engine/platform/services.h"

namespace dressup::game {

struct Context {
  display::EventLoop& loop;
  platform::Services& services;
};

using ContextPtr = std::shared_ptr<Context>;

// Registers a behaviour class B, built as B(ViewRef self, Context&), for an art class name. The
// factory keeps the context alive.
template <class B>
void bind(const ContextPtr& context, std::string className) {
  context->loop.stage().registerBehaviour(
      std::move(className),
      [context](display::ViewRef self) -> std::unique_ptr<display::Behaviour> {
        return std::make_unique<B>(self, *context);
      });
}

// Wires `fn` to events of `type` on `control` under the handler name; wiring a name the control
// already has changes nothing.
inline void wire(display::ViewRef control, std::string_view type, std::string name,
                 std::function<void()> fn) {
  control.on(type, display::Handler{std::move(name), std::move(fn)});
}
inline void onPress(display::ViewRef control, std::string name, std::function<void()> fn) {
  wire(control, display::events::kPress, std::move(name), std::move(fn));
}

// The stage root (class StageRoot) that holds `view`, or an empty ref.
display::ViewRef stageRootOf(display::ViewRef view);
// The doll: `body` in the stage root's `scenario`.
display::ViewRef dollOf(display::ViewRef stageRoot);
// Zoom is the doll's scale on both axes, x first; the position stays.
void setZoom(display::ViewRef doll, double zoom);

}  // namespace dressup::game
