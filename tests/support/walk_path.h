// The shortest walk of the player between two cells of a level, by breadth-first search
// over the level rules' walking steps. Tests use it to turn a solver's shoves (each
// made from a cell the player walks to) into the key presses a player would make.
#pragma once

#include <deque>
#include <vector>

#include "game/level_rules.h"

// Directions (1 up, 2 right, 3 down, 4 left) of a shortest walk from the player's cell in
// `state` to `to`; false when `to` cannot be reached by walking.
inline bool WalkPath(const LevelBoard& board, LevelState state, LevelPos to,
                     std::vector<int>* path) {
  std::vector<int> from(kBoardCells, -1);
  std::deque<LevelPos> open{state.player};
  from[CellIndex(state.player.x, state.player.y)] = 0;
  while (!open.empty()) {
    const LevelPos p = open.front();
    open.pop_front();
    if (p == to) break;
    state.player = p;
    for (int d = 1; d <= 4; ++d) {
      const LevelPos n{p.x + DirDx(d), p.y + DirDy(d)};
      if (n.x < 0 || n.y < 0 || n.x >= kBoardColumns || n.y >= kBoardRows) continue;
      if (from[CellIndex(n.x, n.y)] >= 0 || !CanWalk(board, state, d)) continue;
      from[CellIndex(n.x, n.y)] = d;
      open.push_back(n);
    }
  }
  if (from[CellIndex(to.x, to.y)] < 0) return false;
  path->clear();
  for (LevelPos p = to; from[CellIndex(p.x, p.y)] > 0;) {
    const int d = from[CellIndex(p.x, p.y)];
    path->insert(path->begin(), d);
    p = {p.x - DirDx(d), p.y - DirDy(d)};
  }
  return true;
}
