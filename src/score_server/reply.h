// The reply to a valid upload, in the layout the game reads: "OnlineScores" and 42
// fields, all separated by "{":
//   1..20   the levels board: five records of rank, name, levels total, complete rounds
//   21, 22  the uploader's own kept bests: levels total, complete rounds
//   23..42  the rounds board: five records of rank, name, complete rounds, levels total
// A board with fewer than five players ends in records of four empty fields. No user id is
// ever sent, and names carry neither "{" (sent as "[") nor control characters.
#pragma once

#include <string>

#include "score_server/score_store.h"

std::string BuildReply(const Boards& boards);
