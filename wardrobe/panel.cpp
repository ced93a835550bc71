/*
 * Runs the wardrobe panel: tabs choose which controls show, items are dragged onto the doll, and
 * swatches recolour it. On arriving at state 1 the panel looks up its children by names built from
 * the fact tables and attaches handlers to them. Those handlers carry table indices or pointers,
 * not copies, so the order of the tables and of the panel's lists must agree. What the doll wears
 * lives in the doll's own layers; a dragged item is only a handle that returns to its place.
 */
#include <iterator>
#include <string>
#include <vector>

#include "game/context.h"
#include "game/scene.h"
#include "game/tint.h"
#include "wardrobe/tables.h"
#include "wardrobe/wardrobe.h"

namespace dressup::wardrobe {
namespace {

using display::ViewRef;
namespace facts = game::facts;

// Where an item rests in the panel, taken at start-up and never changed.
struct ItemRecord {
  // `index` is the item's place among its siblings, put back together with the position after a
  // drag.
  ViewRef graphic;
  std::string name;
  double homeX = 0;
  double homeY = 0;
  int index = 0;
};

class Panel : public display::Behaviour {
 public:
  Panel(ViewRef self, game::Context& context) : self_(self), context_(context) {}

  void arrived(int state) override {
    if (state != 1) return;
    // Must come before showOnlyGroup, which walks the groups gathered here.
    collectGroups();
    showOnlyGroup(0);  // the hair group
    const auto& tabs = facts::kTabs;
    for (size_t i = 0; i < std::size(tabs); ++i) {
      std::string word(tabs[i].word);
      // One word gives both names: the child adds "_bt", the handler just "bt". `i` is captured by
      // value, since the loop is over when the press comes.
      game::onPress(self_.child(word + "_bt"), word + "bt", [this, i] { tabPressed(i); });
    }
    wireSwatches(facts::kHairColours);
    wireItems("bang");
    wireItems("hair");
    game::onPress(self_.child("delete_hl_bt"), "deletehl_bt", [this] { showHighlights(false); });
    game::onPress(self_.child("add_hl_bt"), "addhl_bt", [this] { showHighlights(true); });
    wireSwatches(facts::kHighlightColours);
    wireSwatches(facts::kEyeColours);
    wireSwatches(facts::kEyeshadows);
    wireSwatches(facts::kLipStyles);
    for (auto word : {"tops", "bottoms", "dress", "shoes", "socks"}) wireItems(word);
    wireItems("extra");
    wireSwatches(facts::kAccessoryColours);
    wireSwatches(facts::kSkinTones);
  }

 private:
  ViewRef doll() const { return game::dollOf(game::stageRootOf(self_)); }

  // Groups: the members of each tab, found once; the panel never re-creates them.
  void collectGroups() {
    // A second arrival at state 1 would otherwise append every group again and shift nothing into
    // the right index.
    if (!groups_.empty()) return;
    for (const Tab& c : facts::kTabs) {
      std::vector<ViewRef> members;
      for (const std::string& name : expand(c.members)) members.push_back(self_.child(name));
      groups_.push_back(std::move(members));
    }
  }

  void setGroupVisible(size_t category, bool visible) {
    for (ViewRef member : groups_[category]) member.setVisible(visible);
  }

  void showOnlyGroup(size_t category) {
    // Hides and shows in one pass, so whatever was open before needs no remembering.
    for (size_t i = 0; i < groups_.size(); ++i) setGroupVisible(i, i == category);
  }

  void tabPressed(size_t category) {
    showOnlyGroup(category);
    game::setZoom(doll(), facts::kTabs[category].zoom);
  }

