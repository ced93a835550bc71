#pragma once

// What every behaviour of the game shares: the loop and the device's services, the binding of
// behaviour classes to art class names, and the wiring of handlers.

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
  // A refusal (no such control) is in the stage's diagnostics already.
  (void)control.on(type, display::Handler{std::move(name), std::move(fn)});
}
inline void onPress(display::ViewRef control, std::string name, std::function<void()> fn) {
  wire(control, display::events::kPress, std::move(name), std::move(fn));
}

}  // namespace dressup::game
