// The command line of pellory-scores.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

#include "toolkit/score_payload.h"  // kDefaultScoreHost

// The store file, in the folder the server is started from.
constexpr const char* kDefaultStoreFile = "pellory-scores.db";

struct ServerOptions {
  sockaddr_storage listen{};
  std::string listen_text = kDefaultScoreHost;  // the game's default score host
  std::string store = kDefaultStoreFile;
  bool help = false;
};

// The usage text of --help.
extern const char* const kUsage;

// "ADDR:PORT" with an IPv4 address or a bracketed IPv6 one ("[::1]:8516"); port 0..65535.
std::optional<sockaddr_storage> ParseListenAddress(const std::string& text);

// The options of `args` (without the program name). Nothing, with `error` set to one
// line, for an unknown option, a missing value or a bad address.
std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string* error);
