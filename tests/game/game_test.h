#pragma once

// The game through the headless platform and a play session on the real package.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "game/facts.h"
#include "tools/play/session.h"

namespace dressup::testing {

inline std::string appliPak() {
  return DRESSUP_TEST_APPLI_PAK;
}

// A file name of this test process's own in the temporary folder.
inline std::filesystem::path tempPath(std::string_view name) {
  return std::filesystem::temp_directory_path() /
         ("dressup-" + std::to_string(getpid()) + "-" + std::string(name));
}

// Every layer of the doll, as paths below it.
inline const std::vector<std::string> kDollLayers = [] {
  std::vector<std::string> paths;
  for (const game::facts::Layer& l : game::facts::kLayers) paths.emplace_back(l.path);
  return paths;
}();

// A control's name: prefix, the number in two digits, suffix (`hair_color_07`, `c_button06_bt`).
inline std::string numbered(std::string_view prefix, int n, std::string_view suffix = {}) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return std::string(prefix) + digits + std::string(suffix);
}

// The offsets of a colour transform, for compact comparisons.
struct Offsets {
  double r, g, b;
  friend bool operator==(const Offsets&, const Offsets&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Offsets& o) {
    return os << "(" << o.r << ", " << o.g << ", " << o.b << ")";
  }
};
inline Offsets offsets(const display::ColorTransform& ct) {
  return {ct.ro, ct.go, ct.bo};
}
inline Offsets offsets(game::Tint t) {
  return {double(t.red), double(t.green), double(t.blue)};
}

// What a doll layer shows: its state, whether it is shown, its colour transform.
struct LayerLook {
  int state = 0;
  bool visible = false;
  display::ColorTransform ct;
  friend bool operator==(const LayerLook&, const LayerLook&) = default;
  friend void PrintTo(const LayerLook& l, std::ostream* os) {
    *os << "state " << l.state << (l.visible ? " shown" : " hidden") << " ct " << l.ct.rm << ","
        << l.ct.gm << "," << l.ct.bm << "," << l.ct.am << "," << l.ct.ro << "," << l.ct.go << ","
        << l.ct.bo << "," << l.ct.ao;
  }
};

using DollLook = std::map<std::string, LayerLook>;

// What a row expects of one doll layer; the layers that a row does not name stay as they were.
struct Change {
  std::string layer;
  std::optional<int> state = {};
  std::optional<Offsets> offsets = {};  // with the multipliers and alpha offset that `from` had
  std::string from = {};                // empty: the layer itself
  std::optional<bool> visible = {};
};
inline Change shows(std::string layer, int state) {
  return {.layer = std::move(layer), .state = state};
}
inline Change tinted(std::string layer, Offsets offsets, std::string from = {}) {
  return {.layer = std::move(layer), .offsets = offsets, .from = std::move(from)};
}
inline Change shown(std::string layer, bool visible = true) {
  return {.layer = std::move(layer), .visible = visible};
}

inline DollLook changed(const DollLook& before, const std::vector<Change>& changes) {
  DollLook after = before;
  for (const Change& c : changes) {
    LayerLook& l = after.at(c.layer);
    if (c.state) l.state = *c.state;
    if (c.visible) l.visible = *c.visible;
    if (c.offsets) {
      l.ct = before.at(c.from.empty() ? c.layer : c.from).ct;
      l.ct.ro = c.offsets->r;
      l.ct.go = c.offsets->g;
      l.ct.bo = c.offsets->b;
    }
  }
  return after;
}

// The layers in which two looks differ, for a failure message.
inline std::string differences(const DollLook& actual, const DollLook& expected) {
  std::string out;
  for (const auto& [path, a] : actual) {
    const LayerLook& e = expected.at(path);
    if (a == e) continue;
    std::ostringstream line;
    line << "\n  " << path << ": ";
    PrintTo(a, &line);
    line << ", expected ";
    PrintTo(e, &line);
    out += line.str();
  }
  return out;
}

// The diagnostics of every watched session in this test program, until a test that expects some
// clears them; what is left after a test fails it.
inline std::vector<std::string>& unexpectedDiagnostics() {
  static std::vector<std::string> lines;
  return lines;
}

// Options whose session's diagnostics count as unexpected unless a test claims them.
inline play::SessionOptions watched(play::SessionOptions options = {}) {
  options.onDiagnostic = [](std::string_view line) { unexpectedDiagnostics().emplace_back(line); };
  return options;
}

class GameTest : public ::testing::Test {
 protected:
  // A session on the real package; tests that need other options set them first.
  void start(play::SessionOptions options = {}) {
    if (options.content.empty()) options.content = appliPak();
    session_ = std::make_unique<play::Session>(watched(std::move(options)));
    ASSERT_TRUE(session_->sceneRoot()) << "the game scene did not load from " << appliPak();
  }
  // Start-up, then the play button: the dressing screen.
  void startDressing(play::SessionOptions options = {}) {
    start(std::move(options));
    if (HasFatalFailure()) return;
    ok("press play_button/play_bt");
  }

  play::Session& session() { return *session_; }

  std::vector<std::string> run(std::string_view command) { return session_->run(command); }
  // A command that must print nothing.
  void ok(std::string_view command) {
    std::vector<std::string> out = run(command);
    EXPECT_TRUE(out.empty()) << command << " printed " << (out.empty() ? "" : out[0]);
  }
  // A query that must print exactly one line.
  std::string one(std::string_view command) {
    std::vector<std::string> out = run(command);
    EXPECT_EQ(out.size(), 1u) << command;
    return out.empty() ? std::string() : out[0];
  }

  display::ViewRef view(std::string_view path) {
    display::ViewRef v = session_->find(path);
    EXPECT_TRUE(v) << "no view " << path;
    return v;
  }
  display::ViewRef doll() { return view("scenario/body"); }
  display::ViewRef layer(std::string_view path) { return doll().find(path); }

  DollLook dollLook() {
    DollLook look;
    for (const std::string& path : kDollLayers) {
      display::ViewRef v = layer(path);
      look[path] = {v.state(), v.visible(), v.colorTransform()};
    }
    return look;
  }
  // Gives every doll layer a colour transform that no handler writes, so that every write shows:
  // the multipliers and the alpha offset differ per layer, to prove that a tint carries its
  // reference layer's.
  void markDoll() {
    for (size_t i = 0; i < kDollLayers.size(); ++i) {
      double k = static_cast<double>(i);
      layer(kDollLayers[i])
          .setColorTransform(
              {0.5 + 0.01 * k, 0.6 - 0.01 * k, 0.7, 0.8 + 0.01 * k, 1.0 + k, 2, 3, -4.0 - k});
    }
  }

  int state(std::string_view path) { return view(path).state(); }
  bool visible(std::string_view path) { return view(path).visible(); }
  display::ColorTransform ct(std::string_view path) { return view(path).colorTransform(); }

  // Drops `item` of the wardrobe on the doll's middle.
  void dropOnDoll(std::string_view item) {
    auto box = doll().bounds(session_->sceneRoot());
    ASSERT_TRUE(box);
    double x = (box->x0 + box->x1) / 2, y = (box->y0 + box->y1) / 2;
    ok("drag main_menu/" + std::string(item) + " " + std::to_string(x) + " " + std::to_string(y));
  }

 private:
  std::unique_ptr<play::Session> session_;
};

}  // namespace dressup::testing