  // Items: press starts the drag; release drops.
  void wireItems(std::string_view word) {
    const ItemCategory* category = facts::itemCategory(word);
    // The row's distance from the table's start is the category's index, so `word` must name a row
    // of kItemCategories.
    size_t c = static_cast<size_t>(category - facts::kItemCategories);
    if (lists_.size() < std::size(facts::kItemCategories))
      lists_.resize(std::size(facts::kItemCategories));
    std::vector<ItemRecord>& list = lists_[c];
    // Wiring the same category again replaces its records instead of doubling them.
    list.clear();
    for (int n = 1; n <= category->count; ++n) {
      // Numbers start at 1 and are padded to two digits: "tops" with 7 is tops07, stored at k = 6.
      std::string name = numbered(word, n, 2);
      ViewRef item = self_.child(name);
      list.push_back({item, name, item.x(), item.y(), item.index()});
    }
    for (size_t k = 0; k < list.size(); ++k) {
      ViewRef item = list[k].graphic;
      doll().setPointerTarget(false);  // its layers stay targets for their own handlers
      item.setHandCursor(true);
      game::onPress(item, "arrastar" + list[k].name, [item]() mutable { item.startDrag(); });
      // Captures the indices and finds the record at release, so no reference into the lists is
      // held.
      game::wire(item, display::events::kRelease, "parar" + list[k].name,
                 [this, c, k] { drop(c, k); });
    }
  }

  void drop(size_t c, size_t k) {
    // Ends the drag first, so that the item stays where it was let go while the overlap is tested.
    context_.loop.stage().stopDrag();
    const ItemRecord& record = lists_[c][k];
    ViewRef item = record.graphic;
    // A refused command is in the stage's diagnostics already; the drop goes on without it, here
    // and below.
    (void)item.setIndex(record.index);
    ViewRef target = doll();
    if (item.overlaps(target)) {
      // Turns the list position back into the item's number: k = 6 asks for the outcome of item 7.
      ItemOutcome outcome =
          itemOutcome(facts::kItemCategories[c], static_cast<int>(k) + 1, record.name);
      for (const auto& [layer, state] : outcome.states) (void)target.child(layer).showState(state);
      if (outcome.tint) {
        ViewRef layer = target.child(outcome.tintLayer);
        game::applyTint(layer, *outcome.tint, {layer});
      }
    }
    // Runs on a hit or a miss, and only after the overlap test, which needs the dropped position.
    // It resets the whole category.
    goHome(c);
  }

  void goHome(size_t c) {
    for (const ItemRecord& record : lists_[c]) {
      ViewRef item = record.graphic;
      item.setPosition(record.homeX, record.homeY);
    }
  }

  // Swatches.
  void wireSwatches(const SwatchFamily& family) {
    for (int n = 1; n <= family.count(); ++n) {
      ViewRef control = self_.child(numbered(family.controlPrefix, n, 2, family.controlSuffix));
      if (family.handCursor) control.setHandCursor(true);
      // The handlers keep this pointer, so a family must outlive the panel; pass table entries,
      // not temporaries.
      const SwatchFamily* f = &family;
      game::onPress(control, numbered(family.handlerPrefix, n, family.handlerDigits),
                    [this, f, n] { swatchPressed(*f, n); });
    }
  }

  void swatchPressed(const SwatchFamily& family, int number) {
    ViewRef target = doll();
    auto show = [&] {
      for (std::string_view path : family.shown) target.find(path).setVisible(true);
    };
    // Lip styles have no tint: the number is itself the state shown on both layers, so the rows
    // are not consulted.
    if (family.kind == SwatchKind::LipStyle) {
      (void)target.child("lips").showState(number);
      (void)target.child("teeth").showState(number);
      return;
    }
    // The kind decides whether the family's parts become visible before the tint or after it;
    // other kinds leave visibility alone.
    if (family.kind == SwatchKind::TintShowFirst) show();
    // Numbers count from 1 and rows from 0, so swatch 3 reads row 2.
    const SwatchRow& row = family.rows[static_cast<size_t>(number - 1)];
    game::applyTint(target.find(family.reference), row.tint,
                    facts::swatchTargets(target, family, row));
    if (family.kind == SwatchKind::TintShowAfter) show();
  }

  void showHighlights(bool visible) {
    ViewRef target = doll();
    target.child("bang_hl").setVisible(visible);
    target.child("hair_hl").setVisible(visible);
  }

  ViewRef self_;
  // A plain reference: the context has to outlive the panel.
  game::Context& context_;
  std::vector<std::vector<ViewRef>> groups_;    // by facts::kTabs
  std::vector<std::vector<ItemRecord>> lists_;  // by facts::kItemCategories
};

}  // namespace

void registerBehaviours(const game::ContextPtr& context) {
  game::bind<Panel>(context, "main_menu_88");
}

}  // namespace dressup::wardrobe
