#include "app/desktop_game.h"

int main() {
  return dressup::app::runDesktopGame();
}
